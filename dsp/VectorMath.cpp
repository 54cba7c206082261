#include "VectorMath.h"
#include "VectorClones.h"

#if VANTREL_VECTOR_DISPATCH
#include "PortableMath.h"
#endif

#include <cmath>

#if VANTREL_WIDTH_VERSIONS
 #include <algorithm>
 #include <cstring>
 #include <immintrin.h>

// SLEEF's header declares its AVX2 and AVX-512 functions only when the whole
// translation unit is compiled for them; here only the versions below are,
// so the six functions used are declared as its library exports them.
extern "C"
{
    // C linkage carries no parameter types, so a wrong signature here would still link. In SLEEF's
    // names d4 and d8 give the doubles per call, and u10 stands for an error bound of 1.0 ulp.
    __m256d Sleef_logd4_u10avx2 (__m256d);
    __m256d Sleef_expd4_u10avx2 (__m256d);
    __m256d Sleef_tand4_u10avx2 (__m256d);
    __m512d Sleef_logd8_u10avx512f (__m512d);
    __m512d Sleef_expd8_u10avx512f (__m512d);
    __m512d Sleef_tand8_u10avx512f (__m512d);
}
#endif

namespace vantrel::vectorMath
{

namespace
{
    // The function is a template argument, not a run-time pointer, so the compiler can inline the
    // calls. A count of zero or less does nothing.
    template <double (*scalar) (double)>
    void eachScalar (const double* in, double* out, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = scalar (in[i]);
    }

    // Not called where the functions of our own stand in.
    [[maybe_unused]] double scalarLog (double x) { return std::log (x); }
    [[maybe_unused]] double scalarExp (double x) { return std::exp (x); }
    [[maybe_unused]] double scalarTan (double x) { return std::tan (x); }
}

// One version per instruction set, chosen when the library loads (the
// chooser is made where a version is called, so the public functions below
// call them). Whole vectors run straight from the arrays, the last, partial
// one through a padded copy (padded with 1, which every function takes).
#if VANTREL_WIDTH_VERSIONS
 #define VANTREL_VECTOR_VERSION(name, isa, Vector, width, function)                              \
    isa void name##Versions (const double* in, double* out, int count) noexcept                 \
    {                                                                                           \
        Vector v;                                                                               \
        int i = 0;                                                                              \
        for (; i + width <= count; i += width)                                                  \
        {                                                                                       \
            std::memcpy (&v, in + i, sizeof (v));                                               \
            v = function (v);                                                                   \
            std::memcpy (out + i, &v, sizeof (v));                                              \
        }                                                                                       \
        if (i < count)                                                                          \
        {                                                                                       \
            double padded[width];                                                               \
            std::fill (padded + (count - i), padded + width, 1.0);                              \
            std::copy (in + i, in + count, padded);                                             \
            std::memcpy (&v, padded, sizeof (v));                                               \
            v = function (v);                                                                   \
            std::memcpy (padded, &v, sizeof (v));                                               \
            std::copy (padded, padded + (count - i), out + i);                                  \
        }                                                                                       \
    }
 #define VANTREL_MATH_VERSIONS(name, scalar, sleef4, sleef8)                                           \
    VANTREL_FOR_ANY void name##Versions (const double* in, double* out, int count) noexcept       \
    {                                                                                              \
        eachScalar<scalar> (in, out, count);                                                       \
    }                                                                                              \
    VANTREL_VECTOR_VERSION (name, VANTREL_FOR_AVX2, __m256d, 4, sleef4)                            \
    VANTREL_VECTOR_VERSION (name, VANTREL_FOR_AVX512, __m512d, 8, sleef8)                          \
    void name (const double* in, double* out, int count) noexcept                                  \
    {                                                                                              \
        name##Versions (in, out, count);                                                           \
    }
#elif VANTREL_VECTOR_DISPATCH
// Without SLEEF (Windows), functions of our own, written without branches
// or calls so that each instruction-set version runs them as vectors.
#define VANTREL_MATH_VERSIONS(name, scalar, sleef4, sleef8)                                     \
    VANTREL_VECTOR_CLONES void name##Vector (const double* in, double* out, int count) noexcept \
    {                                                                                           \
        for (int i = 0; i < count; ++i)                                                         \
            out[i] = portable::name (in[i]);                                                    \
    }                                                                                           \
    void name (const double* in, double* out, int count) noexcept                               \
    {                                                                                           \
        VANTREL_BEST (name##Vector, in, out, count);                                            \
    }
#else
 // The SLEEF names are dropped during expansion and never reach the compiler, so the same three
 // lines below serve both kinds of build.
 #define VANTREL_MATH_VERSIONS(name, scalar, sleef4, sleef8)                \
    void name (const double* in, double* out, int count) noexcept         \
    {                                                                      \
        eachScalar<scalar> (in, out, count);                               \
    }
#endif

VANTREL_MATH_VERSIONS (log, scalarLog, Sleef_logd4_u10avx2, Sleef_logd8_u10avx512f)
VANTREL_MATH_VERSIONS (exp, scalarExp, Sleef_expd4_u10avx2, Sleef_expd8_u10avx512f)
VANTREL_MATH_VERSIONS (tan, scalarTan, Sleef_tand4_u10avx2, Sleef_tand8_u10avx512f)

} // namespace vantrel::vectorMath
