#include "dsp/FrameScheduler.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

using vantrel::FrameDue;
using vantrel::FrameScheduler;
using vantrel::FrameStep;

namespace
{
    /** The sizes HQ uses at 48 kHz times `r` (2 up to 100 kHz, 4 above). */
    FrameScheduler::Layout layoutAt (int r)
    {
        // Index 0 is the large frame, which gets no slack, only the grace for its end. The smaller
        // two may run up to two of their hops late: at r = 1, 512 samples for a hop of 256 and 128
        // for a hop of 64.
        return { .hop = { 1024 * r, 256 * r, 64 * r }, .slack = { 0, 512 * r, 128 * r }, .grace = 32 * r };
    }

    /** Stands in for the thinner: each frame takes its three steps, and
        every step is checked against what the scheduler promises, with the
        first breaks of a promise written down. */
    class CheckedWork final : public vantrel::FrameWork
    {
    public:
        CheckedWork (const FrameScheduler::Layout& l, std::int64_t start) : layout (l), gridStart (start) { restart(); }

        /** A reset or prepare: the stream and its frames start afresh, the
            first of each resolution falling due at the grid's start plus
            whole hops, after the stream's start. */
        void restart()
        {
            for (size_t r = 0; r < lastDue.size(); ++r)
                lastDue[r] = gridAtOrBefore ((int) r, 0);
            largeInProgress = -1;
            largeDecided = lastDue[0];
        }

        // runStep adds to the last entry of both counts, so a block must begin here before the
        // scheduler can run a step in it.
        void blockBegins (int length)
        {
            blockLength = length;
            largeSteps.push_back (0);
            otherFrames.push_back (0);
        }

        FrameStep runStep (int r, const FrameDue& frame, FrameStep step, int samplesGoneOut) noexcept override
        {
            const auto t = frame.time;
            expect (samplesGoneOut >= 0, "a frame ran before it fell due", r, t);

            if (r == 0)
                return largeStep (frame, step, samplesGoneOut);

            if (step == vantrel::spectrumStep)
            {
                ++otherFrames.back();
                expect (t == lastDue[(size_t) r] + layout.hop[(size_t) r], "a frame ran out of turn, twice or from before a reset", r, t);
                lastDue[(size_t) r] = t;
                expect (samplesGoneOut <= layout.slack[(size_t) r], "a frame ran later than its slack", r, t);
                expect (largeDecided == gridAtOrBefore (0, t),
                        "a frame ran on the wrong side of a large frame's decision", r, t);
            }
            return next (step);
        }

        [[nodiscard]] int mostLargeStepsInABlock() const { return *std::max_element (largeSteps.begin(), largeSteps.end()); }

        [[nodiscard]] int blocksSharingLargeWork() const
        {
            int shared = 0;
            for (size_t b = 0; b < largeSteps.size(); ++b)
                shared += largeSteps[b] > 0 && otherFrames[b] > 0;
            return shared;
        }

        /** At the end of the stream: every frame that may no longer wait has run. */
        void expectNothingOverdue (std::int64_t streamed)
        {
            for (int r = 1; r < FrameScheduler::numResolutions; ++r)
                expect (lastDue[(size_t) r] + layout.hop[(size_t) r] >= streamed - layout.slack[(size_t) r],
                        "a frame was never run", r, lastDue[(size_t) r] + layout.hop[(size_t) r]);
            expect (gridAtOrBefore (0, streamed) == lastDue[0], "a large frame was never begun", 0, lastDue[0]);
        }

        std::vector<std::string> broken;

    private:
        FrameStep largeStep (const FrameDue& frame, FrameStep step, int samplesGoneOut)
        {
            const auto t = frame.time;
            ++largeSteps.back();
            if (step == vantrel::spectrumStep)
            {
                expect (largeInProgress < 0, "a large frame began before the last one ended", 0, t);
                expect (t == lastDue[0] + layout.hop[0], "a large frame ran out of turn, twice or from before a reset", 0, t);
                expect (samplesGoneOut == 0, "a large frame began late", 0, t);
                lastDue[0] = t;
                largeInProgress = t;
                // The length of the block a large frame begins in settles how late it may end,
                // whatever blocks follow. With a grace of 32, a block of 32 allows 32 samples and
                // a block of 33 none.
                latestStart = blockLength <= layout.grace ? layout.grace : 0;
            }
            else
            {
                expect (largeInProgress == t, "a step of a large frame that was not begun", 0, t);
            }

            if (step == vantrel::decisionStep)
                largeDecided = t;
            if (step == vantrel::synthesisStep)
            {
                expect (samplesGoneOut <= latestStart, latestStart == 0 ? "a large frame ended after its output began"
                                                                        : "a large frame ended past its grace",
                        0, t);
                largeInProgress = -1;
            }
            return next (step);
        }

