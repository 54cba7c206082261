#pragma once

#include "FilterSection.h"

#include <array>
#include <vector>

namespace vantrel
{

/** Fundamental of the mono mix, for the Live thinner's harmonic bells: a
    fourth-order low-pass, decimation to about 11 kHz, and every 128
    decimated samples a cumulative-mean-normalised difference search
    (periods for 45 Hz to 1 kHz) over a 512-sample window, refined by a
    parabola. Reports a frequency and an aperiodicity (0 perfectly
    periodic, 1 silent). */
class PitchTracker
{
public:
    static constexpr int windowSize = 512;
    static constexpr int hopSize = 128;

    void prepare (double sampleRate);
    void reset() noexcept;

    /** Feeds one input-rate sample; true when it completed a new estimate. */
    bool push (double sample) noexcept;

    [[nodiscard]] double getFrequency() const noexcept { return frequency; }
    [[nodiscard]] double getAperiodicity() const noexcept { return aperiodicity; }
    [[nodiscard]] int getDecimation() const noexcept { return decimation; }

private:
    void estimate() noexcept;

    double frequency = 0.0;
    double aperiodicity = 1.0;
    double decimatedRate = 12000.0;
    int decimation = 4;
    int decimationCounter = 0;
    int minLag = 2, maxLag = 2;
    int hopCounter = 0;
    FilterSection lowpass1, lowpass2;
    std::array<double, 4> lowpassState {};
    std::vector<double> buffer, difference;
};

} // namespace vantrel
