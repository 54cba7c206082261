/*
 * Moves the message thread's role to the calling thread and back by way of a reference-counted
 * message. The constructor posts it and waits until its callback has parked the message thread;
 * the destructor wakes that thread and waits until it has the role again. An atomic stage settles
 * whether the callback or the timeout wins.
 */
#include "HostCallScope.h"

#include <atomic>

// The message the framework's message thread waits in while the scope lasts.
struct HostCallScope::Hold : juce::CallbackMessage
{
    enum class Stage
    {
        posted,
        holding,
        abandoned
    };

    void messageCallback() override
    {
        auto expected = Stage::posted;
        if (! stage.compare_exchange_strong (expected, Stage::holding))
            return; // the scope gave up waiting: nothing to hold

        holding.signal();
        released.wait();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        returned.signal();
    }

    std::atomic<Stage> stage { Stage::posted };
    juce::WaitableEvent holding, released, returned;
};

HostCallScope::HostCallScope (bool needed)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (! needed || messages == nullptr || messages->isThisTheMessageThread() || messages->currentThreadHasLockedMessageManager())
        return;

    juce::ReferenceCountedObjectPtr<Hold> posted (new Hold());
    if (! posted->post())
        return;

    if (! posted->holding.wait (mostWaitMs))
    {
        // Only one of the two exchanges out of `posted` can succeed. If this one fails, the
        // callback is already holding and about to wait for `released`, so returning here would
        // leave the message thread parked for good.
        auto expected = Hold::Stage::posted;
        if (posted->stage.compare_exchange_strong (expected, Hold::Stage::abandoned))
            return;
        posted->holding.wait (-1); // taken just as the wait ended
    }

    messages->setCurrentThreadAsMessageThread();
    hold = posted;
}

HostCallScope::~HostCallScope()
{
    if (hold == nullptr)
        return;

    hold->released.signal();
    hold->returned.wait (-1);
}
