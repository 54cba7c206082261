#pragma once

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace vantrel::test
{

/** The seed for random test input: fixed so runs repeat, printed so a
    failure can be replayed, and overridable with VANTREL_TEST_SEED. */
inline std::uint32_t seed()
{
    static const std::uint32_t value = []
    {
        const char* fromEnvironment = std::getenv ("VANTREL_TEST_SEED");
        const auto chosen = fromEnvironment != nullptr ? (std::uint32_t) std::strtoul (fromEnvironment, nullptr, 10)
                                                       : 20261216u;
        std::cout << "random input seed: " << chosen << " (set VANTREL_TEST_SEED to change)\n";
        return chosen;
    }();
    return value;
}

} // namespace vantrel::test
