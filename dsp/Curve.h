#pragma once

#include "CurvePoint.h"

#include <array>
#include <cstdint>

namespace vantrel
{

/** The thinning curve: up to six bells whose sum scales Amount per frequency
    between 0 (untouched) and 2 (twice as much). A plain value, copied whole
    wherever it goes. With no points in use it is 1 everywhere. */
struct Curve
{
    static constexpr int maxPoints = 6;

    std::array<CurvePoint, maxPoints> points {};
    std::int32_t count = 0;

    /** The curve's value at `freqHz` (> 0), in 0..2: 1 plus the sum of every
        point's bell, clamped. Every user of the curve evaluates it here.
        Expects a curve inside its ranges (see `clamped`). */
    [[nodiscard]] double valueAt (double freqHz) const noexcept;

    /** The count clamped to 0..maxPoints and every point in use clamped to its ranges;
        slots beyond the count are kept as they are. */
    [[nodiscard]] Curve clamped() const noexcept;

    /** True when the counts match and every point in use matches exactly;
        unused slots do not matter, since they never change the value. */
    [[nodiscard]] bool sameAs (const Curve& other) const noexcept;
};

} // namespace vantrel
