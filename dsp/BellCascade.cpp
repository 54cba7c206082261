#include "BellCascade.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace vantrel
{

namespace
{
    using Quad = double __attribute__ ((vector_size (32)));
    using QuadMask = long long __attribute__ ((vector_size (32)));

    constexpr int numBells = liveBells::numBells;

    template <int Channels>
    struct Layout
    {
        using Cascade = BellCascade<Channels>;
        static constexpr int numGroups = Cascade::numGroups;
        static constexpr int groupSize = Cascade::groupSize;
        static constexpr int lastGroup = numGroups - 1;
        static constexpr int numVectors = Cascade::numLanes / 4;

        static_assert (Cascade::numLanes % 4 == 0, "whole vectors");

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
    template <typename Values>
    void load (Quad& q, const Values& values, int v) noexcept
    {
        std::memcpy (&q, values.data() + 4 * v, sizeof (q));
    }

    template <typename Values>
    void store (Values& values, int v, const Quad& q) noexcept
    {
        std::memcpy (values.data() + 4 * v, &q, sizeof (q));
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
    template <int Channels>
    [[gnu::always_inline]] inline void shiftGroups (const Quad* y, const Quad& sample, Quad* x) noexcept
    {
        if constexpr (Channels == 1)
        {
            x[0] = __builtin_shufflevector (sample, y[0], 0, 4, 5, 6);
        }
        else
        {
            x[0] = __builtin_shufflevector (sample, y[0], 0, 1, 4, 5);
            for (int v = 1; v < Layout<Channels>::numVectors; ++v)
                x[v] = __builtin_shufflevector (y[v - 1], y[v], 2, 3, 4, 5);
        }
    }

    // One step of every group: `x` holds the groups' inputs and gets their
    // outputs. In `Partial` steps only groups `first` to `last` hold a sample
    // and keep their new states.
    template <int Channels, bool Partial>
    [[gnu::always_inline]] inline void stepGroups (typename BellCascade<Channels>::Lanes& lanes, Quad* x, int first = 0, int last = 0) noexcept
    {
        using L = Layout<Channels>;
        QuadMask active[L::numVectors] {};
        if constexpr (Partial)
            for (int v = 0; v < L::numVectors; ++v)
            {
                Quad group;
                load (group, L::laneGroups, v);
                active[v] = (group >= (double) first) & (group <= (double) last);
            }

        for (int place = 0; place < L::groupSize; ++place)
            for (int v = 0; v < L::numVectors; ++v)
            {
                Quad a1, a2, a3, m, s0, s1, band, low;
                load (a1, lanes.a1[(size_t) place], v);
                load (a2, lanes.a2[(size_t) place], v);
                load (a3, lanes.a3[(size_t) place], v);
                load (m, lanes.m[(size_t) place], v);
                load (s0, lanes.s0[(size_t) place], v);
                load (s1, lanes.s1[(size_t) place], v);

                Quad next0 = s0, next1 = s1;
                BellCoef::sectionStep (a1, a2, a3, x[v], next0, next1, band, low);
                if constexpr (Partial)
                {
                    next0 = active[v] ? next0 : s0;
                    next1 = active[v] ? next1 : s1;
                }

                store (lanes.s0[(size_t) place], v, next0);
                store (lanes.s1[(size_t) place], v, next1);
                x[v] += m * band;
            }
    }

    // Always inlined: the cloned entry points below must run it with their
    // own instruction set.
    template <int Channels>
    [[gnu::always_inline]] inline void runSkewed (typename BellCascade<Channels>::Lanes& lanes, const typename BellCascade<Channels>::Change* changes,
                           int numChanges, const double* const* input, double* const* removed, int numSamples) noexcept
    {
        using L = Layout<Channels>;
        Quad y[L::numVectors] {};

        for (int t = 0; t < numSamples + L::lastGroup; ++t)
        {
            // Group g reaches the sample a change applies from g steps later.
            for (int c = 0; c < numChanges; ++c)
                if (const int group = t - changes[c].position; group >= 0 && group < L::numGroups)
                    for (int bell = group * L::groupSize; bell < std::min ((group + 1) * L::groupSize, numBells); ++bell)
                        setBell<Channels> (lanes, bell, changes[c].bells[(size_t) bell]);

            Quad sample {};
            if (t < numSamples)
                for (int c = 0; c < Channels; ++c)
                    sample[c] = input[c][t];

            Quad x[L::numVectors];
            shiftGroups<Channels> (y, sample, x);

            if (t >= L::lastGroup && t < numSamples)
                stepGroups<Channels, false> (lanes, x);
            else
                stepGroups<Channels, true> (lanes, x, t - numSamples + 1, t);

            std::copy (x, x + L::numVectors, y);

            // The last group has finished sample t − 3.
            if (const int done = t - L::lastGroup; done >= 0)
                for (int c = 0; c < Channels; ++c)
                {
                    const int lane = Channels * L::lastGroup + c;
                    removed[c][done] = input[c][done] - y[lane / 4][lane % 4];
                }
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
