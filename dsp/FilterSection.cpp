/*
 * Works out the coefficients of state-variable filter sections, for bells in batches and for
 * single low-passes. A bell takes two stages: the frequency calls store only g, then the gain
 * calls derive a1, a2, a3 and m from g and Q. A new frequency therefore reaches the filter only
 * with the next gain call.
 */
#include "FilterSection.h"
#include "VectorClones.h"
#include "VectorMath.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    using BatchValues = std::array<double, FilterSection::maxBatch>;

    /** What `setGain` reads and writes of a batch of bells, one array each. */
    struct GainBatch
    {
        BatchValues Q, g, gainDb, amplitude, a1, a2, a3, m;
    };

    // The coefficients from each bell's gain as an amplitude A = 10^(gain/40).
    VANTREL_VECTOR_CLONES
    void gainCoefficients (GainBatch& b, int count) noexcept
    {
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const double A = b.amplitude[i];
            // With A in the damping, equal boosts and cuts mirror each other. The band peaks at
            // 1/k, so the centre gain is 1 + m/k = A²: 6 dB gives A ≈ 1.413 and A² ≈ 1.995.
            const double k = 1.0 / (b.Q[i] * A);
            b.a1[i] = 1.0 / (1.0 + b.g[i] * (b.g[i] + k));
            b.a2[i] = b.g[i] * b.a1[i];
            b.a3[i] = b.g[i] * b.a2[i];
            // An exact zero keeps a flat bell transparent whatever rounding the exponential leaves
            // in A.
            b.m[i] = b.gainDb[i] == 0.0 ? 0.0 : k * (A * A - 1.0);
        }
    }
}

FilterSection FilterSection::lowPass (double damping, double cutoff, double sampleRate) noexcept
{
    FilterSection s;
    s.Q = 1.0 / damping;
    // Not capped here: the cutoff must stay below half the sample rate, where the tangent
    // diverges.
    s.g = std::tan (std::numbers::pi * cutoff / sampleRate);
    s.a1 = 1.0 / (1.0 + s.g * (s.g + damping));
    s.a2 = s.g * s.a1;
    s.a3 = s.g * s.a2;
    return s;
}

void FilterSection::setFrequency (double freq, double rate) noexcept
{
    setFrequencies (this, &freq, 1, rate);
}

void FilterSection::setGain (double gainDb) noexcept
{
    setGains (this, &gainDb, 1);
}

void FilterSection::setFrequencies (FilterSection* bells, const double* freqs, int count, double rate) noexcept
{
    assert (count <= maxBatch);
    BatchValues angles {};
    // The cap keeps the angle below π/2, so g stays finite and positive: at 48 kHz, 30 kHz becomes
    // 23520 Hz.
    for (size_t i = 0; i < (size_t) count; ++i)
        angles[i] = std::numbers::pi * std::min (freqs[i], 0.49 * rate) / rate;
    vectorMath::tan (angles.data(), angles.data(), count);
    for (size_t i = 0; i < (size_t) count; ++i)
        bells[i].g = angles[i];
}

void FilterSection::setGains (FilterSection* bells, const double* gainsDb, int count) noexcept
{
    // 10^(gainDb/40) through exp, which costs half of pow.
    constexpr double ln10Over40 = std::numbers::ln10 / 40.0;

    assert (count <= maxBatch);
    GainBatch batch {};
    for (size_t i = 0; i < (size_t) count; ++i)
    {
        batch.Q[i] = bells[i].Q;
        batch.g[i] = bells[i].g;
        batch.gainDb[i] = gainsDb[i];
        // Holds the exponent until the call below replaces it in place with A.
        batch.amplitude[i] = gainsDb[i] * ln10Over40;
    }
    vectorMath::exp (batch.amplitude.data(), batch.amplitude.data(), count);
    VANTREL_BEST (gainCoefficients, batch, count);
    for (size_t i = 0; i < (size_t) count; ++i)
    {
        bells[i].a1 = batch.a1[i];
        bells[i].a2 = batch.a2[i];
        bells[i].a3 = batch.a3[i];
        bells[i].m = batch.m[i];
    }
}

} // namespace vantrel