        static FrameStep next (FrameStep step) { return (FrameStep) (step + 1); }

        /** The last time of resolution `r`'s grid at or before `t`; before
            its first frame falls due, the time one hop before it. */
        [[nodiscard]] std::int64_t gridAtOrBefore (int r, std::int64_t t) const
        {
            const std::int64_t hop = layout.hop[(size_t) r], phase = gridStart % hop;
            return phase + (t >= phase ? (t - phase) / hop : -1) * hop;
        }

        void expect (bool holds, const char* what, int r, std::int64_t t)
        {
            if (! holds && broken.size() < 5)
                broken.push_back (std::string (what) + " (resolution " + std::to_string (r) + ", due at "
                                  + std::to_string (t) + ", block of " + std::to_string (blockLength) + ")");
        }

        const FrameScheduler::Layout& layout;
        std::int64_t gridStart;
        std::array<std::int64_t, FrameScheduler::numResolutions> lastDue {};
        std::int64_t largeInProgress = -1, largeDecided = 0;
        int blockLength = 0, latestStart = 0;
        std::vector<int> largeSteps, otherFrames;   // per block
    };

    constexpr int pieceLength = 32;   // the engine hands the thinner a block in pieces of this

    // A block index of -1 never matches, so nothing restarts. resetAfterPieces counts the pieces
    // already streamed in that block; the block must be longer than that many pieces, or the reset
    // never comes.
    struct Pattern
    {
        std::vector<int> blocks;
        int resetInBlock = -1, resetAfterPieces = 0;   // a quality switch: the stream restarts inside a block
        int prepareBeforeBlock = -1;
    };

    std::vector<int> repeated (std::vector<int> sizes, int total)
    {
        std::vector<int> blocks;
        // The last block may run past the total: blocks of 31 for 40960 samples end at 40982.
        // Sizes must be above zero, or the loop would not end.
        for (int done = 0; done < total; done += blocks.back())
            blocks.push_back (sizes[blocks.size() % sizes.size()]);
        return blocks;
    }

    std::vector<int> randomBlocks (int shortest, int longest, int total)
    {
        std::mt19937 rng (vantrel::test::seed());
        std::uniform_int_distribution<int> size (shortest, longest);
        std::vector<int> blocks;
        for (int done = 0; done < total; done += blocks.back())
            blocks.push_back (size (rng));
        return blocks;
    }

    std::vector<int> growing (int from, int to, int step)
    {
        std::vector<int> blocks;
        for (int n = from; n <= to; n += step)
            blocks.push_back (n);
        return blocks;
    }

    std::vector<int> shrinking (int from, int to, int step)
    {
        auto blocks = growing (to, from, step);
        std::reverse (blocks.begin(), blocks.end());
        return blocks;
    }

    /** Streams the pattern as the engine does, each block announced and then
        streamed in pieces. */
    void stream (FrameScheduler& scheduler, CheckedWork& work, const FrameScheduler::Layout& layout, const Pattern& pattern)
    {
        const vantrel::ThinSettings settings {};
        for (int b = 0; b < (int) pattern.blocks.size(); ++b)
        {
            const int length = pattern.blocks[(size_t) b];
            if (b == pattern.prepareBeforeBlock)
            {
                scheduler.prepare (layout);
                work.restart();
            }

            work.blockBegins (length);
            scheduler.beginBlock (length, work);

            for (int done = 0, piece = 0; done < length; ++piece)
            {
                if (b == pattern.resetInBlock && piece == pattern.resetAfterPieces)
                {
                    // The block is not announced again, so CheckedWork goes on judging the grace
                    // by the length given at its start.
                    scheduler.reset();
                    work.restart();
                }

                const int n = std::min (pieceLength, length - done);
                scheduler.beginPiece (n, work);
                // A run may be shorter than what is left of the piece, so the piece takes as many
                // runs as needed; runs of 0 would never end the loop.
                for (int streamed = 0; streamed < n;)
                {
                    const int run = scheduler.runLength (n - streamed);
                    scheduler.advance (run, settings, work);
                    streamed += run;
                }
                done += n;
            }
        }
    }
}

