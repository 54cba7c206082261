#include "LiveThinner.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
    constexpr double lowestBandHz = 60.0, bandSpan = 200.0;    // 60 Hz .. 12 kHz
    constexpr double curveLowHz = 20.0, curveSpan = 1000.0;    // 20 Hz .. 20 kHz
    constexpr double tinyWeightSum = 1e-9;

    double logSpaced (int index, int count, double low, double span)
    {
        return low * std::pow (span, (double) index / (count - 1));
    }

    // A Gaussian in log frequency with half an octave of standard deviation.
    double halfOctaveWeight (double freq, double centre)
    {
        const double x = 2.0 * std::log2 (freq / centre);
        return std::exp (-0.5 * x * x);
    }
}

LiveThinner::LiveThinner()
{
    for (int b = 0; b < numBands; ++b)
        bandFreq[(size_t) b] = logSpaced (b, numBands, lowestBandHz, bandSpan);

    bandCurve.fill (1.0);
    appliedCurve.fill (1.0f);
}

void LiveThinner::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    setCurve (curve);
    reset();
}

void LiveThinner::setCurve (const Curve& newCurve) noexcept
{
    curve = newCurve;

    std::array<double, curveSamples> freqs {}, values {};
    for (int i = 0; i < curveSamples; ++i)
    {
        freqs[(size_t) i] = logSpaced (i, curveSamples, curveLowHz, curveSpan);
        values[(size_t) i] = curve.valueAt (freqs[(size_t) i]);
    }

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        double sum = 0.0, weights = 0.0;
        for (size_t i = 0; i < (size_t) curveSamples; ++i)
        {
            const double w = halfOctaveWeight (freqs[i], bandFreq[b]);
            sum += w * values[i];
            weights += w;
        }
        bandCurve[b] = weights > 0.0 ? sum / weights : 1.0;
    }

    for (int k = 0; k < appliedPoints; ++k)
    {
        const double f = logSpaced (k, appliedPoints, curveLowHz, curveSpan);
        double sum = 0.0, weights = 0.0;
        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            const double u = halfOctaveWeight (f, bandFreq[b]);
            sum += u * bandCurve[b];
            weights += u;
        }

        double value = weights < tinyWeightSum ? (f < bandFreq.front() ? bandCurve.front() : bandCurve.back())
                                               : sum / weights;
        appliedCurve[(size_t) k] = (float) std::clamp (value, 0.0, 2.0);
    }
}

void LiveThinner::reset() noexcept {}

void LiveThinner::process (const double* const*, double* const* output,
                           int numSamples, const ThinSettings&) noexcept
{
    // Removes nothing until the bells and the pitch tracker land.
    for (int c = 0; c < numChannels; ++c)
        std::fill_n (output[c], numSamples, 0.0);
}

void LiveThinner::effectiveCurve (float* destination) const noexcept
{
    std::copy (appliedCurve.begin(), appliedCurve.end(), destination);
}

double LiveThinner::effectiveAt (double freq) const noexcept
{
    const double x = std::clamp (std::log (freq / curveLowHz) / std::log (curveSpan), 0.0, 1.0)
                   * (appliedPoints - 1);
    const int i = std::min ((int) x, appliedPoints - 2);
    const double t = x - i;
    return (1.0 - t) * appliedCurve[(size_t) i] + t * appliedCurve[(size_t) i + 1];
}

} // namespace vantrel
