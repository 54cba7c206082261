#pragma once

#include "FilterSection.h"
#include "LiveBells.h"

#include <array>

namespace vantrel
{

/** The nineteen bells of the Live thinner on one or two channels, in four
    groups that run skewed.

    In the plain cascade a sample waits for each of nineteen section steps in
    turn. Here the bells form four groups of five (the last with a spare,
    transparent bell), and in step t group g works on sample t − g with what
    group g − 1 produced in step t − 1: the four groups of every channel run
    side by side as vector lanes, so a sample waits for five section steps
    instead of nineteen. Each lane does its bell's and channel's arithmetic,
    rearranged so a sample waits for one multiply-add per bell, so the
    results are those of the plain cascade to rounding. A chunk is
    filtered completely (three steps longer than it), so no latency is added.

    Coefficient changes of the control step are handed in before `run` with
    the sample they apply from; group g takes them up g steps later, on the
    same sample as in the plain cascade. */
template <int Channels>
class BellCascade
{
public:
    static_assert (Channels == 1 || Channels == 2, "mono or stereo");

    /** The bells in cascade order, where the thinner keeps them. */
    using Bells = std::array<const FilterSection*, liveBells::numBells>;

    static constexpr int numGroups = 4;
    static constexpr int groupSize = (liveBells::numBells + numGroups - 1) / numGroups;
    static constexpr int numLanes = Channels * numGroups;
    static constexpr int maxChunk = 32;

    /** Takes the channels' states and the coefficients in effect now. From
        then on the cascade keeps both itself, from run to run. */
    void load (const liveBells::ChannelState* states, const Bells& bells) noexcept;

    /** The bells' coefficients as they are now apply from `position`
        (samples into the next chunk) on. */
    void changeAt (int position, const Bells& bells) noexcept;

    /** Writes input minus filtered input for at most `maxChunk` samples of
        every channel; the outputs may be the inputs. Forgets the changes
        handed in. */
    void run (const double* const* input, double* const* removed, int numSamples) noexcept;

    /** One value per lane: channel c of group g in lane Channels·g + c. */
    using LaneValues = std::array<double, numLanes>;

    /** Coefficients and states of each place in the groups. */
    struct Lanes
    {
        alignas (64) std::array<LaneValues, groupSize> a1 {}, a2 {}, a3 {}, m {}, s0 {}, s1 {};
    };

    struct Change
    {
        int position = 0;
        std::array<FilterSection, liveBells::numBells> bells {};
    };

private:
    static constexpr int maxChanges = maxChunk / liveBells::controlInterval + 1;

    Lanes lanes;
    std::array<Change, maxChanges> changes {};
    int numChanges = 0;
};

} // namespace vantrel