TEST (FrameScheduler, KeepsItsPromisesForEveryPatternOfBlocks)
{
    // Each row checks every promise of the scheduler (see CheckedWork) and,
    // for blocks that repeat, how evenly the large work is spread: in blocks
    // no longer than the grace, one large step a block and no smaller frame
    // beside it; 0 means unchecked.
    constexpr int total = 40 * 1024;
    struct Row
    {
        const char* name;
        int r;
        Pattern pattern;
        int mostLargeSteps;
        bool neverShared;
    };
    const Row rows[] {
        { "fixed, two hops", 1, { repeated ({ 2048 }, total) }, 6, false },
        { "fixed, between grace and hop", 1, { repeated ({ 512 }, total) }, 2, false },
        { "fixed, just over the grace", 1, { repeated ({ 33 }, total) }, 3, false },
        { "fixed, the grace", 1, { repeated ({ 32 }, total) }, 1, true },
        { "fixed, half the grace", 1, { repeated ({ 16 }, total) }, 1, true },
        { "fixed, one sample", 1, { repeated ({ 1 }, 4 * 1024) }, 1, true },
        { "fixed, the grace at 192 kHz", 4, { repeated ({ 128 }, 4 * total) }, 1, true },
        { "fixed, under the grace at 192 kHz", 4, { repeated ({ 64 }, 4 * total) }, 1, true },
        { "fixed, not dividing the hop", 1, { repeated ({ 31 }, total) }, 2, false },
        { "fixed, not dividing the hop, shorter", 1, { repeated ({ 20 }, total) }, 2, false },
        { "around the grace", 1, { repeated ({ 31, 32, 33 }, total) }, 0, false },
        { "growing", 1, { growing (1, 300, 1) }, 0, false },
        { "shrinking", 1, { shrinking (1, 300, 1) }, 0, false },
        { "random, short", 1, { randomBlocks (1, 40, total) }, 0, false },
        { "random, wide", 2, { randomBlocks (1, 3000, 4 * total) }, 0, false },
        // A large frame in progress and smaller frames waiting when the stream restarts.
        { "reset while frames wait", 1, { repeated ({ 16 }, total), 64, 0 }, 1, true },
        { "prepare while frames wait", 1, { repeated ({ 16 }, total), -1, 0, 64 }, 1, true },
        // A quality switch at a block's start, or inside it: the rest of the
        // block is still scheduled as the long block it is.
        { "switch at a long block's start", 1, { repeated ({ 2048 }, total), 3, 0 }, 6, false },
        { "switch inside a long block", 1, { repeated ({ 2048 }, total), 3, 2 }, 6, false },
    };

    // Every row at the stream's start and at other starts of the grid, as
    // staggered instances have them: within every hop, past the smaller hops.
    // The promises hold wherever the grid starts; the spread is as counted
    // where frames still fall due at block boundaries (the instances' starts
    // are whole graces), and a large frame falling due inside a block of
    // the grace may need two steps in one block to keep to the grace.
    struct Start
    {
        int samples;
        bool onBlockBoundaries;
    };
    for (const auto& row : rows)
        for (const auto [start, onBlockBoundaries] : { Start { 0, true }, Start { 512, true }, Start { 1, false },
                                                       Start { 300, false }, Start { 1023, false } })
    {
        const auto layout = layoutAt (row.r);
        const auto gridStart = (std::int64_t) start * row.r;
        SCOPED_TRACE (std::string (row.name) + ", the grid starting at " + std::to_string (gridStart));
        FrameScheduler scheduler;
        scheduler.setGridStart (gridStart);
        scheduler.prepare (layout);
        CheckedWork work (layout, gridStart);
        stream (scheduler, work, layout, row.pattern);
        work.expectNothingOverdue (scheduler.getStreamed());

        std::ostringstream broken;
        for (const auto& b : work.broken)
            broken << "\n  " << b;
        EXPECT_TRUE (work.broken.empty()) << broken.str();
        if (row.mostLargeSteps > 0 && onBlockBoundaries)
        {
            EXPECT_EQ (work.mostLargeStepsInABlock(), row.mostLargeSteps);
        }
        if (row.neverShared && onBlockBoundaries)
        {
            EXPECT_EQ (work.blocksSharingLargeWork(), 0);
        }
    }
}
