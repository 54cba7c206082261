/*
 * Renders the factory presets through the Engine and checks, from the sound that comes out, that
 * each does what its name promises. The first test pairs every preset with the kind of evidence it
 * must give: a quieter band than Default's, a higher crest factor, or a removed part that adds up
 * with the rest to the input. settingsOf and run turn a preset into samples for it. The second
 * test needs no audio: it checks the lookup by name and the stored values.
 */
#include "dsp/Engine.h"
#include "dsp/FactoryPresets.h"
#include "tests/common/FlushDenormals.h"
#include "tests/common/Seed.h"
#include "tests/common/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace vantrel;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int length = (int) rate * 6;
    constexpr int settled = (int) rate;   // the first second is left out: smoothing, auto gain, latency

    Engine::Settings settingsOf (const FactoryPreset& preset)
    {
        Engine::Settings s;
        for (size_t i = 0; i < preset.values.size(); ++i)
            s.set (i, preset.values[i]);
        return s;
    }

    /** The engine with these settings and curve over a mono signal, in host blocks. */
    std::vector<double> run (const Engine::Settings& settings, const Curve& curve, std::vector<double> x)
    {
        const test::ScopedFlushDenormals flush;
        Engine engine;
        engine.settings = settings;
        engine.prepare (rate, 1, block);
        // The curve tables follow prepare: the engine sizes them, fills them from the clamped
        // curve and takes them into use, all before the first block, so the whole render hears one
        // curve.
        Engine::CurveTables tables;
        engine.sizeCurveTables (tables);
        engine.fillCurveTables (curve.clamped(), tables);
        engine.useCurveTables (tables);
        // The 288000 samples make 562 full blocks and a last one of 256, which the minimum keeps
        // inside the vector. The engine works in place on the copy in x, so the caller's signal
        // can be used for the next preset.
        for (size_t i = 0; i < x.size(); i += block)
        {
            double* channel[] { x.data() + i };
            engine.process (channel, (int) std::min<size_t> (block, x.size() - i));
        }
        return x;
    }

    /** Energy between two frequencies, of the settled part. */
    double energy (const test::Spectrum& spectrum, double low, double high)
    {
        // Powers can be added, decibels cannot, and the check on the rest of the spectrum adds two
        // bands. A band at -30 dB gives 0.001.
        return std::pow (10.0, spectrum.bandDb (low, high) / 10.0);
    }

    double decibels (double ratio) { return 10.0 * std::log10 (ratio); }
}

