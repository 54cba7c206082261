#include "KWeighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

namespace
{
    // π times the shelf and high-pass corner frequencies, and the analogue
    // prototypes' gains and Qs, as BS.1770 gives them for 48 kHz.
    constexpr double shelfOmega = 5284.078578647628;
    constexpr double shelfHighGain = 1.5848647011308556;
    constexpr double shelfBandGain = 1.2587209302325617;
    constexpr double shelfQ = 0.7071752369554196;
    constexpr double highPassOmega = 119.8061151453059;
    constexpr double highPassQ = 0.5003270373238773;

    // At very low rates the shelf's corner lies above Nyquist, where the
    // bilinear design turns unstable: the corner is held at 45 % of the
    // rate there. From 8 kHz up nothing is held.
    constexpr double highestCornerShare = 0.45;

    double designAngle (double omega, double sampleRate) noexcept
    {
        return std::min (omega / sampleRate, std::numbers::pi * highestCornerShare);
    }
}

void KWeighting::prepare (double sampleRate, int numChannels)
{
    {
        const double k = std::tan (designAngle (shelfOmega, sampleRate));
        const double a0 = 1.0 + k / shelfQ + k * k;
        preFilter = { (shelfHighGain + shelfBandGain * k / shelfQ + k * k) / a0,
                      2.0 * (k * k - shelfHighGain) / a0,
                      (shelfHighGain - shelfBandGain * k / shelfQ + k * k) / a0,
                      2.0 * (k * k - 1.0) / a0,
                      (1.0 - k / shelfQ + k * k) / a0 };
    }
    {
        const double k = std::tan (designAngle (highPassOmega, sampleRate));
        const double a0 = 1.0 + k / highPassQ + k * k;
        highPass = { 1.0, -2.0, 1.0,
                     2.0 * (k * k - 1.0) / a0,
                     (1.0 - k / highPassQ + k * k) / a0 };
    }

    states.assign ((size_t) numChannels, State {});
}

void KWeighting::reset() noexcept
{
    for (auto& s : states)
        s = State {};
}

} // namespace vantrel
