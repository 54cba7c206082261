#pragma once

namespace vantrel::test
{

/** Counts the heap allocations made on any thread while in scope. The
    executable that uses it replaces the global allocation functions. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    [[nodiscard]] long count() const;
};

} // namespace vantrel::test
