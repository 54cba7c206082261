// The spectral thinner's two analyses on their own, on spectra made to
// order: a harmonic series whose partials are known, and third-octave bands
// with a valley of a known depth.
#include "dsp/ContrastAnalysis.h"
#include "dsp/HarmonicAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using vantrel::ContrastAnalysis;
using vantrel::HarmonicAnalysis;

namespace
{
    // The large FFT at 48 kHz.
    constexpr double rate = 48000.0;
    constexpr int fftSize = 4096, bins = fftSize / 2 + 1, lastBin = bins - 2;
    constexpr double binHz = rate / fftSize;
    constexpr double floorPower = 1e-12;

    /** Power per bin, with its level in dB beside it as the thinner keeps both. */
    struct Spectrum
    {
        std::vector<double> power = std::vector<double> (bins, floorPower);
        std::vector<double> levelDb = std::vector<double> (bins);

        /** A partial at `hz` of peak power `peak`, spread over its neighbouring
            bins as a Hann window spreads a sine. */
        void addPartial (double hz, double peak)
        {
            const double centre = hz / binHz;
            for (int k = (int) centre - 2; k <= (int) centre + 3; ++k)
                if (k > 0 && k < bins)
                {
                    const double d = k - centre;
                    const double shape = std::abs (d) < 2.0 ? std::pow (std::cos (0.25 * std::numbers::pi * d), 4.0) : 0.0;
                    power[(size_t) k] += peak * shape;
                }
        }

        const Spectrum& withLevels()
        {
            for (int k = 0; k < bins; ++k)
                levelDb[(size_t) k] = 10.0 * std::log10 (power[(size_t) k]);
            return *this;
        }
    };

    Spectrum harmonicSeries (double fundamental, int partials)
    {
        Spectrum s;
        for (int h = 1; h <= partials; ++h)
            s.addPartial (h * fundamental, 1.0 / (h * h));
        s.withLevels();
        return s;
    }

    HarmonicAnalysis preparedHarmonics()
    {
        HarmonicAnalysis analysis;
        analysis.prepare (binHz, fftSize, lastBin, rate);
        return analysis;
    }

    void analyse (HarmonicAnalysis& analysis, const Spectrum& s, int frames)
    {
        for (int i = 0; i < frames; ++i)
            analysis.analyse (s.power.data(), s.levelDb.data());
    }
}

TEST (HarmonicAnalysis, FindsASeriesAndPublishesItsOvertonesWhereThePartialsAre)
{
    constexpr int partials = 24;
    // Fundamentals between bins and on either side of the body band.
    for (const double fundamental : { 98.0, 220.0, 261.63, 733.0 })
    {
        auto analysis = preparedHarmonics();
        analyse (analysis, harmonicSeries (fundamental, partials), 12);

        EXPECT_GT (analysis.harmonicity(), 0.9) << fundamental;
        const auto& overtones = analysis.overtones();
        ASSERT_FALSE (overtones.empty()) << fundamental;
        for (const auto& overtone : overtones)
        {
            // Every overtone is a multiple of the fundamental, from the
            // second on: a partial there measured to within a tenth of a
            // bin, one above them where the measured fundamental puts it.
            const double n = std::round (overtone.freq / fundamental);
            EXPECT_GE (n, 2.0) << fundamental << ": " << overtone.freq;
            EXPECT_NEAR (overtone.freq, n * fundamental, n <= partials ? 0.1 * binHz : 1e-3 * n * fundamental)
                << fundamental << ", partial " << n;
            EXPECT_LE (overtone.freq, 12000.0);
            EXPECT_GT (overtone.strength, 0.0);
            EXPECT_LE (overtone.strength, 1.0);
        }
        EXPECT_NEAR (overtones.front().freq, 2.0 * fundamental, 0.1 * binHz) << fundamental;
    }

    // Weight in the low mids is what the body emphasis follows.
    auto low = preparedHarmonics(), high = preparedHarmonics();
    analyse (low, harmonicSeries (180.0, 24), 12);
    analyse (high, harmonicSeries (1100.0, 8), 12);
    EXPECT_GT (low.bodyEmphasis(), 1.1);
    EXPECT_LT (high.bodyEmphasis(), 0.8);
}

