#pragma once

#include <array>

namespace vantrel::liveBells
{

/** How many bells the Live thinner runs and how often it retunes them:
    shared by the thinner and by the cascade that filters with them. */
inline constexpr int numBands = 10;
inline constexpr int numHarmonicBells = 8;
inline constexpr int numBells = numBands + 1 + numHarmonicBells;
inline constexpr int controlInterval = 16;

/** Both states of each of the bells of one channel, in cascade order. */
struct ChannelState
{
    std::array<double, 2 * numBells> s {};
};

} // namespace vantrel::liveBells
