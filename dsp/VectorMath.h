#pragma once

namespace vantrel::vectorMath
{

/** Natural logarithm, exponential and tangent of `count` values at once,
    `out[i] = f (in[i])`, within an ulp or so of the standard library's. The
    control steps need a handful of each every few samples: run as vectors
    (SLEEF's, where the processor has AVX2 or AVX-512), they cost a fraction
    of one call after another. `out` may be `in`. */
void log (const double* in, double* out, int count) noexcept;
void exp (const double* in, double* out, int count) noexcept;
void tan (const double* in, double* out, int count) noexcept;

} // namespace vantrel::vectorMath
