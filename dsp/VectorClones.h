#pragma once

/** Marks a hot loop to be compiled three times, for processors with AVX-512,
    with AVX2 and fused multiply-add, and for any x86-64, the version chosen
    once at load time. Loops over arrays then run as many lanes at a time as
    the processor has. Fused multiply-adds round once where separate ones
    round twice, so the versions agree to rounding, not to the bit.
    Elsewhere the marker is empty.

    Code outside the marked loops calls one through VANTREL_BEST (kernel,
    arguments...): on Linux the loader has already chosen the version (GCC's
    target clones), on Windows, which has no such loader support, a pointer
    chosen when the program or plug-in loads (vantrel::VectorVersions); the
    marked loops call each other directly. Built with VANTREL_WITHOUT_AVX512
    (the CMake option of that name), the AVX-512 versions are left out: a
    processor that has AVX-512 then runs what one without it runs, so those
    versions can be measured anywhere.

    The thread sanitiser instruments the functions that choose a version,
    and the loader runs them while it relocates, before the sanitiser's
    runtime is ready: its builds take the plain version only. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__)
 #if VANTREL_WITHOUT_AVX512
  #define VANTREL_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
 #else
  #define VANTREL_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
 #endif
 #define VANTREL_BEST(kernel, ...) kernel (__VA_ARGS__)
 #define VANTREL_BEST_WIDTH(kernel, avx512Kernel, ...) kernel (__VA_ARGS__)

/** Where one source cannot serve every instruction set (eight-double vectors
    are fast with AVX-512 and slow without), a function is written once per
    set under the same name, marked with these, inside
    `#if VANTREL_WIDTH_VERSIONS`; the "any" version stands alone elsewhere,
    where it is marked VANTREL_VECTOR_CLONES instead. The version is chosen
    at load time, where the function is called. Where versions are chosen
    by VectorVersions (VANTREL_VECTOR_DISPATCH), the AVX-512 one is a marked
    loop of its own, called with the others through VANTREL_BEST_WIDTH. */
 #define VANTREL_WIDTH_VERSIONS 1
 #if VANTREL_WITHOUT_AVX512
  // A template nobody instantiates: the AVX-512 version is left out and
  // calls go to the others.
  #define VANTREL_FOR_AVX512 template <int = 0> __attribute__ ((target ("arch=x86-64-v4")))
 #else
  #define VANTREL_FOR_AVX512 __attribute__ ((target ("arch=x86-64-v4")))
 #endif
 #define VANTREL_FOR_AVX2 __attribute__ ((target ("arch=x86-64-v3")))
 #define VANTREL_FOR_ANY __attribute__ ((target ("default")))
#elif defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(_WIN32)
 // The marked loop is inlined into one function per instruction set, each
 // compiled for its set, and VANTREL_BEST calls the one chosen at load.
 #define VANTREL_VECTOR_CLONES __attribute__ ((always_inline)) inline
 #define VANTREL_BEST(kernel, ...) ::vantrel::VectorVersions<&kernel>::best (__VA_ARGS__)
 #define VANTREL_BEST_WIDTH(kernel, avx512Kernel, ...) ::vantrel::VectorVersions<&kernel, &avx512Kernel>::best (__VA_ARGS__)
 #define VANTREL_VECTOR_DISPATCH 1
 #define VANTREL_WIDTH_VERSIONS 0
#else
 #define VANTREL_VECTOR_CLONES
 #define VANTREL_BEST(kernel, ...) kernel (__VA_ARGS__)
 #define VANTREL_BEST_WIDTH(kernel, avx512Kernel, ...) kernel (__VA_ARGS__)
 #define VANTREL_WIDTH_VERSIONS 0
#endif

namespace vantrel
{

/** Vectors of four doubles (one AVX2 register) and of eight (one AVX-512
    register), for the width versions. */
template <int Width> struct VectorOf;
template <> struct VectorOf<4> { using Type = double __attribute__ ((vector_size (4 * sizeof (double)))); };
template <> struct VectorOf<8> { using Type = double __attribute__ ((vector_size (8 * sizeof (double)))); };

#if VANTREL_VECTOR_DISPATCH
/** The instruction sets a version can be chosen for, the best first. */
enum class VectorSet { avx512, avx2, any };

/** The best set this processor and its operating system run (the
    processor's flags and the registers the system saves). */
inline VectorSet bestVectorSet() noexcept
{
    __builtin_cpu_init();
   #if ! VANTREL_WITHOUT_AVX512
    if (__builtin_cpu_supports ("x86-64-v4"))
        return VectorSet::avx512;
   #endif
    return __builtin_cpu_supports ("x86-64-v3") ? VectorSet::avx2 : VectorSet::any;
}

template <auto kernel, auto avx512Kernel = kernel> struct VectorVersions;

/** One version of a marked loop per instruction set, the loop inlined into
    each, and `best`, the one for this processor, chosen as the code loads,
    before any audio thread can call it. A loop written for AVX-512's width
    apart (`avx512Kernel`) is the AVX-512 version. */
template <typename Result, typename... Args, Result (*kernel) (Args...) noexcept, Result (*avx512Kernel) (Args...) noexcept>
struct VectorVersions<kernel, avx512Kernel>
{
    __attribute__ ((target ("arch=x86-64-v4"))) static Result avx512 (Args... args) noexcept { return avx512Kernel (args...); }
    __attribute__ ((target ("arch=x86-64-v3"))) static Result avx2 (Args... args) noexcept { return kernel (args...); }
    static Result any (Args... args) noexcept { return kernel (args...); }

    static inline Result (*const best) (Args...) noexcept = [] () noexcept -> Result (*) (Args...) noexcept
    {
        switch (bestVectorSet())
        {
            case VectorSet::avx512: return avx512;
            case VectorSet::avx2: return avx2;
            case VectorSet::any: break;
        }
        return any;
    }();
};
#endif

} // namespace vantrel
