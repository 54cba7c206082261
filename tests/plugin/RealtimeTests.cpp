// The audio path must never allocate once prepared: allocations are counted
// while a processor runs its blocks.

#include "ProcessorFixture.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"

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
