#pragma once

/** Marks a hot loop to be compiled three times, for processors with AVX-512,
    with AVX2 and fused multiply-add, and for any x86-64, the version chosen
    once at load time. Loops over arrays then run as many lanes at a time as
    the processor has. Fused multiply-adds round once where separate ones
    round twice, so the versions agree to rounding, not to the bit.
    Elsewhere the marker is empty.

    Built with VANTREL_WITHOUT_AVX512 (the CMake option of that name), the
    AVX-512 versions are left out: a processor that has AVX-512 then runs what
    one without it runs, so those versions can be measured anywhere.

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

/** Where one source cannot serve every instruction set (eight-double vectors
    are fast with AVX-512 and slow without), a function is written once per
    set under the same name, marked with these, inside
    `#if VANTREL_WIDTH_VERSIONS`; the "any" version stands alone elsewhere.
    The version is chosen at load time, where the function is called. */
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
#else
 #define VANTREL_VECTOR_CLONES
 #define VANTREL_WIDTH_VERSIONS 0
#endif

namespace vantrel
{

/** Vectors of four doubles (one AVX2 register) and of eight (one AVX-512
    register), for the width versions. */
template <int Width> struct VectorOf;
template <> struct VectorOf<4> { using Type = double __attribute__ ((vector_size (4 * sizeof (double)))); };
template <> struct VectorOf<8> { using Type = double __attribute__ ((vector_size (8 * sizeof (double)))); };

} // namespace vantrel
