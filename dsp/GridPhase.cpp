/*
 * Turns a process-wide atomic count into phases, distinct until the count wraps.
 */
#include "GridPhase.h"

#include <atomic>

namespace vantrel
{

double nextGridPhase() noexcept
{
    static std::atomic<std::uint32_t> made { 0 };
    return gridPhaseAt (made.fetch_add (1, std::memory_order_relaxed));
}

} // namespace vantrel
