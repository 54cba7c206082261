// The Harmonics side of the spectral thinner: on every frame of the large FFT
// it finds up to three harmonic series with fundamentals from 40 to 1200 Hz,
// measures where their partials really are, tracks how harmonic the signal
// is and how much low-mid weight it carries, and publishes the overtones
// (never a fundamental) for every resolution's harmonic mask.

#include "BodyBand.h"
#include "SpectralThinner.h"
#include "SignalMath.h"
#include "VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel
{

namespace
{
    constexpr double lowestPitchHz = 40.0, highestPitchHz = 1200.0;
    constexpr double pitchGridStep = 1.0145453349375237;        // 2^(1/48): quarter semitones
    constexpr int refineSteps = 6;                               // ±6 steps of 2^(1/336)
    constexpr double refineStepOctaves = 1.0 / 336.0;
    constexpr int scoredHarmonics = 12;
    constexpr double harmonicWeightDecay = 0.85;
    constexpr double weakerSeriesShare = 0.45;
    constexpr int measuredHarmonics = 60, publishedHarmonics = 200;
    constexpr double stretchTolerance = 0.03, neighbourShare = 0.4, minToleranceBins = 1.5;

    constexpr double searchLowHz = 35.0, searchHighHz = 8000.0;
    constexpr double bodyLowHz = bodyBand::lowHz, bodyHighHz = bodyBand::highHz;
    constexpr double bodyEmphasisMin = 0.7, bodyEmphasisMax = 1.3, bodyEmphasisSlope = 1.2, bodyEmphasisCoef = 0.3;
    constexpr double harmonicityCoef = 0.5, harmonicityFloor = 0.02;
    constexpr double publishRateShare = 0.45, publishHighestHz = 12000.0;
    constexpr double maskHalfWidthBins = 1.75;

    // The bins' magnitudes' square roots, several bins at a time.
    VANTREL_VECTOR_CLONES
    void fourthRoots (const double* __restrict power, double* __restrict out, int count) noexcept
    {
        for (int k = 0; k < count; ++k)
            out[k] = std::sqrt (std::sqrt (power[k]));
    }

    // Harmonic h of the pitch f, in bins of width b.
    double harmonicPosition (int h, double f, double b) noexcept
    {
        return h * f / b;
    }

    struct Series
    {
        double fundamental = 0.0;
        int lastHarmonic = 0;
        std::array<double, measuredHarmonics + 1> measured {};  // index = harmonic number; −1: none found
    };

}

void SpectralThinner::preparePitchGrid()
{
    pitchGrid.clear();
    for (double f = lowestPitchHz; f <= highestPitchHz; f *= pitchGridStep)
        pitchGrid.push_back (f);

    // Where each grid pitch's scored harmonics fall, in bins of the large
    // FFT, worked out as the search would: it reads them every frame.
    const double b = resolutions[0]->binHz;
    gridPositions.clear();
    for (const double f : pitchGrid)
        for (int h = 1; h <= scoredHarmonics; ++h)
            gridPositions.push_back (harmonicPosition (h, f, b));
}

void SpectralThinner::clearHarmonicList() noexcept
{
    harmonicList.clear();
    ++harmonicListVersion;
}

void SpectralThinner::analyseHarmonics (Resolution& res) noexcept
{
    clearHarmonicList();

    const auto& P = res.smoothPower;
    const double b = res.binHz;
    const int kmin = std::max ((int) (searchLowHz / b), 2);
    const int kmax = std::min (res.analysisEnd - 2, (int) (searchHighHz / b));
    const int bodyLo = (int) (bodyLowHz / b), bodyHi = (int) (bodyHighHz / b);

    VANTREL_BEST (fourthRoots, P.data() + kmin, magnitude.data() + kmin, kmax - kmin + 1);
    magnitude[(size_t) kmax + 1] = 0.0;

    double total = 0.0, low = 0.0;
    for (int k = kmin; k <= kmax; ++k)
    {
        total += P[(size_t) k];
        if (k >= bodyLo && k <= bodyHi)
            low += P[(size_t) k];
    }

    const double bodyTarget = std::clamp (low / (total + 1e-30) * bodyEmphasisSlope + bodyEmphasisMin,
                                          bodyEmphasisMin, bodyEmphasisMax);
    bodyEmphasis += (bodyTarget - bodyEmphasis) * bodyEmphasisCoef;

    const double quiet = res.size * 1e-5;
    if (total < quiet * quiet)
    {
        harmonicity *= 0.5;
        return;
    }

    std::copy (magnitude.begin() + kmin, magnitude.begin() + kmax + 2, workMagnitude.begin() + kmin);
    std::fill (claimed.begin(), claimed.end(), 0);
    double claimedSum = 0.0;

    // The weighted magnitudes at a pitch's first harmonics, with the
    // harmonics' positions given (as bins) by `positionOf (h)`.
    auto scoreAt = [&] (auto positionOf) noexcept
    {
        double sum = 0.0, weight = 1.0;
        for (int h = 1; h <= scoredHarmonics; ++h, weight *= harmonicWeightDecay)
        {
            const double p = positionOf (h);
            if (p >= kmax)
                break;
            const int i = (int) p;
            if (i < kmin)
                continue;
            const double t = p - i;
            sum += weight * ((1.0 - t) * workMagnitude[(size_t) i] + t * workMagnitude[(size_t) i + 1]);
        }
        return sum;
    };
    auto score = [&] (double f) noexcept { return scoreAt ([&] (int h) { return harmonicPosition (h, f, b); }); };
    auto scoreOfGrid = [&] (size_t g) noexcept
    {
        const double* positions = gridPositions.data() + g * scoredHarmonics;
        return scoreAt ([positions] (int h) { return positions[h - 1]; });
    };

    std::array<Series, maxSeries> series;
    int found = 0;
    double firstScore = 0.0;

    for (int s = 0; s < maxSeries; ++s)
    {
        // Ascending, replaced only on a strictly higher score: among equal
        // scores the lowest candidate wins.
        double gridBest = pitchGrid.front();
        double bestScore = scoreOfGrid (0);
        for (size_t g = 1; g < pitchGrid.size(); ++g)
            if (const double v = scoreOfGrid (g); v > bestScore)
            {
                gridBest = pitchGrid[g];
                bestScore = v;
            }

        if (bestScore <= 0.0)
            break;

        double refined = gridBest;
        for (int d = -refineSteps; d <= refineSteps; ++d)
        {
            const double f = gridBest * std::exp2 (d * refineStepOctaves);
            if (const double v = score (f); v > bestScore)
            {
                bestScore = v;
                refined = f;
            }
        }

        if (s == 0)
            firstScore = bestScore;
        else if (bestScore < weakerSeriesShare * firstScore)
            break;

        auto& record = series[(size_t) s];
        record.measured.fill (-1.0);
        const int half = std::max ((int) std::lround (0.5 * refined / b), 2);
        double sumW = 0.0, sumF = 0.0;

        for (int h = 1; h <= measuredHarmonics; ++h)
        {
            const double p = refined * h / b;
            if (p > kmax - 2)
                break;

            // The window follows partials that drift sharp or flat, but never
            // reaches most of the way to the neighbouring harmonic: from the
            // 14th harmonic on a 3 % window would take the neighbour's peak.
            const double tol = std::max (std::min (stretchTolerance * p, neighbourShare * refined / b), minToleranceBins);
            const int a = std::max ((int) std::floor (p - tol), kmin);
            const int z = std::min ((int) std::ceil (p + tol), kmax - 1);
            if (a <= z)
            {
                const int peak = (int) (std::max_element (P.begin() + a, P.begin() + z + 1) - P.begin());
                const double peakPower = P[(size_t) peak];

                const int meanLo = std::max (peak - half, kmin), meanHi = std::min (peak + half, kmax);
                double sum = 0.0;
                for (int k = meanLo; k <= meanHi; ++k)
                    sum += P[(size_t) k];
                const double localMean = sum / (meanHi - meanLo + 1);

                if (peakPower >= P[(size_t) peak - 1] && peakPower >= P[(size_t) peak + 1] && peakPower > 2.0 * localMean)
                {
                    const double l = res.levelDb[(size_t) peak - 1], c = res.levelDb[(size_t) peak], r = res.levelDb[(size_t) peak + 1];
                    const double den = l - 2.0 * c + r;
                    const double delta = den < -1e-9 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;

                    for (int k = peak - 1; k <= peak + 1; ++k)
                        if (claimed[(size_t) k] == 0)
                        {
                            claimed[(size_t) k] = 1;
                            claimedSum += P[(size_t) k];
                        }

                    const double measuredHz = (peak + delta) * b;
                    record.measured[(size_t) h] = measuredHz;
                    const double amplitude = std::sqrt (peakPower);
                    sumW += amplitude;
                    sumF += amplitude * measuredHz / h;
                }

                std::fill (workMagnitude.begin() + std::max (peak - 2, kmin), workMagnitude.begin() + std::min (peak + 2, kmax) + 1, 0.0);
            }
            record.lastHarmonic = h;
        }

        record.fundamental = sumW > 0.0 ? sumF / sumW : refined;
        ++found;
    }

    const double x = std::clamp ((claimedSum / total - 0.3) / 0.4, 0.0, 1.0);
    harmonicity += (smoothstep (x) - harmonicity) * harmonicityCoef;

    if (harmonicity < harmonicityFloor || found == 0)
        return;

    const double fmax = std::min (publishRateShare * sampleRate, publishHighestHz);
    for (int s = 0; s < found; ++s)
    {
        const auto& record = series[(size_t) s];
        for (int n = 2; n <= publishedHarmonics; ++n)
        {
            const bool wasMeasured = n <= record.lastHarmonic && record.measured[(size_t) n] > 0.0;
            const double f = wasMeasured ? record.measured[(size_t) n] : n * record.fundamental;
            if (f > fmax)
                break;
            harmonicList.push_back ({ f, overtoneRise (n) * harmonicity });
        }
    }
}

void SpectralThinner::applyHarmonicMask (Resolution& res) const noexcept
{
    // The mask depends on the overtone list alone, so it is drawn again only
    // when the list has changed (on the large FFT's frames), not on every
    // frame of the smaller ones.
    if (res.harmonicMaskVersion == harmonicListVersion)
        return;
    res.harmonicMaskVersion = harmonicListVersion;

    // (At the lowest rates a band can be empty.)
    for (int j = res.bandStart; j <= res.bandEnd; ++j)
        res.harmonicMask[(size_t) j] = 0.0;

    // Entries more than three bins outside the band are passed over before
    // the division; a bump reaches only 1.75 bins, so none of them counts.
    const double lowestHz = (res.bandStart - 3) * res.binHz, highestHz = (res.bandEnd + 3) * res.binHz;

    for (const auto& entry : harmonicList)
    {
        if (entry.freq < lowestHz || entry.freq > highestHz)
            continue;

        const double pos = entry.freq / res.binHz;
        const int from = std::max ((int) std::ceil (pos - maskHalfWidthBins), res.bandStart);
        const int to = std::min ((int) std::floor (pos + maskHalfWidthBins), res.bandEnd);
        for (int j = from; j <= to; ++j)
        {
            const double d = (j - pos) / maskHalfWidthBins;
            const double bump = (1.0 - d * d) * (1.0 - d * d);
            res.harmonicMask[(size_t) j] = std::max (res.harmonicMask[(size_t) j], entry.strength * bump);
        }
    }
}

} // namespace vantrel
