/*
 * Runs two channels through a chain of bells in series and returns what the chain took out, input
 * minus output. The bells are cut into groups that work at once on different samples, so that a
 * serial chain still fills whole vectors. The constructor spreads coefficients and filter states
 * over the lanes, changeAt queues new coefficients for the next run, and storeStates copies the
 * states back. Within a run the groups start and stop one after another, so afterwards all states
 * stand at the same sample.
 */
#include "StereoBellCascade.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>

namespace vantrel
{

namespace
{
    using Quad = double __attribute__ ((vector_size (32)));
    using QuadMask = long long __attribute__ ((vector_size (32)));
    using Lanes = StereoBellCascade::Lanes;

    constexpr int numBells = LiveThinner::numBells;
    constexpr int numGroups = StereoBellCascade::numGroups;
    constexpr int groupSize = StereoBellCascade::groupSize;
    constexpr int lastGroup = numGroups - 1;
    constexpr int numVectors = numGroups / 2;

    static_assert (numGroups % 2 == 0, "two groups to a vector");

    // Vectors pass by reference and come back through memory: their calling
    // convention would otherwise depend on the instruction set.
    void load (Quad& q, const StereoBellCascade::LaneValues& values, int v) noexcept
    {
        // Vector v covers lanes 4v to 4v + 3, so v = 1 holds groups 2 and 3, left and right of
        // each.
        std::memcpy (&q, values.data() + 4 * v, sizeof (q));
    }

    void store (StereoBellCascade::LaneValues& values, int v, const Quad& q) noexcept
    {
        std::memcpy (values.data() + 4 * v, &q, sizeof (q));
    }

    // Where a bell sits: its place in its group, and the lane of its group
    // and channel.
    constexpr size_t placeOf (int bell) noexcept { return (size_t) (bell % groupSize); }
    constexpr size_t laneOf (int bell, int channel) noexcept { return (size_t) (2 * (bell / groupSize) + channel); }

    void setBell (Lanes& lanes, int bell, const LiveThinner::BellCoef& coef) noexcept
    {
        const auto place = placeOf (bell);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto lane = laneOf (bell, channel);
            lanes.a1[place][lane] = coef.a1;
            lanes.a2[place][lane] = coef.a2;
            lanes.a3[place][lane] = coef.a3;
            lanes.m[place][lane] = coef.m;
        }
    }

    // The group of each lane, for telling which lanes hold a sample in the
    // steps where a chunk enters and leaves the cascade.
    const auto laneGroups = []
    {
        StereoBellCascade::LaneValues groups {};
        // Gives 0, 0, 1, 1, 2, 2 and so on, as doubles, so that comparing them yields masks as
        // wide as the lanes they select.
        for (size_t lane = 0; lane < groups.size(); ++lane)
            groups[lane] = (double) (lane / 2);
        return groups;
    }();

    // One step of every group: `x` holds the groups' inputs and gets their
    // outputs. In `Partial` steps only groups `first` to `last` hold a sample
    // and keep their new states.
    template <bool Partial>
    inline void stepGroups (Lanes& lanes, Quad* x, int first = 0, int last = 0) noexcept
    {
        QuadMask active[numVectors] {};
        if constexpr (Partial)
            for (int v = 0; v < numVectors; ++v)
            {
                Quad group;
                load (group, laneGroups, v);
                active[v] = (group >= (double) first) & (group <= (double) last);
            }

        // Places are the outer loop because the bells of a group are in series: place 1 must
        // filter what place 0 left in x. Within a step the groups are independent.
        for (int place = 0; place < groupSize; ++place)
            for (int v = 0; v < numVectors; ++v)
            {
                Quad a1, a2, a3, m, s0, s1, band, low;
                load (a1, lanes.a1[(size_t) place], v);
                load (a2, lanes.a2[(size_t) place], v);
                load (a3, lanes.a3[(size_t) place], v);
                load (m, lanes.m[(size_t) place], v);
                load (s0, lanes.s0[(size_t) place], v);
                load (s1, lanes.s1[(size_t) place], v);

                Quad next0 = s0, next1 = s1;
                LiveThinner::BellCoef::sectionStep (a1, a2, a3, x[v], next0, next1, band, low);
                if constexpr (Partial)
                {
                    // A lane without a sample is computed too, but gets its old state back. Its
                    // output needs no mask, as it moves on to a lane that is just as empty in the
                    // next step.
                    next0 = active[v] ? next0 : s0;
                    next1 = active[v] ? next1 : s1;
                }

                store (lanes.s0[(size_t) place], v, next0);
                store (lanes.s1[(size_t) place], v, next1);
                x[v] += m * band;
            }
    }

