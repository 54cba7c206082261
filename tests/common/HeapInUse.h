#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <malloc.h>
#endif

namespace vantrel::test
{

/** Bytes the heap has handed out and not yet been given back: what grows
    when something leaks. */
inline double heapBytesInUse()
{
   #if JUCE_WINDOWS
    // Every heap of the process: the C library keeps one of its own.
    std::vector<HANDLE> heaps (GetProcessHeaps (0, nullptr) + 16u);
    heaps.resize (GetProcessHeaps ((DWORD) heaps.size(), heaps.data()));
    double total = 0;
    for (const auto heap : heaps)
    {
        HeapLock (heap);
        PROCESS_HEAP_ENTRY entry {};
        while (HeapWalk (heap, &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
                total += entry.cbData;
        HeapUnlock (heap);
    }
    return total;
   #else
    return (double) mallinfo2().uordblks;
   #endif
}

} // namespace vantrel::test
