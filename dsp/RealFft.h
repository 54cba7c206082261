#pragma once

#include <memory>

namespace vantrel
{

/** Real FFT of a power-of-two size N (at least 4), in double precision,
    through FFTW.

    Plans are made by the constructor (with the planner held by one process-
    wide lock, since it is not thread-safe) for buffers the instance owns, so
    `forward` and `inverse` only copy into and out of those buffers and run
    the plans: they allocate nothing and take no lock, safe on the audio
    thread. Not for concurrent use: both directions share the buffers. */
class RealFft
{
public:
    explicit RealFft (int size);
    ~RealFft();
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** X[k] = Σ x[n]·e^(−2πi·k·n/N) for k = 0..N/2, unnormalised.
        `re` and `im` hold N/2 + 1 values; `input` is left untouched. */
    void forward (const double* input, double* re, double* im) noexcept;

    /** N real samples from bins 0..N/2, scaled so inverse(forward(x)) == x.
        The imaginary parts of bins 0 and N/2, zero in a real signal's
        spectrum, are read and folded in as a half-size complex transform
        would, rather than assumed zero. The bins are left untouched. */
    void inverse (const double* re, const double* im, double* output) noexcept;

    /** Where `forwardInput` reads its N samples: a caller that builds its
        frame here saves `forward` the copy. */
    [[nodiscard]] double* getInput() noexcept;

    /** `forward` of what was written into `getInput()`, which stays as it is. */
    void forwardInput (double* re, double* im) noexcept;

    /** `inverse` of a spectrum that is zero outside bins first..last: only
        those are read. */
    void inverseBand (const double* re, const double* im, int first, int last, double* output) noexcept;

    [[nodiscard]] int getSize() const noexcept { return size; }

private:
    struct Buffers;

    int size;
    int half;
    std::unique_ptr<Buffers> buffers;
};

} // namespace vantrel
