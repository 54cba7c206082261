#pragma once

#include <array>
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

    /** One weighted sample of channel `channel`. */
    double process (double x, int channel) noexcept;

private:
    using Biquad = std::array<double, 5>; // b0, b1, b2, a1, a2

    Biquad preFilter {};
    Biquad highPass {};
    std::vector<State> states;
};

} // namespace vantrel
