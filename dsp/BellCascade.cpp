#include "BellCascade.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace vantrel
{

namespace
{
    constexpr int numBells = liveBells::numBells;

    // All lanes of a cascade in one vector: four doubles for mono, eight for
    // stereo (one AVX-512 register, or two AVX2 ones).
    template <int NumLanes> struct LaneVectorOf;
    template <> struct LaneVectorOf<4> { using Type = double __attribute__ ((vector_size (4 * sizeof (double)))); };
    template <> struct LaneVectorOf<8> { using Type = double __attribute__ ((vector_size (8 * sizeof (double)))); };

    template <int Channels>
    struct Layout
    {
        using Cascade = BellCascade<Channels>;
        using Vector = typename LaneVectorOf<Cascade::numLanes>::Type;
        static constexpr int numGroups = Cascade::numGroups;
        static constexpr int groupSize = Cascade::groupSize;
        static constexpr int lastGroup = numGroups - 1;

        // Where a bell sits: its place in its group, and the lane of its
        // group and channel.
        static constexpr size_t placeOf (int bell) noexcept { return (size_t) (bell % groupSize); }
        static constexpr size_t laneOf (int bell, int channel) noexcept
        {
            return (size_t) (Channels * (bell / groupSize) + channel);
        }

        // The group of each lane, for telling which lanes hold a sample in
        // the steps where a chunk enters and leaves the cascade.
        static inline const auto laneGroups = []
        {
            typename Cascade::LaneValues groups {};
            for (size_t lane = 0; lane < groups.size(); ++lane)
                groups[lane] = (double) (lane / Channels);
            return groups;
        }();
    };

    // Vectors pass by reference and come back through memory: their calling
    // convention would otherwise depend on the instruction set.
    template <typename Vector, typename Values>
    [[gnu::always_inline]] inline void load (Vector& v, const Values& values) noexcept
    {
        static_assert (sizeof (v) == sizeof (values));
        std::memcpy (&v, values.data(), sizeof (v));
    }

    template <typename Values, typename Vector>
    [[gnu::always_inline]] inline void store (Values& values, const Vector& v) noexcept
    {
        std::memcpy (values.data(), &v, sizeof (v));
    }

    BellCascadeCoefficients coefficientsOf (const BellCoef& bell) noexcept
    {
        return { bell.a1, bell.a2, bell.a3, bell.m };
    }

    template <int Channels>
    void setBell (typename BellCascade<Channels>::Lanes& lanes, int bell,
                  const BellCascadeCoefficients& coef) noexcept
    {
        using L = Layout<Channels>;
        const auto place = L::placeOf (bell);
        for (int channel = 0; channel < Channels; ++channel)
        {
            const auto lane = L::laneOf (bell, channel);
            lanes.a1[place][lane] = coef.a1;
            lanes.a2[place][lane] = coef.a2;
            lanes.a3[place][lane] = coef.a3;
            lanes.m[place][lane] = coef.m;
        }
    }

    // Each group takes what the group before it gave in the last step, the
    // first group the new sample: every lane moves up by one group.
    template <int Channels, typename Vector>
    [[gnu::always_inline]] inline void shiftGroups (const Vector& y, const Vector& sample, Vector& x) noexcept
    {
        if constexpr (Channels == 1)
            x = __builtin_shufflevector (sample, y, 0, 4, 5, 6);
        else
            x = __builtin_shufflevector (sample, y, 0, 1, 8, 9, 10, 11, 12, 13);
    }

    // One step of every group: `x` holds the groups' inputs and gets their
    // outputs; the states stay in registers from step to step. In `Partial`
    // steps only the lanes in `active` hold a sample and keep their states.
    //
    // Each bell is the section's step, rearranged so the sample passes
    // through a single multiply-add per bell: the band output is
    // p + a2·x with p = a1·s0 − a2·s1 known before x is, so
    // x + m·band = (1 + m·a2)·x + m·p. A sample's way through the cascade
    // sets the pace; the states have a step's time to catch up.
    template <int Channels, bool Partial, typename Vector, typename Mask>
    [[gnu::always_inline]] inline void stepGroups (const typename BellCascade<Channels>::Lanes& lanes, Vector& x,
                                                   Vector (&s0)[Layout<Channels>::groupSize],
                                                   Vector (&s1)[Layout<Channels>::groupSize], const Mask& active) noexcept
    {
        for (size_t place = 0; place < (size_t) Layout<Channels>::groupSize; ++place)
        {
            Vector a1, a2, a3, m;
            load (a1, lanes.a1[place]);
            load (a2, lanes.a2[place]);
            load (a3, lanes.a3[place]);
            load (m, lanes.m[place]);

            const Vector p = a1 * s0[place] - a2 * s1[place];
            const Vector band = p + a2 * x;
            const Vector low = s1[place] + a2 * s0[place] + a3 * (x - s1[place]);
            const Vector passed = m * p;
            x = (1.0 + m * a2) * x + passed;

            Vector next0 = 2.0 * band - s0[place], next1 = 2.0 * low - s1[place];
            if constexpr (Partial)
            {
                next0 = active ? next0 : s0[place];
                next1 = active ? next1 : s1[place];
            }
            s0[place] = next0;
            s1[place] = next1;
        }
    }

    // Always inlined: the cloned entry points below must run it with their
    // own instruction set.
    template <int Channels>
    [[gnu::always_inline]] inline void runSkewed (typename BellCascade<Channels>::Lanes& lanes, const typename BellCascade<Channels>::Change* changes,
                           int numChanges, const double* const* input, double* const* removed, int numSamples) noexcept
    {
        using L = Layout<Channels>;
        using Vector = typename L::Vector;
        constexpr int groupSize = L::groupSize;

        Vector s0[groupSize], s1[groupSize];
        for (size_t place = 0; place < (size_t) groupSize; ++place)
        {
            load (s0[place], lanes.s0[place]);
            load (s1[place], lanes.s1[place]);
        }

        Vector groups, y {};
        load (groups, L::laneGroups);

        for (int t = 0; t < numSamples + L::lastGroup; ++t)
        {
            // Group g reaches the sample a change applies from g steps later.
            for (int c = 0; c < numChanges; ++c)
                if (const int group = t - changes[c].position; group >= 0 && group < L::numGroups)
                    for (int bell = group * groupSize; bell < std::min ((group + 1) * groupSize, numBells); ++bell)
                        setBell<Channels> (lanes, bell, changes[c].bells[(size_t) bell]);

            Vector sample {};
            if (t < numSamples)
                for (int c = 0; c < Channels; ++c)
                    sample[c] = input[c][t];

            Vector x;
            shiftGroups<Channels> (y, sample, x);
            if (t >= L::lastGroup && t < numSamples)
                stepGroups<Channels, false> (lanes, x, s0, s1, 0);
            else
                stepGroups<Channels, true> (lanes, x, s0, s1,
                                            (groups >= (double) (t - numSamples + 1)) & (groups <= (double) t));
            y = x;

            // The last group has finished sample t − 3.
            if (const int done = t - L::lastGroup; done >= 0)
                for (int c = 0; c < Channels; ++c)
                    removed[c][done] = input[c][done] - y[Channels * L::lastGroup + c];
        }

        for (size_t place = 0; place < (size_t) groupSize; ++place)
        {
            store (lanes.s0[place], s0[place]);
            store (lanes.s1[place], s1[place]);
        }
    }

    VANTREL_VECTOR_CLONES
    void runMono (BellCascade<1>::Lanes& lanes, const BellCascade<1>::Change* changes, int numChanges,
                  const double* const* input, double* const* removed, int numSamples) noexcept
    {
        runSkewed<1> (lanes, changes, numChanges, input, removed, numSamples);
    }

    VANTREL_VECTOR_CLONES
    void runStereo (BellCascade<2>::Lanes& lanes, const BellCascade<2>::Change* changes, int numChanges,
                    const double* const* input, double* const* removed, int numSamples) noexcept
    {
        runSkewed<2> (lanes, changes, numChanges, input, removed, numSamples);
    }
}

template <int Channels>
void BellCascade<Channels>::load (const liveBells::ChannelState* states, const Bells& bells) noexcept
{
    using L = Layout<Channels>;
    for (int b = 0; b < numBells; ++b)
    {
        setBell<Channels> (lanes, b, coefficientsOf (*bells[(size_t) b]));
        for (int c = 0; c < Channels; ++c)
        {
            lanes.s0[L::placeOf (b)][L::laneOf (b, c)] = states[c].s[(size_t) (2 * b)];
            lanes.s1[L::placeOf (b)][L::laneOf (b, c)] = states[c].s[(size_t) (2 * b + 1)];
        }
    }
}

template <int Channels>
void BellCascade<Channels>::changeAt (int position, const Bells& bells) noexcept
{
    auto& change = changes[(size_t) numChanges++];
    change.position = position;
    for (size_t b = 0; b < bells.size(); ++b)
        change.bells[b] = coefficientsOf (*bells[b]);
}

template <int Channels>
void BellCascade<Channels>::run (const double* const* input, double* const* removed, int numSamples) noexcept
{
    if constexpr (Channels == 1)
        runMono (lanes, changes.data(), numChanges, input, removed, numSamples);
    else
        runStereo (lanes, changes.data(), numChanges, input, removed, numSamples);
    numChanges = 0;
}

template class BellCascade<1>;
template class BellCascade<2>;

} // namespace vantrel
