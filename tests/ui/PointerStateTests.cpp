#include "ui/PointerState.h"

#include <gtest/gtest.h>

using vantrel::ui::Control;
using vantrel::ui::PointerState;
using vantrel::ui::Target;

// Moving onto a new target arms its tooltip for the delay from then; staying
// on it neither re-arms nor moves the deadline; leaving for nothing disarms.
TEST (PointerState, TheTooltipIsArmedByANewTargetAndShowsOnceDue)
{
    PointerState s;
    EXPECT_TRUE (s.isIdle());
    EXPECT_TRUE (s.moveOver ({ Control::mix, 0 }, { 808, 428 }, true, 1000));
    EXPECT_EQ (s.tipDue, 1000 + PointerState::tooltipDelayMs);
    EXPECT_FALSE (s.isIdle());

    EXPECT_FALSE (s.moveOver ({ Control::mix, 0 }, { 810, 430 }, true, 1300)) << "the same target";
    EXPECT_EQ (s.tipDue, 1000 + PointerState::tooltipDelayMs);
    EXPECT_EQ (s.tipAnchor, juce::Point<float> (810, 430)) << "the anchor follows until the tooltip shows";

    EXPECT_FALSE (s.showTooltipIfDue (1599));
    EXPECT_TRUE (s.showTooltipIfDue (1600));
    EXPECT_EQ (s.tip, (Target { Control::mix, 0 }));
    EXPECT_FALSE (s.moveOver ({ Control::mix, 0 }, { 820, 440 }, true, 1700));
    EXPECT_EQ (s.tipAnchor, juce::Point<float> (810, 430)) << "a shown tooltip stays where it was asked for";

    EXPECT_TRUE (s.moveOver ({}, { 500, 560 }, true, 1800));
    EXPECT_EQ (s.tip, Target {});
    EXPECT_EQ (s.tipDue, 0u) << "nothing to explain";
    EXPECT_TRUE (s.isIdle());
}

// A press under way keeps the tooltip away; a deadline across the counter's
// wrap still comes; a deadline of 0 never does.
TEST (PointerState, APressOrNoDeadlineKeepsTheTooltipAway)
{
    struct Row { const char* what; juce::uint32 armedAt, now; bool pressing, shows; };
    const Row rows[] {
        { "due", 1000, 1600, false, true },
        { "pressing", 1000, 1600, true, false },
        { "across the wrap", 0xffffff00u, 0x00000200u, false, true },
        { "not yet, across the wrap", 0xffffff00u, 0x00000100u, false, false },
    };
    for (const auto& row : rows)
    {
        PointerState s;
        s.moveOver ({ Control::amount, 0 }, {}, true, row.armedAt);
        if (row.pressing)
            s.pressed = s.hover;
        EXPECT_EQ (s.showTooltipIfDue (row.now), row.shows) << row.what;
    }

    PointerState never;
    never.moveOver ({ Control::amount, 0 }, {}, false, 1000);
    EXPECT_FALSE (never.showTooltipIfDue (0xffffffffu));
}

// Points that went away take the selection, hover, press and tooltip on
// them along; what lies on other controls or on remaining points stays.
TEST (PointerState, GonePointsLeaveNothingBehind)
{
    PointerState s;
    s.selected = 4;
    s.hover = { Control::point, 3 };
    s.pressed = { Control::point, 1 };
    s.tip = { Control::mix, 0 };
    s.forgetPointsFrom (2);
    EXPECT_EQ (s.selected, -1);
    EXPECT_EQ (s.hover, Target {});
    EXPECT_EQ (s.pressed, (Target { Control::point, 1 }));
    EXPECT_EQ (s.tip, (Target { Control::mix, 0 }));
}
