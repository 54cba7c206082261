#include "BellCascade.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace vantrel
{

namespace
{
    constexpr int numBells = liveBells::numBells;

    // The lanes run in vectors of four doubles, or of eight where the
    // processor has AVX-512: stereo then fits one register.
    template <int Channels, int Width>
    struct Layout
    {
        using Cascade = BellCascade<Channels>;
        using Vector = typename VectorOf<Width>::Type;
        static constexpr int numGroups = Cascade::numGroups;
        static constexpr int groupSize = Cascade::groupSize;
        static constexpr int lastGroup = numGroups - 1;
        static constexpr int numVectors = Cascade::numLanes / Width;

        static_assert (Cascade::numLanes % Width == 0, "whole vectors");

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

    // Vector v of an array of lane values. Vectors pass by reference and
    // come back through memory: their calling convention would otherwise
    // depend on the instruction set.
    template <typename Vector, typename Values>
    [[gnu::always_inline]] inline void load (Vector& q, const Values& values, int v) noexcept
    {
        std::memcpy (&q, values.data() + v * (int) (sizeof (q) / sizeof (double)), sizeof (q));
    }

    template <typename Values, typename Vector>
    [[gnu::always_inline]] inline void store (Values& values, int v, const Vector& q) noexcept
    {
        std::memcpy (values.data() + v * (int) (sizeof (q) / sizeof (double)), &q, sizeof (q));
    }


    template <int Channels>
    void setBell (typename BellCascade<Channels>::Lanes& lanes, int bell,
                  const FilterSection& coef) noexcept
    {
        using L = Layout<Channels, 4>;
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
    // first group the new sample: every lane moves up by one group. `sample`
    // holds the channels' new samples in its top lanes.
    template <int Channels, int Width, typename Vector>
    [[gnu::always_inline]] inline void shiftGroups (const Vector* y, const Vector& sample, Vector* x) noexcept
    {
        constexpr int numVectors = Layout<Channels, Width>::numVectors;
        for (int v = 0; v < numVectors; ++v)
        {
            const Vector& below = v == 0 ? sample : y[v - 1];
            if constexpr (Width == 4 && Channels == 1)
                x[v] = __builtin_shufflevector (below, y[v], 3, 4, 5, 6);
            else if constexpr (Width == 4 && Channels == 2)
                x[v] = __builtin_shufflevector (below, y[v], 2, 3, 4, 5);
            else
                x[v] = __builtin_shufflevector (below, y[v], 6, 7, 8, 9, 10, 11, 12, 13);
        }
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
    template <int Channels, int Width, bool Partial, typename Vector, typename Mask>
    [[gnu::always_inline]] inline void stepGroups (const typename BellCascade<Channels>::Lanes& lanes, Vector* x,
                                                   Vector (&s0)[Layout<Channels, Width>::groupSize][Layout<Channels, Width>::numVectors],
                                                   Vector (&s1)[Layout<Channels, Width>::groupSize][Layout<Channels, Width>::numVectors],
                                                   const Mask* active) noexcept
    {
        using L = Layout<Channels, Width>;
        for (size_t place = 0; place < (size_t) L::groupSize; ++place)
            for (int v = 0; v < L::numVectors; ++v)
            {
                Vector a1, a2, a3, m;
                load (a1, lanes.a1[place], v);
                load (a2, lanes.a2[place], v);
                load (a3, lanes.a3[place], v);
                load (m, lanes.m[place], v);

                Vector& state0 = s0[place][v];
                Vector& state1 = s1[place][v];
                const Vector p = a1 * state0 - a2 * state1;
                const Vector band = p + a2 * x[v];
                const Vector low = state1 + a2 * state0 + a3 * (x[v] - state1);
                const Vector passed = m * p;
                x[v] = (1.0 + m * a2) * x[v] + passed;

                Vector next0 = 2.0 * band - state0, next1 = 2.0 * low - state1;
                if constexpr (Partial)
                {
                    next0 = active[v] ? next0 : state0;
                    next1 = active[v] ? next1 : state1;
                }
                state0 = next0;
                state1 = next1;
            }
    }

    // Always inlined: the entry points below must run it with their own
    // instruction set.
    template <int Channels, int Width>
    [[gnu::always_inline]] inline void runSkewed (typename BellCascade<Channels>::Lanes& lanes, const typename BellCascade<Channels>::Change* changes,
                           int numChanges, const double* const* input, double* const* removed, int numSamples) noexcept
    {
        using L = Layout<Channels, Width>;
        using Vector = typename L::Vector;
        using Mask = decltype (Vector {} < Vector {});
        constexpr int groupSize = L::groupSize, numVectors = L::numVectors;

        Vector s0[groupSize][numVectors], s1[groupSize][numVectors];
        for (size_t place = 0; place < (size_t) groupSize; ++place)
            for (int v = 0; v < numVectors; ++v)
            {
                load (s0[place][v], lanes.s0[place], v);
                load (s1[place][v], lanes.s1[place], v);
            }

        Vector groups[numVectors], y[numVectors] {};
        for (int v = 0; v < numVectors; ++v)
            load (groups[v], L::laneGroups, v);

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
                    sample[Width - Channels + c] = input[c][t];

            Vector x[numVectors];
            shiftGroups<Channels, Width> (y, sample, x);

            if (t >= L::lastGroup && t < numSamples)
            {
                stepGroups<Channels, Width, false> (lanes, x, s0, s1, (const Mask*) nullptr);
            }
            else
            {
                Mask active[numVectors];
                for (int v = 0; v < numVectors; ++v)
                    active[v] = (groups[v] >= (double) (t - numSamples + 1)) & (groups[v] <= (double) t);
                stepGroups<Channels, Width, true> (lanes, x, s0, s1, active);
            }
            std::copy (x, x + numVectors, y);

            // The last group has finished sample t − 3.
            if (const int done = t - L::lastGroup; done >= 0)
                for (int c = 0; c < Channels; ++c)
                {
                    constexpr int firstLane = Channels * L::lastGroup;
                    removed[c][done] = input[c][done] - y[(firstLane + c) / Width][(firstLane + c) % Width];
                }
        }

        for (size_t place = 0; place < (size_t) groupSize; ++place)
            for (int v = 0; v < numVectors; ++v)
            {
                store (lanes.s0[place], v, s0[place][v]);
                store (lanes.s1[place], v, s1[place][v]);
            }
    }

    VANTREL_VECTOR_CLONES
    void runMono (BellCascade<1>::Lanes& lanes, const BellCascade<1>::Change* changes, int numChanges,
                  const double* const* input, double* const* removed, int numSamples) noexcept
    {
        runSkewed<1, 4> (lanes, changes, numChanges, input, removed, numSamples);
    }
}

// Stereo in one AVX-512 register where the processor has it, else in two
// vectors of four: eight-double vectors without AVX-512 go through memory.
#if VANTREL_WIDTH_VERSIONS
VANTREL_FOR_AVX512 void runBellCascadeStereo (BellCascade<2>::Lanes& lanes, const BellCascade<2>::Change* changes, int numChanges,
                                              const double* const* input, double* const* removed, int numSamples) noexcept
{
    runSkewed<2, 8> (lanes, changes, numChanges, input, removed, numSamples);
}

VANTREL_FOR_AVX2 void runBellCascadeStereo (BellCascade<2>::Lanes& lanes, const BellCascade<2>::Change* changes, int numChanges,
                                            const double* const* input, double* const* removed, int numSamples) noexcept
{
    runSkewed<2, 4> (lanes, changes, numChanges, input, removed, numSamples);
}

VANTREL_FOR_ANY
#else
VANTREL_VECTOR_CLONES
#endif
void runBellCascadeStereo (BellCascade<2>::Lanes& lanes, const BellCascade<2>::Change* changes, int numChanges,
                           const double* const* input, double* const* removed, int numSamples) noexcept
{
    runSkewed<2, 4> (lanes, changes, numChanges, input, removed, numSamples);
}

#if VANTREL_VECTOR_DISPATCH
VANTREL_VECTOR_CLONES
void runBellCascadeStereoInEights (BellCascade<2>::Lanes& lanes, const BellCascade<2>::Change* changes, int numChanges,
                                   const double* const* input, double* const* removed, int numSamples) noexcept
{
    runSkewed<2, 8> (lanes, changes, numChanges, input, removed, numSamples);
}
#endif

template <int Channels>
void BellCascade<Channels>::load (const liveBells::ChannelState* states, const Bells& bells) noexcept
{
    using L = Layout<Channels, 4>;
    for (int b = 0; b < numBells; ++b)
    {
        setBell<Channels> (lanes, b, *bells[(size_t) b]);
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
        change.bells[b] = *bells[b];
}

template <int Channels>
void BellCascade<Channels>::run (const double* const* input, double* const* removed, int numSamples) noexcept
{
    if constexpr (Channels == 1)
        VANTREL_BEST (runMono, lanes, changes.data(), numChanges, input, removed, numSamples);
    else
        VANTREL_BEST_WIDTH (runBellCascadeStereo, runBellCascadeStereoInEights, lanes, changes.data(), numChanges, input, removed, numSamples);
    numChanges = 0;
}

template class BellCascade<1>;
template class BellCascade<2>;

} // namespace vantrel
