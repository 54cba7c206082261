// The audio thread processes while the message side hands in curves, saves
// and restores state, switches the theme and drains the analyser, as an open
// editor and a saving host do. Run it under the ThreadSanitizer build too.

#include "ProcessorFixture.h"
#include "tests/common/Seed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace vantrel::test;

TEST (Threads, NoCurveIsLostWhileTheAudioThreadRuns)
{
    VantrelProcessor p;
    p.prepareToPlay (48000, 512);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::thread audio ([&]
    {
        auto buffer = noiseBuffer<float> (2, 512, seed());
        juce::MidiBuffer midi;
        while (running.load())
        {
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    std::mt19937 rng (seed());
    std::uniform_real_distribution<double> freq (20, 20000), amount (0, 2), width (0.3, 4);
    vantrel::Curve curve;

    for (int i = 0; i < 3000; ++i)
    {
        curve.count = 1 + i % vantrel::Curve::maxPoints;
        for (int k = 0; k < curve.count; ++k)
            curve.points[(size_t) k] = { freq (rng), amount (rng), width (rng) };
        p.setCurve (curve);

        p.getAnalyser().refresh (1.0 / 60.0);
        [[maybe_unused]] const auto shown = p.getDisplayCurve();

        if (i % 100 == 50)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), (int) state.getSize());
            p.setDarkTheme (i % 200 == 50);
        }
    }

    // Let the audio thread see the last curve at least once more, then stop.
    const long seen = blocks.load();
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_TRUE (p.getCurve().sameAs (curve.clamped()));
    EXPECT_EQ (p.getCurveGenerationInUse(), p.getCurveGeneration()) << "the engine ends with the last curve set";
    EXPECT_GT (blocks.load(), 10);
}
