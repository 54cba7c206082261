#pragma once

/** Marks a hot loop to be compiled twice, for processors with AVX2 and for
    any x86-64, the version chosen once at load time. Loops over arrays then
    run four lanes at a time where the processor has them. AVX2 alone brings
    no fused multiply-add, so both versions give the same results to the bit.
    Elsewhere the marker is empty. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define VANTREL_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VANTREL_VECTOR_CLONES
#endif
