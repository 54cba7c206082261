/*
 * Finds harmonic series by searching for a pitch, measuring its partials, erasing them from a
 * working copy of the spectrum and searching again. `analyse` drives each frame: `weighBody` sets
 * the bin range and fills the magnitudes, then `findPitch` and `measurePartials` alternate,
 * sharing `workMagnitude` and `claimed`. The power claimed by the partials becomes harmonicity,
 * which decides whether overtones are published and how strongly. `prepare` must run first, as it
 * sizes the buffers and sets the search limits that keep neighbour reads inside them.
 */
#include "HarmonicAnalysis.h"

#include "BodyBand.h"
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
    // A seventh of a grid step, so six steps either way stop just short of the neighbouring grid
    // pitch.
    constexpr double refineStepOctaves = 1.0 / 336.0;
    constexpr int scoredHarmonics = 12;
    constexpr double harmonicWeightDecay = 0.85;
    // A further series must score this share of the first one: with 10 for the first, 4.4 ends the
    // search and 4.6 is kept.
    constexpr double weakerSeriesShare = 0.45;
    constexpr int publishedHarmonics = 200;
    constexpr double stretchTolerance = 0.03, neighbourShare = 0.4, minToleranceBins = 1.5;

    constexpr double searchLowHz = 35.0, searchHighHz = 8000.0;
    constexpr double bodyLowHz = bodyBand::lowHz, bodyHighHz = bodyBand::highHz;
    constexpr double bodyEmphasisMin = 0.7, bodyEmphasisMax = 1.3, bodyEmphasisSlope = 1.2, bodyEmphasisCoef = 0.3;
    constexpr double harmonicityCoef = 0.5, harmonicityFloor = 0.02;
    constexpr double publishRateShare = 0.45, publishHighestHz = 12000.0;

    // The bins' magnitudes' square roots, several bins at a time.
    VANTREL_VECTOR_CLONES
    void fourthRoots (const double* __restrict power, double* __restrict out, int count) noexcept
    {
        // The fourth root of power compresses the range, so one loud partial can't carry a score
        // alone: 10000 times the power weighs 10 times as much.
        for (int k = 0; k < count; ++k)
            out[k] = std::sqrt (std::sqrt (power[k]));
    }

    // Harmonic h of the pitch f, in bins of width b.
    double harmonicPosition (int h, double f, double b) noexcept
    {
        return h * f / b;
    }

    constexpr double quietAmplitudePerSample = 1e-5;   // below it, over the frame, nothing is searched
    constexpr double flatPeakDb = 1e-9;                // a peak flatter than this is taken at its bin
}

void HarmonicAnalysis::prepare (double newBinHz, int fftSize, int lastBin, double newSampleRate)
{
    binHz = newBinHz;
    sampleRate = newSampleRate;
    // An amplitude scaled by the FFT size, then squared because it is compared with a sum of bin
    // powers.
    const double quiet = fftSize * quietAmplitudePerSample;
    quietPower = quiet * quiet;
    // Starting at bin 2 or above and ending two below `lastBin` leaves room for the reads one bin
    // either side of a peak.
    searchLow = std::max ((int) (searchLowHz / binHz), 2);
    searchHigh = std::min (lastBin - 2, (int) (searchHighHz / binHz));
    bodyLow = (int) (bodyLowHz / binHz);
    bodyHigh = (int) (bodyHighHz / binHz);

    pitchGrid.clear();
    for (double f = lowestPitchHz; f <= highestPitchHz; f *= pitchGridStep)
        pitchGrid.push_back (f);

    // Where each grid pitch's scored harmonics fall, worked out as the
    // search would: it reads them every frame.
    gridPositions.clear();
    // Row g starts at g * `scoredHarmonics` and holds harmonic h at offset h - 1; `findPitch`
    // relies on this layout.
    for (const double f : pitchGrid)
        for (int h = 1; h <= scoredHarmonics; ++h)
            gridPositions.push_back (harmonicPosition (h, f, binHz));

    const auto bins = (size_t) lastBin + 2;
    magnitude.assign (bins, 0.0);
    workMagnitude.assign (bins, 0.0);
    claimed.assign (bins, 0);
    // Reserved here so that publishing, at most 597 entries, doesn't allocate during a frame.
    list.reserve (maxOvertones);
    reset();
}

void HarmonicAnalysis::reset() noexcept
{
    clear();
    harmonicityNow = 0.0;
    bodyEmphasisNow = 1.0;
}

