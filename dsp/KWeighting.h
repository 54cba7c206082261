#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vantrel
{

/** Loudness weighting (ITU-R BS.1770): a high shelf of about +4 dB near
    1.7 kHz followed by a high-pass near 38 Hz, both transposed direct form II
    biquads derived for any rate by the bilinear transform. No latency. */
class KWeighting
{
public:
    /** Two memories of the shelf stage, then two of the high-pass stage. */
    struct State
    {
        std::array<double, 4> z {};
    };

    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;

    static constexpr int numLanes = 4;

    /** Weighs four signals side by side for `numSamples` samples: channels 0
        and 1 of this weighting, then channels 0 and 1 of `other`, prepared at
        the same rate. Each lane does the arithmetic of `process` on its own
        channel, so the results are the same to rounding (multiply-adds may
        fuse); the four recursions just run as one vector. */
    void processLanes (KWeighting& other, const std::array<const double*, numLanes>& inputs,
                       const std::array<double*, numLanes>& outputs, int numSamples) noexcept;

    /** One weighted sample of channel `channel`. Inline: it runs for every
        sample of every channel. */
    double process (double x, int channel) noexcept
    {
        auto& z = states[(std::size_t) channel].z;
        return runBiquad (highPass, runBiquad (preFilter, x, z.data()), z.data() + 2);
    }

private:
    using Biquad = std::array<double, 5>; // b0, b1, b2, a1, a2

    // Transposed direct form II; z holds this stage's two memories.
    static double runBiquad (const Biquad& c, double x, double* z) noexcept
    {
        const double y = c[0] * x + z[0];
        z[0] = c[1] * x - c[3] * y + z[1];
        z[1] = c[2] * x - c[4] * y;
        return y;
    }

    Biquad preFilter {};
    Biquad highPass {};
    std::vector<State> states;
};

} // namespace vantrel
