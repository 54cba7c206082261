#include "ThinSettings.h"
#include "ScalarMath.h"

#include <algorithm>
#include <cmath>

namespace vantrel
{

namespace
{
    // Amount is shaped so that equal knob steps sound like equal steps.
    constexpr double amountExponent = 0.7;
}

ThinSettings ThinSettings::fromSmoothed (double amountFraction, double shapeFraction, bool character) noexcept
{
    ThinSettings s;
    s.strength = amountFraction > 0.0 ? scalar::pow (amountFraction, amountExponent) : 0.0;
    s.harmonics = std::min (2.0 * (1.0 - shapeFraction), 1.0);
    s.body = std::min (2.0 * shapeFraction, 1.0);
    s.character = character;
    return s;
}

} // namespace vantrel
