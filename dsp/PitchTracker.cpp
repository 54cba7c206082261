#include "PitchTracker.h"

#include "SignalMath.h"
#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vantrel
{

namespace
{
    constexpr double decimatedTargetHz = 11025.0;
    constexpr double highestPitchHz = 1000.0, lowestPitchHz = 45.0;
    constexpr double cutoffShareOfDecimated = 0.3;
    constexpr double dipThreshold = 0.15;
    constexpr double untrackedMeanSquare = 1e-9;           // −90 dBFS: quieter windows have no pitch

    // A fourth-order Butterworth low-pass as two sections: their k = 1/Q.
    constexpr double firstSectionK = 1.8477457501847745, secondSectionK = 0.765345170671973;

    constexpr int lagsAtOnce = 4;

    // Σ x[j]·x[j + lag] over the window for `lagsAtOnce` consecutive lags
    // from `firstLag`, each in `Width` independent sums (lane k takes every
    // j ≡ k mod Width) added together at the end. The lags run side by side
    // so their sums do not wait on each other, and x[j] is read once for
    // all.
    template <int Width>
    [[gnu::always_inline]] inline void crossProductsOf (const double* x, int firstLag, int length, double* result) noexcept
    {
        using Lanes = typename VectorOf<Width>::Type;
        static_assert (PitchTracker::windowSize % Width == 0);

        Lanes sums[lagsAtOnce] {}, a, b;
        for (int j = 0; j < length; j += Width)
        {
            std::memcpy (&a, x + j, sizeof (a));
            for (int k = 0; k < lagsAtOnce; ++k)
            {
                std::memcpy (&b, x + j + firstLag + k, sizeof (b));
                sums[k] += a * b;
            }
        }
        for (int k = 0; k < lagsAtOnce; ++k)
        {
            double sum = 0.0;
            for (int lane = 0; lane < Width; ++lane)
                sum += sums[k][lane];
            result[k] = sum;
        }
    }
}

// Eight lanes where the processor has AVX-512, else four.
#if VANTREL_WIDTH_VERSIONS
VANTREL_FOR_AVX512 void pitchCrossProducts (const double* x, int firstLag, int length, double* result) noexcept
{
    crossProductsOf<8> (x, firstLag, length, result);
}

VANTREL_FOR_AVX2 void pitchCrossProducts (const double* x, int firstLag, int length, double* result) noexcept
{
    crossProductsOf<4> (x, firstLag, length, result);
}

#if VANTREL_VECTOR_DISPATCH
VANTREL_VECTOR_CLONES
void pitchCrossProductsInEights (const double* x, int firstLag, int length, double* result) noexcept
{
    crossProductsOf<8> (x, firstLag, length, result);
}
#endif

VANTREL_FOR_ANY
#else
VANTREL_VECTOR_CLONES
#endif
void pitchCrossProducts (const double* x, int firstLag, int length, double* result) noexcept
{
    crossProductsOf<4> (x, firstLag, length, result);
}

#if VANTREL_VECTOR_DISPATCH
VANTREL_VECTOR_CLONES
void pitchCrossProductsInEights (const double* x, int firstLag, int length, double* result) noexcept
{
    crossProductsOf<8> (x, firstLag, length, result);
}
#endif

void PitchTracker::prepare (double sampleRate)
{
    decimation = std::max ((int) std::lround (sampleRate / decimatedTargetHz), 1);
    decimatedRate = sampleRate / decimation;
    minLag = std::max ((int) (decimatedRate / highestPitchHz), 2);
    maxLag = (int) (decimatedRate / lowestPitchHz);

    const double cutoff = std::min (0.49 * sampleRate, cutoffShareOfDecimated * decimatedRate);
    lowpass1 = FilterSection::lowPass (firstSectionK, cutoff, sampleRate);
    lowpass2 = FilterSection::lowPass (secondSectionK, cutoff, sampleRate);

    buffer.assign ((size_t) (maxLag + windowSize + 1), 0.0);
    difference.assign ((size_t) (maxLag + 2), 0.0);
    reset();
}

void PitchTracker::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    decimationCounter = 0;
    hopCounter = 0;
    lowpassState.fill (0.0);
    frequency = 0.0;
    aperiodicity = 1.0;
}

