#pragma once

/** Marks a hot loop to be compiled three times, for processors with AVX-512,
    with AVX2 and fused multiply-add, and for any x86-64, the version chosen
    once at load time. Loops over arrays then run as many lanes at a time as
    the processor has. Fused multiply-adds round once where separate ones
    round twice, so the versions agree to rounding, not to the bit.
    Elsewhere the marker is empty. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define VANTREL_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
 #define VANTREL_VECTOR_CLONES
#endif