void HarmonicAnalysis::clear() noexcept
{
    list.clear();
    // Raised even if the list was already empty, so every analysed frame counts as a change.
    ++version;
}

void HarmonicAnalysis::analyse (const double* power, const double* levelDb) noexcept
{
    clear();
    const auto bins = weighBody (power);
    // Too quiet to search: harmonicity halves, the same pace as its usual smoothing towards zero,
    // and the list stays empty. Body emphasis has already moved, as `weighBody` ran first.
    if (bins.total < quietPower)
    {
        harmonicityNow *= 0.5;
        return;
    }

    std::copy (magnitude.begin() + bins.kmin, magnitude.begin() + bins.kmax + 2, workMagnitude.begin() + bins.kmin);
    std::fill (claimed.begin(), claimed.end(), 0);
    claimedPower = 0.0;

    std::array<Series, maxSeries> series;
    int found = 0;
    double firstScore = 0.0;
    for (int s = 0; s < maxSeries; ++s)
    {
        const auto pitch = findPitch (bins);
        if (pitch.score <= 0.0)
            break;
        if (s == 0)
            firstScore = pitch.score;
        else if (pitch.score < weakerSeriesShare * firstScore)
            break;

        measurePartials (series[(size_t) s], pitch.hz, bins, power, levelDb);
        ++found;
    }

    // Runs even when no series was found; the share is then 0 and harmonicity decays. The division
    // is reached only with a total that passed the quiet test.
    updateHarmonicity (claimedPower / bins.total);
    if (harmonicityNow >= harmonicityFloor && found > 0)
        publishOvertones (series, found);
}

HarmonicAnalysis::Searched HarmonicAnalysis::weighBody (const double* P) noexcept
{
    const int kmin = searchLow, kmax = searchHigh;
    VANTREL_BEST (fourthRoots, P + kmin, magnitude.data() + kmin, kmax - kmin + 1);
    magnitude[(size_t) kmax + 1] = 0.0;

    double total = 0.0, low = 0.0;
    for (int k = kmin; k <= kmax; ++k)
    {
        total += P[k];
        if (k >= bodyLow && k <= bodyHigh)
            low += P[k];
    }

    // A low-mid share of 0.25 gives 1.0, and 0.5 or more gives the ceiling of 1.3. The tiny addend
    // prevents 0/0 in silence.
    const double bodyTarget = std::clamp (low / (total + 1e-30) * bodyEmphasisSlope + bodyEmphasisMin,
                                          bodyEmphasisMin, bodyEmphasisMax);
    // Each frame covers 30 % of the remaining distance: from 1.0 towards 1.3 the first step
    // reaches 1.09.
    bodyEmphasisNow += (bodyTarget - bodyEmphasisNow) * bodyEmphasisCoef;
    return { kmin, kmax, total };
}

HarmonicAnalysis::Pitch HarmonicAnalysis::findPitch (const Searched& bins) const noexcept
{
    const int kmin = bins.kmin, kmax = bins.kmax;
    const double* magnitudes = workMagnitude.data();

    // The weighted magnitudes at a pitch's first harmonics, with the
    // harmonics' positions given (as bins) by `positionOf (h)`.
    auto scoreAt = [&] (auto positionOf) noexcept
    {
        double sum = 0.0, weight = 1.0;
        for (int h = 1; h <= scoredHarmonics; ++h, weight *= harmonicWeightDecay)
        {
            const double p = positionOf (h);
            // Positions rise with h, so all later harmonics lie beyond the range too.
            if (p >= kmax)
                break;
            // A harmonic below the range adds nothing, but its weight is still used up, so the
            // later ones count no more than usual.
            const int i = (int) p;
            if (i < kmin)
                continue;
            // Linear interpolation between bins: position 10.25 takes 0.75 of bin 10 and 0.25 of
            // bin 11.
            const double t = p - i;
            sum += weight * ((1.0 - t) * magnitudes[i] + t * magnitudes[i + 1]);
        }
        return sum;
    };
    auto score = [&] (double f) noexcept { return scoreAt ([&] (int h) { return harmonicPosition (h, f, binHz); }); };
    auto scoreOfGrid = [&] (size_t g) noexcept
    {
        const double* positions = gridPositions.data() + g * scoredHarmonics;
        return scoreAt ([positions] (int h) { return positions[h - 1]; });
    };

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
        return { gridBest, bestScore };

    double refined = gridBest;
    // The offset 0 repeats the grid pitch and can't beat its own score, so `refined` changes only
    // for a real improvement.
    for (int d = -refineSteps; d <= refineSteps; ++d)
    {
        const double f = gridBest * std::exp2 (d * refineStepOctaves);
        if (const double v = score (f); v > bestScore)
        {
            bestScore = v;
            refined = f;
        }
    }
    return { refined, bestScore };
}

