#include "dsp/KWeighting.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"

#include <gtest/gtest.h>

using namespace vantrel::test;

TEST (KWeighting, FourLanesGiveWhatEachChannelGivesAlone)
{
    // Two weightings of two channels each, fed four different signals in
    // calls of several sizes: side by side as one vector, every lane must
    // come out as its own channel does sample by sample, to rounding.
    constexpr double rate = 44100.0;
    constexpr int length = 3000;
    const std::array<std::vector<double>, 4> inputs { whiteNoise (length, seed(), 0.5), sawtooth (97.0, rate, length),
                                                       sine (3000.0, rate, length, 0.7), whiteNoise (length, seed() + 1, 0.01) };

    vantrel::KWeighting laneA, laneB, aloneA, aloneB;
    for (auto* w : { &laneA, &laneB, &aloneA, &aloneB })
        w->prepare (rate, 2);

    std::array<std::vector<double>, 4> lanes, alone;
    for (size_t l = 0; l < 4; ++l)
    {
        lanes[l].resize (length);
        alone[l].resize (length);
        for (int i = 0; i < length; ++i)
            alone[l][(size_t) i] = (l < 2 ? aloneA : aloneB).process (inputs[l][(size_t) i], (int) l % 2);
    }

    for (int start = 0, size = 1; start < length; start += size, size = size % 32 + 7)
    {
        const int n = std::min (size, length - start);
        laneA.processLanes (laneB, { inputs[0].data() + start, inputs[1].data() + start, inputs[2].data() + start, inputs[3].data() + start },
                            { lanes[0].data() + start, lanes[1].data() + start, lanes[2].data() + start, lanes[3].data() + start }, n);
    }

    for (size_t l = 0; l < 4; ++l)
        EXPECT_LT (largestDifference (lanes[l], alone[l]), roundingTolerance) << "lane " << l;
}