    // In step t group g works on sample t − g, so the last group needs lastGroup extra steps: 64
    // samples through four groups take 67. Outputs are written that far behind the input being
    // read, so a channel's output may overwrite its own input.
    VANTREL_VECTOR_CLONES
    void runSkewed (Lanes& lanes, const StereoBellCascade::Change* changes, int numChanges,
                    const double* left, const double* right, double* removedLeft, double* removedRight,
                    int numSamples) noexcept
    {
        Quad y[numVectors] {};

        for (int t = 0; t < numSamples + lastGroup; ++t)
        {
            // Group g reaches the sample a change applies from g steps later.
            for (int c = 0; c < numChanges; ++c)
                if (const int group = t - changes[c].position; group >= 0 && group < numGroups)
                    for (int bell = group * groupSize; bell < std::min ((group + 1) * groupSize, numBells); ++bell)
                        setBell (lanes, bell, changes[c].bells[(size_t) bell]);

            // Each group takes what the group before it gave in the last step.
            const bool entering = t < numSamples;
            const Quad sample { entering ? left[t] : 0.0, entering ? right[t] : 0.0, 0.0, 0.0 };
            Quad x[numVectors];
            // Indices from 4 up pick from the second vector, so group 0 gets the new sample and
            // group 1 what group 0 gave.
            x[0] = __builtin_shufflevector (sample, y[0], 0, 1, 4, 5);
            for (int v = 1; v < numVectors; ++v)
                x[v] = __builtin_shufflevector (y[v - 1], y[v], 2, 3, 4, 5);

            // Sample t − g lies in the chunk for g from t − numSamples + 1 to t. With 64 samples
            // and four groups, step 1 uses groups 0 and 1, step 65 groups 2 and 3, and steps 3 to
            // 63 need no mask.
            if (t >= lastGroup && t < numSamples)
                stepGroups<false> (lanes, x);
            else
                stepGroups<true> (lanes, x, t - numSamples + 1, t);

            for (int v = 0; v < numVectors; ++v)
                y[v] = x[v];

            // The last group has finished sample t − 3.
            if (const int done = t - lastGroup; done >= 0)
            {
                removedLeft[done] = left[done] - y[numVectors - 1][2];
                removedRight[done] = right[done] - y[numVectors - 1][3];
            }
        }
    }
}

StereoBellCascade::StereoBellCascade (const LiveThinner::ChannelState& left, const LiveThinner::ChannelState& right,
                                      const Bells& bells) noexcept
{
    for (int b = 0; b < numBells; ++b)
    {
        setBell (lanes, b, bells[(size_t) b]);
        for (int c = 0; c < 2; ++c)
        {
            const auto& s = (c == 0 ? left : right).s;
            lanes.s0[placeOf (b)][laneOf (b, c)] = s[(size_t) (2 * b)];
            lanes.s1[placeOf (b)][laneOf (b, c)] = s[(size_t) (2 * b + 1)];
        }
    }
}

void StereoBellCascade::changeAt (int position, const Bells& bells) noexcept
{
    // Positions count from the first sample of the next run and must lie inside it, or some groups
    // would miss the change. Of two changes at one position, the later call wins.
    changes[(size_t) numChanges++] = { position, bells };
}

void StereoBellCascade::run (const double* left, const double* right, double* removedLeft, double* removedRight,
                             int numSamples) noexcept
{
    runSkewed (lanes, changes.data(), numChanges, left, right, removedLeft, removedRight, numSamples);
    // The new coefficients stay in the lanes; a change left queued would be applied again in the
    // next run.
    numChanges = 0;
}

// Reverses the constructor's layout: bell 3, for example, has its two states in s[6] and s[7].
void StereoBellCascade::storeStates (LiveThinner::ChannelState& left, LiveThinner::ChannelState& right) const noexcept
{
    for (int b = 0; b < numBells; ++b)
        for (int c = 0; c < 2; ++c)
        {
            auto& s = (c == 0 ? left : right).s;
            s[(size_t) (2 * b)] = lanes.s0[placeOf (b)][laneOf (b, c)];
            s[(size_t) (2 * b + 1)] = lanes.s1[placeOf (b)][laneOf (b, c)];
        }
}

} // namespace vantrel
