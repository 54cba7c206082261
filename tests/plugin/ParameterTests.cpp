/*
 * Checks the plug-in's parameters as a host sees them: order, names, default texts, ranges and
 * value texts, and the raw value at which a switch counts as on. Each test builds its own
 * VantrelProcessor and reaches the parameters through the host's list or the parameter tree. The
 * last test goes round the parameter objects, stores raw values and reads the effect from the
 * reported latency.
 */
#include "dsp/Parameters.h"
#include "plugin/VantrelProcessor.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
    // The id must name a parameter in the tree, since a reference cannot stand for a missing one;
    // the check prints the id that was looked for.
    juce::RangedAudioParameter& parameter (VantrelProcessor& p, const char* id)
    {
        auto* found = p.getParameterTree().getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // These three bytes are U+2212, the minus sign, not the ASCII hyphen. They have to go through
    // fromUTF8 to become one character.
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");
}

TEST (Parameters, TenInHostOrderWithTheirNamesAndDefaultTexts)
{
    VantrelProcessor processor;
    struct Row { const char* id; const char* name; const char* defaultText; const char* label; };
    const Row rows[] {
        { "amount", "Amount", "30%", "%" },
        { "shape", "Shape", "50%", "%" },
        { "restore", "Restore", "0%", "%" },
        { "mix", "Mix", "100%", "%" },
        { "output", "Output", "0.0 dB", "dB" },
        { "autoGain", "Auto gain", "On", "" },
        { "delta", "Delta", "Off", "" },
        { "character", "Character", "Clean", "" },
        { "quality", "Quality", "HQ", "" },
        { "bypass", "Bypass", "Off", "" },
    };

    const auto& hostOrder = processor.getParameters();
    // An assert, because the loop below uses one index for both the host's list and the table.
    ASSERT_EQ (hostOrder.size(), (int) vantrel::parameterTable.size());

    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        const auto& row = rows[i];
        // The host's list holds the base class, while the id, range and version hint need the
        // derived one; the cast gives null for a parameter of another kind.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostOrder[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText) << row.id;
        EXPECT_EQ (p->getLabel(), row.label) << row.id;
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_STREQ (vantrel::parameterTable[(size_t) i].id, row.id);
    }

    // Compares pointers: the host's bypass control must act on the very object in the tree, not on
    // a second one like it.
    EXPECT_EQ (processor.getBypassParameter(), processor.getParameterTree().getParameter ("bypass"));
    EXPECT_EQ (processor.getParameterTree().state.getType().toString(), "Vantrel");
}

TEST (Parameters, RangesAndSteps)
{
    VantrelProcessor processor;
    struct Row { const char* id; float start, end, interval; };
    for (const auto& row : { Row { "amount", 0, 100, 0.01f }, Row { "shape", 0, 100, 0.01f },
                             Row { "restore", 0, 100, 0.01f }, Row { "mix", 0, 100, 0.01f },
                             Row { "output", -24, 36, 0.01f } })
    {
        // A skew of 1 keeps the range linear: output 6 dB sits at (6 + 24) / 60 = 0.5 of its
        // travel.
        const auto& range = parameter (processor, row.id).getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_EQ (range.interval, row.interval) << row.id;
        EXPECT_EQ (range.skew, 1.0f) << row.id;
    }
}

TEST (Parameters, ValueTexts)
{
    VantrelProcessor processor;
    struct Row { const char* id; float value; juce::String text; };
    // The sign follows the rounded number, not the raw one: -0.04 rounds to zero and shows none,
    // while -0.06 becomes 0.1 and keeps its minus.
    const Row rows[] {
        { "output", -24.0f, minus + "24.0 dB" },
        { "output", 36.0f, "+36.0 dB" },
        { "output", 3.0f, "+3.0 dB" },
        { "output", -1.5f, minus + "1.5 dB" },
        { "output", 0.04f, "0.0 dB" },
        { "output", -0.04f, "0.0 dB" },
        { "output", 0.06f, "+0.1 dB" },
        { "output", -0.06f, minus + "0.1 dB" },
        { "amount", 29.5f, "30%" },
        { "amount", 30.5f, "30%" },   // ties go to the even neighbour
        { "amount", 31.5f, "32%" },
        { "amount", 0.4f, "0%" },
        { "amount", 99.6f, "100%" },
        { "mix", 100.0f, "100%" },
    };

    for (const auto& row : rows)
    {
        auto& p = parameter (processor, row.id);
        // getText takes a normalised value, so each plain value is first mapped into 0 to 1 by the
        // parameter's own range.
        EXPECT_EQ (p.getText (p.convertTo0to1 (row.value), 0), row.text) << row.id << " at " << row.value;
    }

    EXPECT_EQ (minus.length(), 1);
    EXPECT_EQ (minus[0], (juce::juce_wchar) 0x2212);
}

TEST (Parameters, SwitchesTurnOnAtOneHalf)
{
    VantrelProcessor processor;
    auto& params = processor.getParameterTree();
    auto* autoGain = params.getRawParameterValue ("autoGain");

    // The raw atomics are what the audio thread reads; the rule is ">= 0.5".
    autoGain->store (0.5f);
    // Quality has not been touched yet, so this reads the latency of its default. prepareToPlay
    // reports it directly, with no message loop run.
    processor.prepareToPlay (48000, 64);
    EXPECT_EQ (processor.getLatencySamples(), 4096) << "a raw Quality of 1 selects HQ";

    // From here on the processor is already prepared, and a new latency arrives through the
    // message loop; the helper runs that loop for up to a second until the expected value shows.
    params.getRawParameterValue ("quality")->store (0.49f);
    EXPECT_EQ (vantrel::test::latencyOnceReported (processor, 0), 0) << "0.49 counts as off";

    params.getRawParameterValue ("quality")->store (0.5f);
    EXPECT_EQ (vantrel::test::latencyOnceReported (processor, 4096), 4096) << "0.5 counts as on";
}
