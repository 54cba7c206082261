#include "plugin/Analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
    constexpr int historySize = Analyser::historySize;
    const double halfLine = std::pow (1000.0, 1.0 / 240.0);

    double tiltAt (double f) { return 4.5 * std::log2 (f / 1000.0); }

    void pushAll (Analyser& analyser, const std::vector<double>& input, const std::vector<double>& result)
    {
        analyser.push (input.data(), result.data(), (int) input.size());
    }

    /** Full-scale sines exactly on the bins nearest to lines j−1, j and j+1,
        so each of the three lines peaks at a bin power of exactly 1. */
    std::vector<double> onBinSines (int line, double rate)
    {
        const double binHz = rate / historySize;
        std::vector<double> signal ((size_t) historySize, 0.0);
        for (int j = line - 1; j <= line + 1; ++j)
        {
            const double f = Analyser::lineFrequency (j);
            const double bin = std::round (f / binHz);
            EXPECT_GE (bin * binHz, f / halfLine);
            EXPECT_LE (bin * binHz, f * halfLine);
            for (int i = 0; i < historySize; ++i)
                signal[(size_t) i] += std::sin (2.0 * std::numbers::pi * bin * i / historySize);
        }
        return signal;
    }
}

TEST (Analyser, LineFrequenciesSpanTwentyHertzToTwentyKilohertz)
{
    EXPECT_NEAR (Analyser::lineFrequency (0), 20.58, 0.01);
    EXPECT_NEAR (Analyser::lineFrequency (119), 19432.6, 0.1);
    EXPECT_NEAR (Analyser::lineFrequency (0) / halfLine, 20.0, 1e-9);
    EXPECT_NEAR (Analyser::lineFrequency (119) * halfLine, 20000.0, 1e-7);
}

TEST (Analyser, AFullScaleOnBinSineReadsZeroDecibelsPlusTheTilt)
{
    // The 1-2-1 smoothing keeps a straight line in dB, and the tilt is one,
    // so three neighbouring lines at 0 dB read exactly their tilt.
    struct Case { const char* name; double rate; int line; };
    const Case cases[] {
        { "near 8 kHz", 48000, 104 },   // about +13.5 dB of tilt
        { "near 1 kHz", 48000, 69 },
        { "near 125 Hz", 8000, 39 },    // about −13.5 dB; a low rate makes the line span bins
    };

    for (const auto& c : cases)
    {
        Analyser analyser;
        analyser.setSampleRate (c.rate);
        const auto signal = onBinSines (c.line, c.rate);
        pushAll (analyser, signal, signal);
        analyser.refresh (1.0 / 60.0);

        const double f = Analyser::lineFrequency (c.line);
        EXPECT_NEAR (analyser.getInputSpectrum()[(size_t) c.line], tiltAt (f), 1e-3) << c.name;
        EXPECT_NEAR (analyser.getResultSpectrum()[(size_t) c.line], tiltAt (f), 1e-3) << c.name;
        EXPECT_TRUE (analyser.isAudible());
    }

    EXPECT_NEAR (tiltAt (8000), 13.5, 1e-12);
    EXPECT_NEAR (tiltAt (125), -13.5, 1e-12);
}

TEST (Analyser, LevelsFallAtTwentyEightDecibelsPerSecondAndNoMoreThanTwoPointEightPerTick)
{
    Analyser analyser;
    const auto signal = onBinSines (80, 48000);
    pushAll (analyser, signal, signal);
    analyser.refresh (1.0 / 60.0);
    const float peak = analyser.getInputSpectrum()[80];

    // Nothing pushed: the audio has stopped. The display holds for 150 ms
    // (a host block may be longer than a tick), then falls away.
    struct Tick { double dt; float expectedFall; };
    float expected = peak;
    for (const auto& tick : { Tick { 0.1, 0.0f }, Tick { 0.04, 0.0f }, Tick { 0.05, 1.4f }, Tick { 0.1, 2.8f },
                              Tick { 0.5, 2.8f }, Tick { -1.0, 0.0f } })
    {
        analyser.refresh (tick.dt);
        expected -= tick.expectedFall;
        EXPECT_NEAR (analyser.getInputSpectrum()[80], expected, 1e-4) << "dt " << tick.dt;
    }

    for (int i = 0; i < 200; ++i)
        analyser.refresh (0.1);
    for (float v : analyser.getInputSpectrum())
        EXPECT_EQ (v, -120.0f);
    EXPECT_FALSE (analyser.isAudible());

    // A new peak shows on the next tick at full height.
    pushAll (analyser, signal, signal);
    analyser.refresh (1.0 / 60.0);
    EXPECT_NEAR (analyser.getInputSpectrum()[80], peak, 1e-4);
}

TEST (Analyser, LinesAtOrAboveNyquistReadTheFloor)
{
    Analyser analyser;
    analyser.setSampleRate (22050);
    std::vector<double> loud ((size_t) historySize);
    for (int i = 0; i < historySize; ++i)
        loud[(size_t) i] = ((i * 7919) % 200 - 100) / 100.0;
    pushAll (analyser, loud, loud);
    analyser.refresh (1.0 / 60.0);

    for (int j = 0; j < Analyser::numLines; ++j)
    {
        if (Analyser::lineFrequency (j - 1) >= 11025.0)   // itself and both neighbours
        {
            EXPECT_EQ (analyser.getInputSpectrum()[(size_t) j], -120.0f) << "line " << j;
        }
    }
}

TEST (Analyser, SamplesBeyondTheRingCapacityAreDroppedAndTheDisplayKeepsWorking)
{
    Analyser analyser;
    std::vector<double> silence (32767, 0.0);
    pushAll (analyser, silence, silence);

    const auto signal = onBinSines (80, 48000);
    pushAll (analyser, signal, signal);   // no room: dropped
    analyser.refresh (1.0 / 60.0);
    EXPECT_FALSE (analyser.isAudible());

    pushAll (analyser, signal, signal);
    analyser.refresh (1.0 / 60.0);
    EXPECT_TRUE (analyser.isAudible());
}

TEST (Analyser, HostBlocksLongerThanATickGiveASteadyDisplay)
{
    // 2048-sample blocks at 48 kHz (43 ms) against ticks at 60 Hz (17 ms):
    // two ticks in three find nothing new, and steady tones must not dip.
    constexpr double rate = 48000, tick = 1.0 / 60.0;
    constexpr int block = 2048, line = 80;
    const auto tones = onBinSines (line, rate);   // periodic in the history's length

    Analyser analyser;
    std::vector<double> audio ((size_t) block);
    long pushed = 0;
    float previous = 0.0f, largestDip = 0.0f;
    for (int t = 1; t <= 120; ++t)
    {
        while ((double) pushed / rate < t * tick - (double) block / rate)
        {
            for (int i = 0; i < block; ++i)
                audio[(size_t) i] = tones[(size_t) ((pushed + i) % historySize)];
            analyser.push (audio.data(), audio.data(), block);
            pushed += block;
        }
        analyser.refresh (tick);
        const float level = analyser.getInputSpectrum()[(size_t) line];
        if (pushed >= historySize + block)
            largestDip = std::max (largestDip, previous - level);
        previous = level;
    }
    EXPECT_LT (largestDip, 0.1f);
}
