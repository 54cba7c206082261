/*
 * Compares the text shown for control values and curve points with tables of exact strings.
 * Control values are formatted directly, and also sent through the processor's parameters so that
 * the host's text can be held against the view's. What is set on the processor reaches the view at
 * a tick, so those tests set, tick and then read, row by row.
 */
#include "plugin/VantrelProcessor.h"
#include "ViewTesting.h"

#include <gtest/gtest.h>

namespace
{
    using Control = VantrelView::Control;
    // U+2212, the typeset minus, takes three bytes in UTF-8, which fromUTF8 decodes into one
    // character; an ASCII hyphen would not match it.
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

    struct Fixture
    {
        VantrelProcessor processor;
        VantrelView view { processor };
        vantrel::test::TickClock clock;

        /** The view reads what changed outside it on its next tick. */
        void tick() { clock.tick (view); }
    };
}

TEST (Texts, ValuesRoundToWholePercentAndOutputToOneDecimal)
{
    Fixture f;
    struct Row { Control control; float value; juce::String text; };
    // Halves go to the even percent (29.5 and 30.5 both give 30%, 12.5 gives 12%) but away from
    // zero in decibels (2.25 gives 2.3). The sign follows the rounded figure: -0.04 shows as plain
    // 0.0 dB, -0.06 as minus 0.1 dB.
    const Row rows[] {
        { Control::amount, 29.5f, "30%" },   { Control::amount, 30.5f, "30%" },  { Control::amount, 0.4f, "0%" },
        { Control::amount, 99.6f, "100%" },  { Control::restore, 12.5f, "12%" }, { Control::mix, 100.0f, "100%" },
        { Control::shape, 50.0f, "50%" },
        { Control::output, 0.0f, "0.0 dB" },  { Control::output, 3.0f, "+3.0 dB" }, { Control::output, -1.5f, minus + "1.5 dB" },
        { Control::output, 2.25f, "+2.3 dB" }, { Control::output, -2.25f, minus + "2.3 dB" },
        { Control::output, 0.04f, "0.0 dB" }, { Control::output, -0.04f, "0.0 dB" }, { Control::output, -0.0f, "0.0 dB" },
        { Control::output, -0.06f, minus + "0.1 dB" }, { Control::output, 36.0f, "+36.0 dB" },
        { Control::output, -24.0f, minus + "24.0 dB" },
        { Control::delta, 1.0f, "" }, { Control::quality, 1.0f, "" }, { Control::none, 0.0f, "" },
    };
    for (const auto& row : rows)
    {
        const auto text = row.control != Control::none ? vantrel::ui::formatValue (vantrel::ui::rowOf (row.control).format(), row.value) : juce::String();
        EXPECT_EQ (text, row.text) << (int) row.control << " at " << row.value;
    }
}

TEST (Texts, TheHostAndTheWindowShowOneTextForEveryValue)
{
    Fixture f;
    auto& tree = f.processor.getParameterTree();
    struct Row { Control control; const char* id; float value; juce::String text; };
    const Row rows[] {
        { Control::output, "output", 2.25f, "+2.3 dB" },     { Control::output, "output", -2.25f, minus + "2.3 dB" },
        { Control::output, "output", 0.05f, "+0.1 dB" },     { Control::output, "output", -0.05f, minus + "0.1 dB" },
        { Control::output, "output", 0.04f, "0.0 dB" },      { Control::output, "output", -0.0f, "0.0 dB" },
        { Control::output, "output", 35.95f, "+36.0 dB" },   { Control::output, "output", -24.0f, minus + "24.0 dB" },
        { Control::output, "output", 0.15f, "+0.2 dB" },     { Control::output, "output", 1.35f, "+1.4 dB" },
        { Control::amount, "amount", 0.5f, "0%" },           { Control::amount, "amount", 1.5f, "2%" },
        { Control::amount, "amount", 29.5f, "30%" },         { Control::restore, "restore", 30.5f, "30%" },
        { Control::mix, "mix", 99.5f, "100%" },              { Control::shape, "shape", 50.49f, "50%" },
    };
    for (const auto& row : rows)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (row.id));
        ASSERT_NE (parameter, nullptr) << row.id;
        // The trip through 0 to 1 can change a float's last bits, so the view's state is compared
        // with the value that comes back, not with the table's.
        const float normalised = parameter->convertTo0to1 (row.value);
        const float value = parameter->convertFrom0to1 (normalised);   // what the host's formatter is handed

        parameter->setValueNotifyingHost (normalised);
        f.tick();
        EXPECT_EQ (f.view.getState()[row.control], value) << row.id;
        EXPECT_EQ (parameter->getText (normalised, 0), f.view.valueText (row.control)) << row.id << " at " << value;
        // Formats the table's own value, so a tie such as 2.25 reaches the rounding untouched by
        // the conversion above.
        EXPECT_EQ (vantrel::ui::formatValue (vantrel::ui::rowOf (row.control).format(), row.value), row.text) << row.id << " at " << row.value;
    }
}

// The unit follows the unrounded frequency: 999.5 reads 1000 Hz, while 1000 reads 1.0 kHz. The
// decimal goes once rounding would reach 10: 9949.9 gives 9.9 kHz, 9950 gives 10 kHz.
TEST (Texts, PointReadoutsFollowTheFrequencyTheirRange)
{
    Fixture f;
    struct Row { vantrel::CurvePoint point; juce::String text; };
    const Row rows[] {
        { { 140, 1, 1 }, "140 Hz  100%  1.0 oct" },   { { 999.4, 1, 1 }, "999 Hz  100%  1.0 oct" },
        { { 999.5, 1, 1 }, "1000 Hz  100%  1.0 oct" }, { { 1000, 1, 1 }, "1.0 kHz  100%  1.0 oct" },
        { { 3300, 1, 1 }, "3.3 kHz  100%  1.0 oct" }, { { 9949.9, 1, 1 }, "9.9 kHz  100%  1.0 oct" },
        { { 9950, 1, 1 }, "10 kHz  100%  1.0 oct" },  { { 20000, 1, 1 }, "20 kHz  100%  1.0 oct" },
        { { 500, 0, 0.3 }, "500 Hz  0%  0.3 oct" },   { { 500, 2, 4 }, "500 Hz  200%  4.0 oct" },
    };
    for (const auto& row : rows)
    {
        vantrel::Curve curve;
        curve.count = 2;
        // Lies below every tested frequency, so the points stay in rising order with the tested
        // one at index 1.
        curve.points[0] = { 50, 1, 1 };
        curve.points[1] = row.point;
        f.processor.setCurve (curve);
        f.tick();
        EXPECT_EQ (f.view.pointText (1), row.text) << row.point.freq;
    }

    // The last row's curve of two points is still set, so 2 is the first index past its end.
    EXPECT_EQ (f.view.pointText (2), "") << "at the count";
    EXPECT_EQ (f.view.pointText (6), "");
    EXPECT_EQ (f.view.pointText (-1), "");
}

