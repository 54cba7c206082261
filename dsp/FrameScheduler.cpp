#include "FrameScheduler.h"

#include <algorithm>

namespace vantrel
{

void FrameScheduler::Queue::push (const FrameDue& f) noexcept
{
    frames[(size_t) ((first + count++) % (int) frames.size())] = f;
}

void FrameScheduler::Queue::pop() noexcept
{
    first = (first + 1) % (int) frames.size();
    --count;
}

//==============================================================================
void FrameScheduler::prepare (const Layout& newLayout)
{
    layout = newLayout;

    // A smaller frame waits at most its slack; one more slot covers a frame
    // falling due while the oldest is taken out.
    for (int r = 1; r < numResolutions; ++r)
        waiting[(size_t) r].frames.resize ((size_t) (layout.slack[(size_t) r] / layout.hop[(size_t) r] + 2));

    blockLength = blockLeft = 0;
    blockWork = {};
    reset();
}

void FrameScheduler::reset() noexcept
{
    // A frame falls due each time a resolution's counter reaches its hop.
    for (int r = 0; r < numResolutions; ++r)
    {
        const auto hop = layout.hop[(size_t) r];
        hopCounter[(size_t) r] = hop > 0 ? (int) ((hop - gridStart % hop) % hop) : 0;
    }
    for (auto& queue : waiting)
        queue.first = queue.count = 0;

    streamed = 0;
    largeFrame.nextStep = numFrameSteps;
    largeBusy = layout.hop[0] <= blockLeft;
}

void FrameScheduler::beginBlock (int numSamples, FrameWork& work) noexcept
{
    blockWork = {};
    blockLength = blockLeft = numSamples;
    continueLargeFrame (work);
    largeBusy = blockWork.largeSteps > 0 || largeFrameFallsDueInBlock();
    runWaitingFrames (work);
}

void FrameScheduler::beginPiece (int numSamples, FrameWork& work) noexcept
{
    if (numSamples > blockLeft)
        beginBlock (numSamples, work);
}

int FrameScheduler::runLength (int wanted) const noexcept
{
    for (int r = 0; r < numResolutions; ++r)
        wanted = std::min (wanted, layout.hop[(size_t) r] - hopCounter[(size_t) r]);
    return wanted;
}

void FrameScheduler::advance (int numSamples, const ThinSettings& settings, FrameWork& work) noexcept
{
    streamed += numSamples;
    blockLeft -= numSamples;

    // The large frame first: when frames of several sizes fall due together,
    // the smaller ones read what the large one finds.
    for (int r = 0; r < numResolutions; ++r)
    {
        auto& counter = hopCounter[(size_t) r];
        counter += numSamples;
        if (counter < layout.hop[(size_t) r])
            continue;

        counter = 0;
        const FrameDue due { streamed, settings };
        if (r == 0)
            largeFrameFallsDue (due, work);
        else
            otherFrameFallsDue (r, due, work);
    }
}

//==============================================================================
bool FrameScheduler::largeFrameFallsDueInBlock() const noexcept
{
    return layout.hop[0] - hopCounter[0] <= blockLength;
}

void FrameScheduler::largeFrameFallsDue (const FrameDue& due, FrameWork& work) noexcept
{
    // The last frame finished within its grace, long before a hop went by,
    // so this finds nothing to do; it keeps a frame from being replaced half
    // done.
    while (largeFrame.nextStep < numFrameSteps)
        runLargeStep (work);

    // Only in short blocks may its output start late; elsewhere it is
    // finished by the start of the next block, which outputs nothing before.
    largeFrame = { due, spectrumStep, blockLength <= layout.grace ? layout.grace : 0 };
    largeBusy = true;
    runLargeStep (work);

    while (largeFrame.nextStep < numFrameSteps && blockLeft > largeFrame.latestStart)
        runLargeStep (work);
}

void FrameScheduler::continueLargeFrame (FrameWork& work) noexcept
{
    if (largeFrame.nextStep == numFrameSteps)
        return;

    // One step a block while the next block may still go out without the
    // frame; the rest now when it may not.
    const bool lastChance = streamed + blockLength - largeFrame.due.time > largeFrame.latestStart;
    runLargeStep (work);
    while (lastChance && largeFrame.nextStep < numFrameSteps)
        runLargeStep (work);
}

void FrameScheduler::runLargeStep (FrameWork& work) noexcept
{
    // The overtones and contrast the large frame finds are what the smaller
    // frames after it read; those before it must not.
    if (largeFrame.nextStep == decisionStep)
        runFramesDueBefore (largeFrame.due.time, work);

    ++blockWork.largeSteps;
    largeFrame.nextStep = work.runStep (0, largeFrame.due, largeFrame.nextStep, (int) (streamed - largeFrame.due.time));
}

void FrameScheduler::otherFrameFallsDue (int resolution, const FrameDue& due, FrameWork& work) noexcept
{
    auto& queue = waiting[(size_t) resolution];
    if (largeBusy && blockLeft <= layout.slack[(size_t) resolution] && ! queue.full())
    {
        queue.push (due);
        return;
    }

    for (; queue.count > 0; queue.pop())
        runFrame (resolution, queue.front(), work);
    runFrame (resolution, due, work);
}

void FrameScheduler::runWaitingFrames (FrameWork& work) noexcept
{
    for (int r = 1; r < numResolutions; ++r)
    {
        auto& queue = waiting[(size_t) r];
        for (; queue.count > 0; queue.pop())
        {
            const bool mayWaitAnotherBlock = streamed + blockLength - queue.front().time <= layout.slack[(size_t) r];
            if (largeBusy && mayWaitAnotherBlock)
                break;
            runFrame (r, queue.front(), work);
        }
    }
}

void FrameScheduler::runFramesDueBefore (std::int64_t time, FrameWork& work) noexcept
{
    for (int r = 1; r < numResolutions; ++r)
        for (auto& queue = waiting[(size_t) r]; queue.count > 0 && queue.front().time < time; queue.pop())
            runFrame (r, queue.front(), work);
}

void FrameScheduler::runFrame (int resolution, const FrameDue& due, FrameWork& work) noexcept
{
    for (auto step = spectrumStep; step < numFrameSteps;)
        step = work.runStep (resolution, due, step, (int) (streamed - due.time));
    ++blockWork.otherFrames;
}

} // namespace vantrel
