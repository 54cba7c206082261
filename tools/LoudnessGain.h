#pragma once

#include "Meter.h"
#include "RenderOptions.h"

#include <optional>
#include <string>

namespace vantrel::render
{

/** The one gain that brings a measured render to its target: the target
    loudness less the measured one, unless the true peak would then pass the
    ceiling; the gain then stops there. A gain only, no limiter, as a
    linear loudness normaliser works. */
struct LoudnessGain
{
    double gainDb = 0.0;
    std::optional<double> missedLu;   // how far below the target it stays; none where nothing can be measured
    bool heldByPeak = false;

    [[nodiscard]] static LoudnessGain toReach (const LoudnessTarget& target, const Measurement& rendered);

    /** "gain +3.2 dB to -16.0 LUFS", and what kept it from the target. */
    [[nodiscard]] std::string text (const LoudnessTarget& target) const;
};

} // namespace vantrel::render
