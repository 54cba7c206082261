/*
 * Looks up Hann tables by size under one lock, computing a table only when none is alive.
 */
#include "SharedWindows.h"

#include "SignalMath.h"

#include <map>
#include <mutex>

namespace vantrel
{

WindowTable sharedHannWindow (int size)
{
    static std::mutex lock;
    // Weak entries let a table be freed with its last holder; the expired key stays for reuse.
    static std::map<int, std::weak_ptr<const std::vector<double>>> made;

    const std::scoped_lock held (lock);
    if (auto table = made[size].lock())
        return table;

    auto table = std::make_shared<std::vector<double>> ((size_t) size);
    for (size_t i = 0; i < table->size(); ++i)
        (*table)[i] = hannWindow (i, size);
    made[size] = table;
    return table;
}

} // namespace vantrel
