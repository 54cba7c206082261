#pragma once

namespace vantrel
{

/** What the engine asks of the active thinner for one chunk, filled afresh
    from the smoothed parameters and never kept beyond the call.
    A `strength` of exactly 0 means "remove nothing": the thinners then let
    their state decay and go idle. */
struct ThinSettings
{
    double strength = 0.0;   // 0..1, how strongly to thin: Amount after perceptual shaping (a^0.7)
    double harmonics = 1.0;  // 0..1, weight of the Harmonics side of Shape
    double body = 1.0;       // 0..1, weight of the Body side of Shape
    bool character = false;  // false = Clean, true = Character

    /** Settings from smoothed Amount and Shape, both as fractions 0..1. */
    [[nodiscard]] static ThinSettings fromSmoothed (double amountFraction,
                                                    double shapeFraction,
                                                    bool character) noexcept;
};

} // namespace vantrel
