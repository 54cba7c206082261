#include "Curve.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
    // Ratio of a Gaussian's full width at half maximum to its standard
    // deviation, 2·sqrt(2·ln 2), to five significant digits.
    constexpr double fwhmPerSigma = 2.3548;

    // A value that is not a number has no place in the range; it takes the
    // neutral point's value instead of poisoning every evaluation.
    double clampOrNeutral (double value, double lo, double hi, double neutral) noexcept
    {
        return std::isnan (value) ? neutral : std::clamp (value, lo, hi);
    }
}

CurvePoint CurvePoint::clamped() const noexcept
{
    constexpr CurvePoint neutral;
    return { clampOrNeutral (freq, minFreq, maxFreq, neutral.freq),
             clampOrNeutral (amount, minAmount, maxAmount, neutral.amount),
             clampOrNeutral (width, minWidth, maxWidth, neutral.width) };
}

double Curve::valueAt (double freqHz) const noexcept
{
    if (count <= 0)
        return 1.0;

    double v = 1.0;

    for (int i = 0; i < count; ++i)
    {
        const auto& p = points[(size_t) i];
        const double sigma = p.width / fwhmPerSigma;
        const double x = std::log2 (freqHz / p.freq) / sigma;
        v += (p.amount - 1.0) * std::exp (-0.5 * x * x);
    }

    return v < 0.0 ? 0.0 : std::min (v, 2.0);
}

Curve Curve::clamped() const noexcept
{
    Curve result = *this;
    result.count = std::clamp (count, 0, maxPoints);

    for (int i = 0; i < result.count; ++i)
        result.points[(size_t) i] = points[(size_t) i].clamped();

    return result;
}

bool Curve::sameAs (const Curve& other) const noexcept
{
    if (count != other.count)
        return false;

    const int inUse = std::clamp (count, 0, maxPoints);
    return std::equal (points.begin(), points.begin() + inUse, other.points.begin());
}

} // namespace vantrel
