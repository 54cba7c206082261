#pragma once

namespace vantrel
{

/** One bell of the thinning curve: a Gaussian in log frequency centred on
    `freq` (Hz), of height `amount` (a factor, 1 = neutral) and of full width
    `width` octaves at half height. */
struct CurvePoint
{
    static constexpr double minFreq = 20.0, maxFreq = 20000.0;
    static constexpr double minAmount = 0.0, maxAmount = 2.0;
    static constexpr double minWidth = 0.3, maxWidth = 4.0;

    double freq = 1000.0;
    double amount = 1.0;
    double width = 1.0;

    /** The same point with every value inside its valid range. */
    [[nodiscard]] CurvePoint clamped() const noexcept;

    friend bool operator== (const CurvePoint&, const CurvePoint&) = default;
};

} // namespace vantrel
