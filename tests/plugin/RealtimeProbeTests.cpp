// The audio thread, probed for what it must never do: allocate, lock a
// mutex, or make the system calls that post messages or wait. Its own
// executable, since it interposes those functions (and so cannot run under
// the sanitisers, which interpose them too).

#include "ProcessorFixture.h"
#include "RealtimeProbe.h"
#include "dsp/Parameters.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace vantrel::test;

namespace
{
    struct ProbeTotals
    {
        long allocations = 0, locks = 0, systemCalls = 0;
    };

    /** Runs blocks as a host does at this rate and block size: a new curve
        from the editor before every block (message thread, not probed), and
        on the audio thread automation of every parameter with change
        gestures, then the block. Returns what the audio thread did. */
    ProbeTotals probeAudioThread (double rate, int blockSize, std::uint32_t seedValue)
    {
        VantrelProcessor p;
        p.prepareToPlay (rate, blockSize);
        auto& tree = p.getParameterTree();

        // On every host call to a parameter the framework locks its listener
        // lists (the parameter's, the processor's, the parameter tree's),
        // whatever the plug-in does: those locks are not ours to count. They
        // are found without changing a value, so nothing of ours runs while
        // they are recorded.
        struct Silent : juce::AudioProcessorListener, juce::AudioProcessorValueTreeState::Listener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            void parameterChanged (const juce::String&, float) override {}
        } silent;
        const auto frameworkLocks = RealtimeProbe::mutexesLockedBy ([&]
        {
            p.addListener (&silent);
            p.removeListener (&silent);
            for (const char* id : vantrel::parameterIds)
            {
                tree.addParameterListener (id, &silent);
                tree.removeParameterListener (id, &silent);
                tree.getParameter (id)->beginChangeGesture();
                tree.getParameter (id)->endChangeGesture();
            }
        });

        std::mt19937 rng (seedValue);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        auto buffer = noiseBuffer<float> (2, blockSize, seedValue);
        juce::MidiBuffer midi;
        ProbeTotals totals;

        for (int block = 0; block < 48; ++block)
        {
            vantrel::Curve curve;
            curve.count = 1 + block % vantrel::Curve::maxPoints;
            for (auto& point : curve.points)
                point = { 20.0 * std::pow (1000.0, (double) unit (rng)), 2.0 * unit (rng), 0.3 + 3.7 * unit (rng) };
            p.setCurve (curve);

            RealtimeProbe probe;
            probe.ignoreLocksOf (frameworkLocks);
            for (const char* id : vantrel::parameterIds)
            {
                auto* parameter = tree.getParameter (id);
                const bool isSwitch = parameter->getNumSteps() == 2;
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (isSwitch ? (float) (block % 2) : unit (rng));
                parameter->endChangeGesture();
            }
            p.processBlock (buffer, midi);
            totals.allocations += probe.allocations();
            totals.locks += probe.locks();
            totals.systemCalls += probe.systemCalls();
        }
        return totals;
    }
}

TEST (Realtime, TheAudioThreadNeverAllocatesLocksOrCallsTheSystem)
{
    for (const double rate : { 44100.0, 192000.0 })
        for (const int blockSize : { 32, 512 })
        {
            const auto totals = probeAudioThread (rate, blockSize, seed());
            EXPECT_EQ (totals.allocations, 0) << rate << " Hz, " << blockSize;
            EXPECT_EQ (totals.locks, 0) << rate << " Hz, " << blockSize;
            EXPECT_EQ (totals.systemCalls, 0) << rate << " Hz, " << blockSize;
        }
}

TEST (Realtime, TheProbeSeesLocksAllocationsSystemCallsAndPostedMessages)
{
    struct Updater : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } updater;

    std::mutex mutex;
    RealtimeProbe probe;
    {
        const std::lock_guard lock (mutex);
        void* volatile memory = std::malloc (16);   // volatile: cannot be elided
        std::free (memory);
        EXPECT_EQ (::write (-1, "", 0), -1);
    }
    EXPECT_EQ (probe.locks(), 1);
    EXPECT_EQ (probe.allocations(), 1);
    EXPECT_EQ (probe.systemCalls(), 1);

    // What a quality change on the audio thread used to do: post a message.
    updater.triggerAsyncUpdate();
    EXPECT_GT (probe.locks(), 1);
    EXPECT_GT (probe.systemCalls(), 1);
    updater.cancelPendingUpdate();
}
