#include "dsp/GridPhase.h"

#include <gtest/gtest.h>

#include <set>

TEST (GridPhase, AnyRunOfInstancesSpreadsOverTheHop)
{
    // However many instances came before, 2^k made one after another put
    // one phase in each 2^k-th of the hop: a session's instances never
    // bunch, whichever of them it happened to make first.
    for (const std::uint32_t before : { 0u, 5u, 1000003u, 4294967290u })
        for (const int shares : { 2, 8, 32, 1024 })
        {
            std::set<int> taken;
            for (std::uint32_t n = 0; n < (std::uint32_t) shares; ++n)
            {
                const double phase = vantrel::gridPhaseAt (before + n);
                ASSERT_GE (phase, 0.0);
                ASSERT_LT (phase, 1.0);
                taken.insert ((int) (phase * shares));
            }
            EXPECT_EQ ((int) taken.size(), shares) << shares << " after " << before;
        }
}
