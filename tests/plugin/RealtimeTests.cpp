// The audio path must never allocate once prepared: allocations are counted
// while a processor runs its blocks.

#include "ProcessorFixture.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "RealtimeProbe.h"
#include "plugin/ParameterIds.h"

#include <mutex>

using namespace vantrel::test;

namespace
{
    template <typename Sample>
    long allocationsWhileProcessing (int channels, bool hq)
    {
        VantrelProcessor p;
        useChannels (p, channels);
        setParameter (p, "quality", hq ? 1.0f : 0.0f);
        setParameter (p, "restore", 50.0f);
        p.prepareToPlay (48000, 512);

        vantrel::Curve curve;
        curve.count = 2;
        curve.points[0] = { 300, 0.2, 1.5 };
        curve.points[1] = { 4000, 1.8, 0.6 };

        auto buffer = noiseBuffer<Sample> (channels, 4096, seed());
        juce::MidiBuffer midi;
        AllocationCounter counter;

        for (int block = 0; block < 40; ++block)
        {
            // Everything a host and the editor do between blocks: the curve
            // hand-off, automation including quality switches, host bypass,
            // and blocks larger or smaller than announced.
            if (block == 5)
                p.setCurve (curve);
            if (block == 12)
                p.getParameterTree().getRawParameterValue ("quality")->store (hq ? 0.0f : 1.0f);
            if (block == 20)
                p.getParameterTree().getRawParameterValue ("output")->store (6.0f);

            const int length = block % 3 == 0 ? 4096 : (block % 3 == 1 ? 17 : 512);
            juce::AudioBuffer<Sample> view (buffer.getArrayOfWritePointers(), channels, 0, length);
            if (block % 7 == 6)
                p.processBlockBypassed (view, midi);
            else
                p.processBlock (view, midi);
        }

        return counter.count();
    }
}

TEST (Realtime, NoAllocationWhileProcessing)
{
    for (int channels : { 1, 2 })
        for (bool hq : { true, false })
        {
            EXPECT_EQ (allocationsWhileProcessing<float> (channels, hq), 0) << "float, " << channels << " ch, " << (hq ? "HQ" : "Live");
            EXPECT_EQ (allocationsWhileProcessing<double> (channels, hq), 0) << "double, " << channels << " ch, " << (hq ? "HQ" : "Live");
        }
}

TEST (Realtime, TheCounterSeesAllocations)
{
    vantrel::test::AllocationCounter counter;
    int* volatile p = new int (3);   // volatile: the allocation cannot be elided
    delete p;
    EXPECT_EQ (counter.count(), 1);
}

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
            for (const char* id : vantrel::ids::all)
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
            for (const char* id : vantrel::ids::all)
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
