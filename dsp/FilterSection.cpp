#include "FilterSection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantrel
{

void BellCoef::setFrequency (double freq, double rate) noexcept
{
    g = std::tan (std::numbers::pi * std::min (freq, 0.49 * rate) / rate);
}

void BellCoef::setGain (double gainDb) noexcept
{
    // 10^(gainDb/40), through exp, which costs half of pow.
    constexpr double ln10Over40 = std::numbers::ln10 / 40.0;
    const double A = std::exp (gainDb * ln10Over40);
    const double k = 1.0 / (Q * A);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    m = gainDb == 0.0 ? 0.0 : k * (A * A - 1.0);
}

} // namespace vantrel
