#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vantrel::test
{

/** Runs the message loop, a message at a time, until `done()` holds or
    `mostMilliseconds` have passed (a failed test rather than a hung one);
    returns whether it holds. */
template <typename Done>
bool runMessageLoopUntil (Done&& done, int mostMilliseconds = 5000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) mostMilliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

/** Delivers every message posted so far: posts one more and runs the loop
    until it has arrived. */
inline bool deliverPendingMessages()
{
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    return runMessageLoopUntil ([&arrived] { return arrived->load(); });
}

} // namespace vantrel::test
