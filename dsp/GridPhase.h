#pragma once

#include <cstdint>

namespace vantrel
{

/** The phase of the instance made after `made` others: the count's bits in
    reverse order, as a binary fraction. The sequence runs 0, 1/2, 1/4, 3/4,
    1/8, 5/8, 3/8, 7/8, 1/16, ..., each phase splitting the widest gap the
    ones before it left; reversing a phase's bits again gives its count. */
[[nodiscard]] constexpr double gridPhaseAt (std::uint32_t made) noexcept
{
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit, made >>= 1)
        reversed = (reversed << 1) | (made & 1u);
    return reversed / 4294967296.0;
}

/** Where a new instance's HQ frame grid starts, as a share of the large
    frame's hop, 0 to below 1: the next phase of a sequence the process
    shares (`gridPhaseAt`). However many instances a session makes, their
    large frames then fall due spread evenly over the hop instead of in the
    same block. Safe from any thread. */
[[nodiscard]] double nextGridPhase() noexcept;

} // namespace vantrel