TEST (HarmonicAnalysis, NoiseQuietAndEmptyFramesPublishNothing)
{
    // A smooth, dense spectrum has no series to speak of.
    Spectrum dense;
    for (int k = 1; k < bins; ++k)
        dense.power[(size_t) k] = 1e-3 * (1.0 + 0.5 * std::sin (0.37 * k * k));
    dense.withLevels();
    auto analysis = preparedHarmonics();
    analyse (analysis, dense, 12);
    EXPECT_LT (analysis.harmonicity(), 0.02);
    EXPECT_TRUE (analysis.overtones().empty());

    // Below the quiet threshold the harmonicity only fades.
    auto fading = preparedHarmonics();
    analyse (fading, harmonicSeries (220.0, 24), 12);
    const double before = fading.harmonicity();
    const auto quiet = Spectrum().withLevels();
    analyse (fading, quiet, 1);
    EXPECT_DOUBLE_EQ (fading.harmonicity(), before / 2);
    EXPECT_TRUE (fading.overtones().empty());

    // Every change to the overtones counts, so a mask drawn from them knows.
    const auto version = fading.overtonesVersion();
    fading.clear();
    EXPECT_GT (fading.overtonesVersion(), version);
}

namespace
{
    /** Pink noise's power per bin: the same in every third-octave band,
        which the tilt of 3 dB per octave lifts by 1 dB a band. */
    std::vector<double> pinkPower()
    {
        std::vector<double> power ((size_t) bins, 0.0);
        for (int k = 1; k < bins; ++k)
            power[(size_t) k] = 1.0 / (k * binHz);
        return power;
    }

    constexpr double lowestBandHz = 50.0;

    /** Lowers every bin of third-octave band `band` by `db`. */
    void lowerBand (std::vector<double>& power, int band, double db)
    {
        const double centre = lowestBandHz * std::exp2 (band / 3.0);
        for (int k = 1; k < bins; ++k)
            if (const double f = k * binHz; f >= centre * std::exp2 (-1.0 / 6.0) && f <= centre * std::exp2 (1.0 / 6.0))
                power[(size_t) k] *= std::pow (10.0, -db / 10.0);
    }

    std::array<double, ContrastAnalysis::numBands> settledExcess (const std::vector<double>& power)
    {
        ContrastAnalysis analysis;
        analysis.prepare (binHz, lastBin, rate);
        for (int frame = 0; frame < 40; ++frame)
            analysis.analyse (power.data());
        return analysis.excess();
    }
}

TEST (ContrastAnalysis, AValleyIsMeasuredAsItsDepthPastTheMarginAndFlatBandsAsNone)
{
    // A band is measured against its loudest neighbour, in pink noise the
    // one above, a band's tilt higher.
    constexpr double marginDb = 3.0, tiltPerBandDb = 1.0;
    for (const auto excess : settledExcess (pinkPower()))
        EXPECT_LT (excess, 0.5) << "pink noise has no valleys";

    // Bands narrow enough to be a few bins wide only from the sixth on.
    for (const int band : { 8, 14, 20 })
        for (const double depth : { 6.0, 12.0, 20.0 })
        {
            auto power = pinkPower();
            lowerBand (power, band, depth);
            const auto excess = settledExcess (power);
            for (int i = 0; i < ContrastAnalysis::numBands; ++i)
                if (i == band)
                    EXPECT_NEAR (excess[(size_t) i], depth + tiltPerBandDb - marginDb, 0.5) << "band " << band << ", " << depth << " dB deep";
                else
                    EXPECT_LT (excess[(size_t) i], 0.5) << "band " << i << " beside a valley at " << band;
        }
}

TEST (ContrastAnalysis, BandPositionsRunAThirdOfAnOctaveEachFrom50Hz)
{
    EXPECT_DOUBLE_EQ (ContrastAnalysis::bandPositionAt (50.0), 0.0);
    EXPECT_DOUBLE_EQ (ContrastAnalysis::bandPositionAt (100.0), 3.0);
    EXPECT_NEAR (ContrastAnalysis::bandPositionAt (800.0), 12.0, 1e-12);
    EXPECT_DOUBLE_EQ (ContrastAnalysis::bandPositionAt (10.0), 0.0);
    EXPECT_DOUBLE_EQ (ContrastAnalysis::bandPositionAt (40000.0), ContrastAnalysis::numBands - 1.0);
}
