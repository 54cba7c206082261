#pragma once

#include <array>

namespace vantrel
{

/** Third-octave contrast: which bands of a spectrum sit below their
    neighbours, and by how many dB.

    From the smoothed power of every bin of one FFT (bins `binHz` wide), it
    sums 27 bands a third of an octave wide from 50 Hz, tilted up 3 dB per
    octave (`levelTilt`), and counts for each band how far it
    lies below the loudest of its four neighbours on each side (a neighbour
    counting 1.5 dB less for every band further away), past a 3 dB margin
    and up to 24 dB, among bands within 60 dB of the loudest. Bands above
    the rate's Nyquist frequency are left out. The excess is smoothed from
    frame to frame. */
class ContrastAnalysis
{
public:
    static constexpr int numBands = 27;

    /** The bands' bins, up to `lastBin`, for an FFT of bins `binHz` wide at `sampleRate`. */
    void prepare (double binHz, int lastBin, double sampleRate) noexcept;
    void reset() noexcept;

    /** One frame, from its smoothed power per bin. */
    void analyse (const double* smoothPower) noexcept;

    /** Each band's excess in dB: 0 where it is not below its neighbours. */
    [[nodiscard]] const std::array<double, numBands>& excess() const noexcept { return bandExcess; }

    /** Where a frequency falls among the bands: 0 at 50 Hz, 3 an octave
        higher, held within the bands. */
    [[nodiscard]] static double bandPositionAt (double freq) noexcept;

private:
    std::array<int, numBands> bandLo {}, bandHi {};
    std::array<double, numBands> bandTilt {}, bandExcess {};
    std::array<bool, numBands> bandValid {};
};

} // namespace vantrel
