#pragma once

#include <cstdint>
#include <vector>

namespace vantrel
{

/** Real FFT of a power-of-two size N (at least 4), in double precision.

    N real samples become bins 0..N/2 through one complex transform of size
    N/2: even samples in the real parts, odd samples in the imaginary parts,
    an iterative radix-2 decimation-in-time pass, then a split step that
    separates the two interleaved spectra. Every table is built by the
    constructor, so `forward` and `inverse` allocate nothing and call no
    trigonometric function: safe on the audio thread. Not for concurrent use:
    both directions share one work buffer. */
class RealFft
{
public:
    explicit RealFft (int size);

    /** X[k] = Σ x[n]·e^(−2πi·k·n/N) for k = 0..N/2, unnormalised.
        `re` and `im` hold N/2 + 1 values; `input` is left untouched. */
    void forward (const double* input, double* re, double* im) noexcept;

    /** N real samples from bins 0..N/2, scaled so inverse(forward(x)) == x.
        The imaginary parts of bins 0 and N/2 are read and folded in.
        `output` serves as scratch on the way, so it must not overlap the bins. */
    void inverse (const double* re, const double* im, double* output) noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    /** The complex transform of size N/2 into the work buffer, from natural
        order: entry j is (fromRe[stride·j], fromIm[stride·j]); `sign` −1 is
        forward, +1 inverse; unscaled. Reordering goes with the first two
        stages. */
    void transformFrom (const double* fromRe, const double* fromIm, int stride, double sign) noexcept;

    /** The stages from span 4 on, after the first two (N/2 at least 4). */
    void laterStages (double sign) noexcept;

    std::int32_t size;
    std::int32_t half;
    std::vector<std::int32_t> bitReverse;
    std::vector<double> stageCos, stageSin;
    std::vector<double> splitCos, splitSin;
    std::vector<double> workRe, workIm;
};

} // namespace vantrel
