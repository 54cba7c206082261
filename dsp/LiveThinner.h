#pragma once

#include "Curve.h"
#include "ThinSettings.h"

#include <array>

namespace vantrel
{

/** The Live thinner: zero latency, bell filters in series on every channel
    (ten fixed bands from 60 Hz to 12 kHz, a body bell and eight bells that
    follow the harmonics of a tracked pitch). Its output is the component to
    remove, input minus filtered input, with no delay.

    The ten fixed bells cannot follow a drawn curve exactly, so the curve is
    applied smoothed: averaged around each band and interpolated back. That
    applied curve is real already and is what the display shows in Live.
    The filtering itself is not there yet: `process` removes nothing until
    the bells and the pitch tracker land, without changing the interface. */
class LiveThinner
{
public:
    static constexpr int numBands = 10;
    static constexpr int curveSamples = 96;
    static constexpr int appliedPoints = 256;

    LiveThinner();

    void prepare (double sampleRate, int numChannels);
    void setCurve (const Curve& newCurve) noexcept;
    void reset() noexcept;

    /** Writes the component to remove, sample by sample. */
    void process (const double* const* input, double* const* output,
                  int numSamples, const ThinSettings& settings) noexcept;

    /** Copies the 256 applied-curve values at 20·1000^(k/255) Hz. */
    void effectiveCurve (float* destination) const noexcept;

    /** The applied curve at any frequency, interpolated between its points. */
    [[nodiscard]] double effectiveAt (double freq) const noexcept;

private:
    double sampleRate = 48000.0;
    int numChannels = 2;
    Curve curve;
    std::array<double, numBands> bandFreq {};
    std::array<double, numBands> bandCurve {};
    std::array<float, appliedPoints> appliedCurve {};
};

} // namespace vantrel
