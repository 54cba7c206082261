#pragma once

#include "ThinSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel
{

/** The steps of a frame, in order. A large frame's may be spread over
    blocks; a medium or small frame's run together. */
enum FrameStep
{
    spectrumStep,
    decisionStep,
    synthesisStep,
    numFrameSteps
};

/** A frame as it fell due: when, and the settings of that moment, so that
    it gives the same output whenever it is computed. */
struct FrameDue
{
    std::int64_t time = 0;   // samples streamed since the reset when the frame fell due
    ThinSettings settings;
};

/** What computes the frames the scheduler says to run. */
class FrameWork
{
public:
    /** Runs one step of a frame of `resolution` (0 is the large one) and
        returns the step to run next, `numFrameSteps` when the frame is done
        (a frame may end early, having nothing to remove). `samplesGoneOut`
        is how much was streamed since the frame fell due. */
    virtual FrameStep runStep (int resolution, const FrameDue& frame, FrameStep step, int samplesGoneOut) noexcept = 0;

protected:
    ~FrameWork() = default;
};

/** Decides when HQ's frames are computed, from the host's block sizes and
    the frames as they fall due, with no audio of its own: one large
    resolution and two smaller ones, each falling due once per hop.

    Words used here:
    - A frame *falls due* when its resolution's hop has streamed: its input
      is complete and its output could start.
    - A *block* is one call of the host, announced with its length before it
      streams. Announcing nothing makes each piece streamed a block.
    - A smaller frame's *slack* is how many samples after falling due it may
      be computed with the same output (its history and accumulator reach
      that far). Within it, smaller frames wait for a block without large
      work, so that no block computes both.
    - The large frame's *grace* applies only in blocks no longer than it (a
      128th of the frame): there its steps go one to a block, and its output
      for the samples already gone out, at most the grace, is left out. In
      longer blocks a large frame is finished before the next sample
      streams, and the output is exactly that of frames computed whole.

    What always holds (the tests check it):
    - each frame that falls due runs once, in order within its resolution,
      unless a reset or prepare comes first; none from before them runs;
    - a smaller frame runs within its slack;
    - a large frame is finished before any of its output goes out, or in
      blocks no longer than the grace, within the grace;
    - the large frame's decision step comes after every smaller frame due
      before it and before every one due after it, as those read what it
      finds;
    - in blocks no longer than the grace, a block computes at most one large
      step while the next block may still go out without it.

    Where the frame grid starts is the scheduler's grid start, in samples
    after the reset: frames of every resolution fall due at it plus whole
    hops of theirs. Instances given different starts have their large
    frames fall due in different blocks. */
class FrameScheduler
{
public:
    static constexpr int numResolutions = 3;

    /** Where every resolution's frame grid starts, in samples after the
        reset (0, the stream's start, until set): frames fall due at this
        plus whole hops. Takes effect at the next reset. */
    void setGridStart (std::int64_t samples) noexcept { gridStart = samples; }
    [[nodiscard]] std::int64_t getGridStart() const noexcept { return gridStart; }

    /** Sizes of the resolutions, in samples: hops, and the slack of the
        smaller ones (the large one's is unused), and the large frame's
        grace. */
    struct Layout
    {
        std::array<int, numResolutions> hop {}, slack {};
        int grace = 0;
    };

    /** What a block computed: how many steps of large frames, and how many
        medium and small frames. */
    struct BlockWork
    {
        int largeSteps = 0, otherFrames = 0;
    };

    /** Sizes the queues for a layout (allocates) and resets; no block is
        announced. */
    void prepare (const Layout& newLayout);

    /** Starts the stream afresh: frames waiting or in progress are dropped
        and the frame grid restarts. A block under way stays announced, so a
        reset inside a block (a quality switch) schedules the rest of it by
        the block's true length. */
    void reset() noexcept;

    /** A host block of `numSamples` begins: continues a large frame in
        progress and runs the waiting frames that may not wait longer. */
    void beginBlock (int numSamples, FrameWork& work) noexcept;

    /** `numSamples` are about to stream; past the announced block, they
        begin a block of their own. */
    void beginPiece (int numSamples, FrameWork& work) noexcept;

    /** How many of `wanted` samples may stream before a frame falls due. */
    [[nodiscard]] int runLength (int wanted) const noexcept;

    /** `numSamples` (at most `runLength`) have streamed with these
        settings: frames that fall due now run or wait. */
    void advance (int numSamples, const ThinSettings& settings, FrameWork& work) noexcept;

    /** What the block announced last has computed so far. */
    [[nodiscard]] BlockWork getBlockWork() const noexcept { return blockWork; }

    /** Samples streamed since the reset. */
    [[nodiscard]] std::int64_t getStreamed() const noexcept { return streamed; }

private:
    /** Smaller frames waiting to be computed, oldest first. */
    struct Queue
    {
        std::vector<FrameDue> frames;   // sized at prepare, a ring
        int first = 0, count = 0;

        [[nodiscard]] bool full() const noexcept { return count == (int) frames.size(); }
        [[nodiscard]] const FrameDue& front() const noexcept { return frames[(size_t) first]; }
        void push (const FrameDue& f) noexcept;
        void pop() noexcept;
    };

    /** A large frame whose steps have begun; `nextStep` is `numFrameSteps`
        when there is none. */
    struct LargeFrame
    {
        FrameDue due;
        FrameStep nextStep = numFrameSteps;
        int latestStart = 0;   // how many samples of its output may go out without it
    };

    void largeFrameFallsDue (const FrameDue& due, FrameWork& work) noexcept;
    void otherFrameFallsDue (int resolution, const FrameDue& due, FrameWork& work) noexcept;
    void continueLargeFrame (FrameWork& work) noexcept;
    void runLargeStep (FrameWork& work) noexcept;
    void runWaitingFrames (FrameWork& work) noexcept;
    void runFramesDueBefore (std::int64_t time, FrameWork& work) noexcept;
    void runFrame (int resolution, const FrameDue& due, FrameWork& work) noexcept;
    [[nodiscard]] bool largeFrameFallsDueInBlock() const noexcept;

    Layout layout;
    std::int64_t gridStart = 0;
    std::array<int, numResolutions> hopCounter {};
    std::array<Queue, numResolutions> waiting;   // the large one's stays empty
    std::int64_t streamed = 0;
    int blockLength = 0, blockLeft = 0;          // of the block announced last
    bool largeBusy = false;                      // this block computes large work
    LargeFrame largeFrame;
    BlockWork blockWork;
};

} // namespace vantrel