TEST (FactoryPresets, EachDoesWhatItsNameSays)
{
    // A voice-like source: two harmonic-rich tones over a little noise, the
    // fill between their partials. The same source soft-clipped for the
    // Restore presets.
    const auto source = test::sum (test::sum (test::sawtooth (130, rate, length, 0.2), test::sawtooth (196, rate, length, 0.15)),
                                   test::whiteNoise (length, test::seed(), 0.03));
    // Dividing by tanh(2.5) keeps an input of 1 at 1 while lower levels are lifted, 0.5 to about
    // 0.86, so the peaks flatten without the signal getting quieter.
    auto clipped = test::sum (test::sine (220, rate, length, 0.6), test::sine (331, rate, length, 0.4));
    for (auto& x : clipped)
        x = std::tanh (2.5 * x) / std::tanh (2.5);

    // Band rows: the named band loses at least `clearDb` against Default,
    // while the rest, half an octave clear of it, moves by at most
    // `smallDb`. Auto gain is off on both sides: it scales the whole and
    // would hide which part the preset took.
    constexpr double clearDb = 3.0, smallDb = 3.0, everything = 0.0;
    enum class Shows { lowerBand, noLatencyAndLowerBand, restoredPeaks, whatIsRemoved, reference };
    struct Row { const char* preset; Shows shows; double low, high; };
    const Row rows[] {
        { "Default", Shows::reference, 0, 0 },
        { "Voice \xe2\x80\x93 less box", Shows::lowerBand, 300, 600 },
        { "Voice \xe2\x80\x93 less boom", Shows::lowerBand, 100, 250 },
        { "Guitar or piano \xe2\x80\x93 less body", Shows::lowerBand, 150, 400 },
        { "Pads and synths \xe2\x80\x93 make room", Shows::lowerBand, 600, 8000 },
        { "Drum room \xe2\x80\x93 tighter", Shows::lowerBand, 200, 500 },
        { "Overheads \xe2\x80\x93 less wash", Shows::lowerBand, 3000, 8000 },
        { "Mix bus \xe2\x80\x93 air", Shows::lowerBand, 150, 500 },
        { "Master \xe2\x80\x93 restore clipped peaks", Shows::restoredPeaks, 0, 0 },
        { "Master \xe2\x80\x93 restore and thin", Shows::restoredPeaks, 0, 0 },
        { "Live \xe2\x80\x93 tracking", Shows::noLatencyAndLowerBand, 150, 600 },
        { "Live \xe2\x80\x93 vocal monitor", Shows::noLatencyAndLowerBand, 300, 600 },
        { "Character \xe2\x80\x93 bold and thin", Shows::lowerBand, 40, everything },
        { "Delta \xe2\x80\x93 hear what is removed", Shows::whatIsRemoved, 0, 0 },
    };

    const auto presets = factoryPresets();
    // Each row is looked up by name below, so equal counts and distinct row names leave no preset
    // without a row.
    ASSERT_EQ (presets.size(), std::size (rows)) << "a row for every preset";
    ASSERT_STREQ (presets[0].name, "Default");
    const auto withoutAutoGain = [] (const FactoryPreset& p) { auto s = settingsOf (p); s.autoGain = false; return s; };
    const test::Spectrum reference (run (withoutAutoGain (presets[0]), presets[0].curve, source), settled, rate);

    for (const auto& row : rows)
    {
        const auto* preset = findFactoryPreset (row.preset);
        ASSERT_NE (preset, nullptr) << row.preset;
        const auto settings = settingsOf (*preset);
        EXPECT_FALSE (settings.bypass) << row.preset;

        switch (row.shows)
        {
            case Shows::noLatencyAndLowerBand:
                EXPECT_EQ (Engine::latencyFor (rate, settings.hq), 0) << row.preset;
                [[fallthrough]];
            case Shows::lowerBand:
            {
                const test::Spectrum power (run (withoutAutoGain (*preset), preset->curve, source), settled, rate);
                // A row that reaches over everything is measured up to 16 kHz and has no rest to
                // compare.
                const double high = row.high == everything ? 16000.0 : row.high;
                const double band = decibels (energy (power, row.low, high) / energy (reference, row.low, high));
                EXPECT_LE (band, -clearDb) << row.preset << ": " << row.low << " to " << high << " Hz";
                if (row.high != everything)
                {
                    // Half an octave is a factor of the square root of 2: for a band of 300 to 600
                    // Hz the rest is 40 to 212 Hz and 849 Hz to 16 kHz.
                    const double guard = std::sqrt (2.0);
                    // Both sides are summed before the ratio is taken, so the louder one weighs
                    // more. For the 100 to 250 Hz row the part below 71 Hz lies under both tones.
                    const double rest = decibels ((energy (power, 40, row.low / guard) + energy (power, high * guard, 16000))
                                                  / (energy (reference, 40, row.low / guard) + energy (reference, high * guard, 16000)));
                    EXPECT_LE (std::abs (rest), smallDb) << row.preset << ": the rest moved by " << rest << " dB (the band by " << band << ")";
                }
                break;
            }
            case Shows::restoredPeaks:
            {
                // Soft clipping flattens peaks: restored, they stand out again
                // (by about 3 dB on this source).
                const double gained = test::crestDb (run (settings, preset->curve, clipped), settled) - test::crestDb (clipped, settled);
                // Crest factor is peak over RMS, so a steady gain cancels out and auto gain can
                // stay as the preset has it.
                EXPECT_GE (gained, 2.0) << row.preset << ": the crest factor grew by " << gained << " dB";
                break;
            }
            case Shows::whatIsRemoved:
            {
                // What Delta plays and what the same settings play without it
                // (and without auto gain) add up to the input, delayed.
                auto without = settings;
                without.delta = false;
                without.autoGain = false;
                const auto delta = run (settings, preset->curve, source);
                const auto thinned = run (without, preset->curve, source);
                const int latency = Engine::latencyFor (rate, settings.hq);
                double largest = 0.0, removed = 0.0;
                // Both renders lag the source by the same latency, at most 4096 samples at this
                // rate; starting at 48000 keeps the source index from going below zero.
                for (size_t i = settled; i < source.size(); ++i)
                {
                    largest = std::max (largest, std::abs (delta[i] + thinned[i] - source[i - (size_t) latency]));
                    removed += delta[i] * delta[i];
                }
                EXPECT_LT (largest, 1e-9) << row.preset;
                // A silent Delta beside an untouched signal would pass the sum, so something must
                // be removed as well.
                EXPECT_GT (removed, 0.0) << row.preset << ": something is removed to be heard";
                break;
            }
            case Shows::reference:
                break;
        }
    }
}

TEST (FactoryPresets, NamesAreFoundAsTypedAndEveryValueIsInItsRange)
{
    const auto presets = factoryPresets();
    EXPECT_GE (presets.size(), 11u);
    EXPECT_LE (presets.size(), 16u);
    for (const auto& preset : presets)
    {
        // Comparing addresses asks for the table's own entry; if two presets shared a name, one of
        // them would fail here.
        EXPECT_EQ (findFactoryPreset (preset.name), &preset) << preset.name;
        // run clamps the curve, so a stored curve outside the limits would otherwise be heard as a
        // different one without notice.
        EXPECT_TRUE (preset.curve.sameAs (preset.curve.clamped())) << preset.name;
        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            EXPECT_GE (preset.values[i], parameterTable[i].low) << preset.name << " " << parameterTable[i].id;
            EXPECT_LE (preset.values[i], parameterTable[i].high) << preset.name << " " << parameterTable[i].id;
        }
    }
    EXPECT_EQ (findFactoryPreset ("voice - less box"), findFactoryPreset ("Voice \xe2\x80\x93 less box")) << "typed with a hyphen";
    EXPECT_EQ (findFactoryPreset ("Voice"), nullptr);
}
