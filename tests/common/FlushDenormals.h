#pragma once

#if defined(__SSE__)
 #include <pmmintrin.h>
 #include <xmmintrin.h>
#endif

namespace vantrel::test
{

/** Flush-to-zero and denormals-are-zero while in scope, as the plug-in sets
    them around every block; long silent runs of the engine alone would
    otherwise crawl through denormal filter tails. */
class ScopedFlushDenormals
{
public:
#if defined(__SSE__)
    ScopedFlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#endif
};

} // namespace vantrel::test
