#pragma once

#include <cmath>

namespace vantrel
{

/** The frequency axis everything is shown on: 20 Hz to 20 kHz, logarithmic,
    f = 20 · 1000^x for a position x from 0 to 1. Curves are drawn through
    `numPoints` points spread evenly along it. */
struct FrequencyAxis
{
    static constexpr double lowestHz = 20.0;
    static constexpr double span = 1000.0;   // highest over lowest frequency
    static constexpr double highestHz = lowestHz * span;
    static constexpr int numPoints = 256;

    /** The frequency at position x. */
    [[nodiscard]] static double frequencyAt (double x) noexcept { return lowestHz * std::pow (span, x); }

    /** The frequency of point k of `count` points spread evenly, both ends included. */
    [[nodiscard]] static double pointFrequency (int k, int count = numPoints) noexcept
    {
        return frequencyAt ((double) k / (count - 1));
    }

    /** The octaves the axis spans. */
    [[nodiscard]] static double octaves() noexcept { return std::log2 (span); }
};

} // namespace vantrel
