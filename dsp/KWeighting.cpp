#include "KWeighting.h"
#include "VectorClones.h"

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

namespace
{
    using Quad = double __attribute__ ((vector_size (32)));

    // The biquad of `runBiquad` on four lanes; c holds each coefficient
    // broadcast to all of them. (Vectors pass by reference: their calling
    // convention would depend on the instruction set.)
    [[gnu::always_inline]] inline void runQuad (const std::array<Quad, 5>& c, const Quad& x, Quad& z0, Quad& z1, Quad& y) noexcept
    {
        y = c[0] * x + z0;
        z0 = c[1] * x - c[3] * y + z1;
        z1 = c[2] * x - c[4] * y;
    }

    VANTREL_VECTOR_CLONES
    void weighLanes (const std::array<Quad, 5>& pre, const std::array<Quad, 5>& high, Quad (&z)[4],
                     const std::array<const double*, KWeighting::numLanes>& inputs,
                     const std::array<double*, KWeighting::numLanes>& outputs, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const Quad x { inputs[0][i], inputs[1][i], inputs[2][i], inputs[3][i] };
            Quad shelved, y;
            runQuad (pre, x, z[0], z[1], shelved);
            runQuad (high, shelved, z[2], z[3], y);
            for (int lane = 0; lane < KWeighting::numLanes; ++lane)
                outputs[(size_t) lane][i] = y[lane];
        }
    }
}

void KWeighting::processLanes (KWeighting& other, const std::array<const double*, numLanes>& inputs,
                               const std::array<double*, numLanes>& outputs, int numSamples) noexcept
{
    auto broadcast = [] (const Biquad& b)
    {
        std::array<Quad, 5> q {};
        for (size_t k = 0; k < b.size(); ++k)
            q[k] = Quad {} + b[k];
        return q;
    };

    State* lanes[numLanes] { &states[0], &states[1], &other.states[0], &other.states[1] };
    Quad z[4];
    for (size_t m = 0; m < 4; ++m)
        z[m] = Quad { lanes[0]->z[m], lanes[1]->z[m], lanes[2]->z[m], lanes[3]->z[m] };

    VANTREL_BEST (weighLanes, broadcast (preFilter), broadcast (highPass), z, inputs, outputs, numSamples);

    for (size_t m = 0; m < 4; ++m)
        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
            lanes[lane]->z[m] = z[m][lane];
}

void KWeighting::reset() noexcept
{
    for (auto& s : states)
        s = State {};
}

} // namespace vantrel
