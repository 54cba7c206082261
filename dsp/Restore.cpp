#include "Restore.h"

namespace vantrel
{

void Restore::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    clear();
}

void Restore::clear() noexcept
{
    liftGain = 1.0;
}

void Restore::process (double* const*, int, double, bool) noexcept
{
    // Leaves the audio untouched until detection and the inverse clip land.
}

} // namespace vantrel
