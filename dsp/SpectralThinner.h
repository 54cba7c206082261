#pragma once

#include "Curve.h"
#include "ThinSettings.h"

namespace vantrel
{

/** The HQ thinner: three overlapping short-time spectra (large, medium and
    small FFT) split by a crossover, each judging per bin how much to take
    away. Its output is the component to remove, late by `latency` samples
    (4096·r, r = 1, 2 or 4 for rates up to 50 kHz, up to 100 kHz, above).

    For now this is the interface only: it reports the real latency, so the
    engine already delays and aligns the HQ path correctly, but it removes
    nothing (its output is silence). The spectral analysis replaces the body
    of `process` without changing the interface. */
class SpectralThinner
{
public:
    static constexpr int baseLatency = 4096;

    /** 4 above 100 kHz, 2 above 50 kHz, else 1: the frame sizes scale with
        the rate so that every resolution keeps its length in seconds. */
    [[nodiscard]] static int rateFactor (double sampleRate) noexcept;

    /** The latency the thinner has at a rate: 4096 · rateFactor. */
    [[nodiscard]] static int latencyFor (double sampleRate) noexcept;

    SpectralThinner() = default;

    void prepare (double sampleRate, int numChannels);
    void reset() noexcept;
    void setCurve (const Curve& newCurve) noexcept;

    /** Writes the component to remove for `numSamples` samples of every
        channel into `output`, which must not alias `input`. */
    void process (const double* const* input, double* const* output,
                  int numSamples, const ThinSettings& settings) noexcept;

    [[nodiscard]] int getLatency() const noexcept { return latency; }

private:
    double sampleRate = 48000.0;
    int numChannels = 2;
    int latency = 0;
    Curve curve;
};

} // namespace vantrel