void HarmonicAnalysis::measurePartials (Series& record, double refined, const Searched& bins, const double* P, const double* levelDb) noexcept
{
    const double b = binHz;
    const int kmin = bins.kmin, kmax = bins.kmax;
    record.measured.fill (-1.0);
    // Half the harmonic spacing in bins, at least 2, so the local mean below covers about one
    // spacing around the peak.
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
        // With harmonics 10 bins apart, the 10th at bin 100 is sought in 97 to 103 (3 %), the 20th
        // at bin 200 in 196 to 204 (capped at 0.4 of the spacing).
        const int a = std::max ((int) std::floor (p - tol), kmin);
        const int z = std::min ((int) std::ceil (p + tol), kmax - 1);
        if (a <= z)
        {
            const int peak = (int) (std::max_element (P + a, P + z + 1) - P);
            const double peakPower = P[peak];

            const int meanLo = std::max (peak - half, kmin), meanHi = std::min (peak + half, kmax);
            double sum = 0.0;
            for (int k = meanLo; k <= meanHi; ++k)
                sum += P[k];
            const double localMean = sum / (meanHi - meanLo + 1);

            // The neighbour test rejects a window edge that is only the slope of a peak outside
            // it; the mean test rejects bumps in a flat noise floor.
            if (peakPower >= P[peak - 1] && peakPower >= P[peak + 1] && peakPower > 2.0 * localMean)
            {
                const double delta = parabolicVertex (levelDb[peak - 1], levelDb[peak], levelDb[peak + 1], Turn::highest, flatPeakDb);

                for (int k = peak - 1; k <= peak + 1; ++k)
                    if (claimed[(size_t) k] == 0)
                    {
                        claimed[(size_t) k] = 1;
                        claimedPower += P[k];
                    }

                const double measuredHz = (peak + delta) * b;
                record.measured[(size_t) h] = measuredHz;
                const double amplitude = std::sqrt (peakPower);
                // Each partial votes for a fundamental of its frequency over h, weighted by
                // amplitude: 200 Hz at 3 and a second harmonic of 404 Hz at 1 give 200.5 Hz.
                sumW += amplitude;
                sumF += amplitude * measuredHz / h;
            }

            // Erased even when the peak failed the tests, so the next search isn't drawn to the
            // same bins. `P` is untouched, so a later series can still measure a shared partial.
            std::fill (workMagnitude.begin() + std::max (peak - 2, kmin), workMagnitude.begin() + std::min (peak + 2, kmax) + 1, 0.0);
        }
        record.lastHarmonic = h;
    }

    record.fundamental = sumW > 0.0 ? sumF / sumW : refined;
}

void HarmonicAnalysis::updateHarmonicity (double partialsShare) noexcept
{
    // A share of 0.3 or less maps to 0, 0.5 to one half, 0.7 or more to 1.
    const double x = std::clamp ((partialsShare - 0.3) / 0.4, 0.0, 1.0);
    harmonicityNow += (smoothstep (x) - harmonicityNow) * harmonicityCoef;
}

void HarmonicAnalysis::publishOvertones (const std::array<Series, maxSeries>& series, int found) noexcept
{
    // At 48 kHz the 12 kHz limit applies; at 16 kHz the rate lowers it to 7200 Hz.
    const double fmax = std::min (publishRateShare * sampleRate, publishHighestHz);
    for (int s = 0; s < found; ++s)
    {
        const auto& record = series[(size_t) s];
        for (int n = 2; n <= publishedHarmonics; ++n)
        {
            // The test against `lastHarmonic` comes first because `measured` ends at harmonic 60,
            // while n runs to 200.
            const bool wasMeasured = n <= record.lastHarmonic && record.measured[(size_t) n] > 0.0;
            const double f = wasMeasured ? record.measured[(size_t) n] : n * record.fundamental;
            // Ends this series only; the next one starts again from its second harmonic.
            if (f > fmax)
                break;
            list.push_back ({ f, overtoneRise (n) * harmonicityNow });
        }
    }
}

} // namespace vantrel