bool PitchTracker::push (double sample) noexcept
{
    double low;
    lowpass1.step (sample, &lowpassState[0], low);
    lowpass2.step (low, &lowpassState[2], low);

    if (++decimationCounter < decimation)
        return false;
    decimationCounter = 0;

    const int length = (int) buffer.size();
    if (hopCounter == 0)
        std::memmove (buffer.data(), buffer.data() + hopSize, sizeof (double) * (size_t) (length - hopSize));

    buffer[(size_t) (length - hopSize + hopCounter)] = low;
    if (++hopCounter < hopSize)
        return false;

    hopCounter = 0;
    estimate();
    return true;
}

void PitchTracker::estimate() noexcept
{
    double energy = 0.0;
    for (int j = 0; j < windowSize; ++j)
        energy += buffer[(size_t) j] * buffer[(size_t) j];

    if (energy < windowSize * untrackedMeanSquare)
    {
        frequency = 0.0;
        aperiodicity = 1.0;
        return;
    }

    // Cumulative-mean-normalised difference: d(τ)·τ / Σ d(1..τ), with
    // d(τ) = Σ (x[j] − x[j + τ])² taken apart as energy of the window plus
    // energy of the shifted window minus twice their cross products: one
    // multiply-add per sample and lag instead of a subtraction as well. The
    // shifted window's energy slides along with τ. Rounding can leave a
    // difference of a perfectly periodic window a hair below zero; it is 0.
    // Lags are worked out only as far as the search reads them: a pitched
    // window's dip usually comes long before the longest lag.
    difference[0] = 1.0;
    double shiftedEnergy = energy;
    double cumulative = 0.0;
    int known = 0;    // difference[1 .. known] are worked out
    auto differenceAt = [&] (int wanted)
    {
        while (known < wanted)
        {
            // The last group ends at maxLag, the longest lag the buffer
            // holds; lags it shares with the group before come out the same
            // again.
            const int first = known + 1;
            const int start = std::min (first, maxLag - lagsAtOnce + 1);
            double products[lagsAtOnce];
            VANTREL_BEST_WIDTH (pitchCrossProducts, pitchCrossProductsInEights, buffer.data(), start, windowSize, products);
            for (int lag = first; lag < start + lagsAtOnce; ++lag)
            {
                const double leaving = buffer[(size_t) lag - 1], entering = buffer[(size_t) (lag - 1 + windowSize)];
                shiftedEnergy += entering * entering - leaving * leaving;
                const double d = std::max (energy + shiftedEnergy - 2.0 * products[lag - start], 0.0);
                cumulative += d;
                difference[(size_t) lag] = cumulative > 0.0 ? d * lag / cumulative : 1.0;
            }
            known = start + lagsAtOnce - 1;
        }
        return difference[(size_t) wanted];
    };

    // The first dip below the threshold, walked down to its minimum; failing
    // that, the lowest value in the range.
    int tau = -1;
    for (int lag = minLag; lag < maxLag; ++lag)
        if (differenceAt (lag) < dipThreshold)
        {
            tau = lag;
            while (tau + 1 < maxLag && differenceAt (tau + 1) < difference[(size_t) tau])
                ++tau;
            break;
        }

    if (tau < 0)
        tau = (int) (std::min_element (difference.begin() + minLag, difference.begin() + maxLag) - difference.begin());

    double period = tau;
    if (tau > minLag && tau < maxLag - 1)
    {
        constexpr double flatDip = 1e-12;   // a dip flatter than this is taken at its lag
        period += parabolicVertex (difference[(size_t) tau - 1], difference[(size_t) tau], differenceAt (tau + 1), Turn::lowest, flatDip);
    }

    frequency = decimatedRate / period;
    aperiodicity = difference[(size_t) tau];
}

} // namespace vantrel
