#pragma once

#include <memory>
#include <vector>

namespace vantrel
{

using WindowTable = std::shared_ptr<const std::vector<double>>;

/** The periodic Hann window of `size` samples, one table for the whole
    process: every instance of a session reads the same one, so a frame
    misses the cache only for its own samples. Found or made where an
    instance prepares (it takes a lock and may allocate); the table is never
    written once made, so any thread may read it. */
[[nodiscard]] WindowTable sharedHannWindow (int size);

} // namespace vantrel
