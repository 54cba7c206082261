/*
 * Replaces the program's global operator new and delete so that tests can count heap allocations.
 * Both forms of new go through allocate(), which adds to a shared total while a flag is set. An
 * AllocationCounter zeroes the total and raises the flag when built, and lowers it when destroyed.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // One pair for the whole program, so a second counter built while the first lives restarts the
    // total for both.
    std::atomic<bool> counting { false };
    std::atomic<long> allocations { 0 };

    void* allocate (std::size_t size)
    {
        if (counting.load (std::memory_order_relaxed))
            allocations.fetch_add (1, std::memory_order_relaxed);
        // malloc (0) may return null without having failed, but new must not, so an empty request
        // asks for 1 byte.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace vantrel::test
{

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

long AllocationCounter::count() const { return allocations.load(); }

} // namespace vantrel::test
