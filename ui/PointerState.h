#pragma once

#include "Controls.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::ui
{

/** A control and, for switches and points, which segment or point. */
struct Target
{
    Control control = Control::none;
    int index = 0;

    [[nodiscard]] bool operator== (const Target&) const = default;
};

/** Whether a deadline on the 32-bit millisecond counter has come; a
    deadline of 0 never comes. The counter wraps every 49.7 days. */
[[nodiscard]] constexpr bool reached (juce::uint32 deadline, juce::uint32 now) noexcept
{
    return deadline - 1u < now;
}

/** What the pointer is doing in the editor: what it is over and pressing,
    the selected curve point, the tooltip's timing, a drag's reference and
    the wheel's state; with the rules among them that need no window. */
struct PointerState
{
    static constexpr juce::uint32 tooltipDelayMs = 600;

    Target hover, pressed, tip;
    int selected = -1;                 // the curve point shown selected, or −1
    juce::Point<float> tipAnchor;      // where the pointer stood when the tooltip was asked for
    juce::uint32 tipDue = 0;           // when the tooltip shows; 0 for never
    bool wheelArmed = false;           // the wheel edits only after a click in the window
    float wheelRemainder = 0.0f;       // smooth scrolling short of a whole notch
    double dragValue = 0.0;            // a knob's value as the drag left it
    float dragY = 0.0f;                // the screen y the drag was measured from last
    bool curveMoved = false;           // a point was dragged and the host not yet told

    /** The pointer is over `target` at `position`: a new target hides the
        tooltip and arms it again (when asked) for `now` plus the delay.
        Returns whether the target changed. */
    bool moveOver (Target target, juce::Point<float> position, bool armTooltip, juce::uint32 now) noexcept;

    /** Shows the armed tooltip once it is due, unless a press is under way.
        Returns whether it showed. */
    bool showTooltipIfDue (juce::uint32 now) noexcept;

    /** Curve points from `count` on are gone: nothing stays on them. */
    void forgetPointsFrom (int count) noexcept;

    /** Nothing under way: no hover, no press, no tooltip waiting. */
    [[nodiscard]] bool isIdle() const noexcept;
};

} // namespace vantrel::ui
