#pragma once

#include "VectorClones.h"

#include <cmath>

#if VANTREL_VECTOR_DISPATCH
 #include "PortableMath.h"
#endif

/** The exponential, logarithm and power of one value that the control
    steps take a few times in every chunk (smoothing coefficients, gains in
    dB, the pitch's logarithm). Windows' C library computes them on the x87
    unit, several times slower than glibc; there they are ours
    (PortableMath.h, within a few ulps), elsewhere the C library's. */
namespace vantrel::scalar
{

#if VANTREL_VECTOR_DISPATCH
[[nodiscard]] inline double exp (double x) noexcept { return portable::exp (x); }
[[nodiscard]] inline double log (double x) noexcept { return portable::log (x); }
/** x^y for x > 0, as e^(y·ln x). */
[[nodiscard]] inline double pow (double x, double y) noexcept { return portable::exp (y * portable::log (x)); }
#else
[[nodiscard]] inline double exp (double x) noexcept { return std::exp (x); }
[[nodiscard]] inline double log (double x) noexcept { return std::log (x); }
/** x^y for x > 0. */
[[nodiscard]] inline double pow (double x, double y) noexcept { return std::pow (x, y); }
#endif

} // namespace vantrel::scalar
