#pragma once

#include "dsp/Engine.h"
#include "dsp/ThinSettings.h"

#include <algorithm>
#include <vector>

namespace vantrel::test
{

/** Runs a mono signal through a thinner in calls of `block` samples and
    returns what it removes. */
template <typename Thinner>
std::vector<double> removedBy (Thinner& thinner, const std::vector<double>& x, const ThinSettings& settings, int block)
{
    std::vector<double> out (x.size());
    for (size_t start = 0; start < x.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, x.size() - start);
        const double* in[] = { x.data() + start };
        double* o[] = { out.data() + start };
        thinner.process (in, o, n, settings);
    }
    return out;
}

/** Runs a mono signal through a fresh engine at 48 kHz with the given
    settings, in blocks of `block` samples, and returns its output. */
inline std::vector<double> engineOutput (const std::vector<double>& x, const Engine::Settings& settings, int block)
{
    Engine engine;
    engine.settings = settings;
    engine.prepare (48000, 1, block);

    auto y = x;
    for (size_t start = 0; start < y.size(); start += (size_t) block)
    {
        double* channels[] = { y.data() + start };
        engine.process (channels, (int) std::min<size_t> ((size_t) block, y.size() - start));
    }
    return y;
}

/** Engine settings for a thinning test: the given quality, Amount, Shape
    and Character, with auto gain off so levels can be compared. */
inline Engine::Settings thinning (bool hq, double amount, double shape, bool character)
{
    Engine::Settings s;
    s.hq = hq;
    s.amount = amount;
    s.shape = shape;
    s.character = character;
    s.autoGain = false;
    return s;
}

} // namespace vantrel::test
