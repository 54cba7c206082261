#include "SpectralThinner.h"

#include <algorithm>

namespace vantrel
{

int SpectralThinner::rateFactor (double sampleRate) noexcept
{
    if (sampleRate > 100000.0) return 4;
    if (sampleRate > 50000.0)  return 2;
    return 1;
}

int SpectralThinner::latencyFor (double sampleRate) noexcept
{
    return baseLatency * rateFactor (sampleRate);
}

void SpectralThinner::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    latency = latencyFor (sampleRate);
    reset();
}

void SpectralThinner::reset() noexcept {}

void SpectralThinner::setCurve (const Curve& newCurve) noexcept
{
    curve = newCurve;
}

void SpectralThinner::process (const double* const*, double* const* output,
                               int numSamples, const ThinSettings&) noexcept
{
    // Removes nothing until the spectral analysis lands.
    for (int c = 0; c < numChannels; ++c)
        std::fill_n (output[c], numSamples, 0.0);
}

} // namespace vantrel
