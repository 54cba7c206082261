/*
 * Measures how far each third-octave band dips below its louder neighbours and follows that dip
 * over time. `prepare` turns band edges into bin ranges and tilts once, so `analyse` only sums
 * bins per frame and must run after it. The smoothed excess is the only state carried between
 * frames, and `reset` clears just that.
 */
#include "ContrastAnalysis.h"

#include "LevelTilt.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
    constexpr double lowestBandHz = 50.0;                 // bands at 50·2^(i/3) Hz
    constexpr double bandLowEdge = 0.8908987181403393;    // 2^(−1/6)
    constexpr double bandHighEdge = 1.122462048309373;    // 2^(1/6)
    constexpr double bandsPerOctave = 3.0;

    constexpr double levelFloorDb = -400.0;
    constexpr double contrastRangeDb = 60.0;              // only bands within 60 dB of the loudest count
    constexpr int neighbourReach = 4;
    constexpr double neighbourFalloffDb = 1.5, excessMarginDb = 3.0, excessLimitDb = 24.0;
    constexpr double excessCoef = 0.35;
}

double ContrastAnalysis::bandPositionAt (double freq) noexcept
{
    return freq <= 0.0 ? 0.0 : std::clamp (bandsPerOctave * std::log2 (freq / lowestBandHz), 0.0, (double) (numBands - 1));
}

void ContrastAnalysis::prepare (double binHz, int lastBin, double sampleRate) noexcept
{
    for (int i = 0; i < numBands; ++i)
    {
        const double fc = lowestBandHz * std::exp2 (i / bandsPerOctave);
        // Starts at bin 1 to leave out DC. Low bands can be narrower than a bin: with 46.875 Hz
        // bins the 63 Hz band gives lo 2 but a high edge of 1, so the upper clamp raises it to 2
        // and the band still reads one bin.
        const int lo = std::clamp ((int) std::ceil (fc * bandLowEdge / binHz), 1, lastBin);
        bandLo[(size_t) i] = lo;
        bandHi[(size_t) i] = std::clamp ((int) std::floor (fc * bandHighEdge / binHz), lo, lastBin);
        bandTilt[(size_t) i] = levelTilt::dbAt (fc);
        bandValid[(size_t) i] = fc < sampleRate / 2.0;
    }
    reset();
}

void ContrastAnalysis::reset() noexcept
{
    bandExcess.fill (0.0);
}

void ContrastAnalysis::analyse (const double* smoothPower) noexcept
{
    std::array<double, numBands> level {};
    double top = levelFloorDb;

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        double sum = 0.0;
        for (int k = bandLo[i]; k <= bandHi[i]; ++k)
            sum += smoothPower[k];
        // The tiny offset keeps the logarithm finite for a silent band.
        level[i] = 10.0 * std::log10 (sum + 1e-30) + bandTilt[i];
        if (bandValid[i])
            top = std::max (top, level[i]);
    }

    const double floor = top - contrastRangeDb;

    for (int i = 0; i < numBands; ++i)
    {
        double neighbour = levelFloorDb;
        // A neighbour three bands away at -20 dB counts as -23; a band at -40 then gets 17 - 3 =
        // 14 dB of excess.
        for (int k = std::max (i - neighbourReach, 0); k <= std::min (i + neighbourReach, numBands - 1); ++k)
            if (k != i && bandValid[(size_t) k])
                neighbour = std::max (neighbour, level[(size_t) k] - neighbourFalloffDb * (std::abs (k - i) - 1));

        double excess = level[(size_t) i] > floor ? std::max (neighbour - level[(size_t) i] - excessMarginDb, 0.0) : 0.0;
        excess = std::min (excess, excessLimitDb);
        // Moves 35% of the way per call, so a steady 14 dB reads 4.9, then about 8.1.
        bandExcess[(size_t) i] += (excess - bandExcess[(size_t) i]) * excessCoef;
    }
}

} // namespace vantrel
