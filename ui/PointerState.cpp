/*
 * Tracks hover and tooltip timing from times the caller passes in, reading no clock itself.
 * moveOver sets a deadline that showTooltipIfDue, polled later, uses up.
 */
#include "PointerState.h"

namespace vantrel::ui
{

bool PointerState::moveOver (Target target, juce::Point<float> position, bool armTooltip, juce::uint32 now) noexcept
{
    // Until a tooltip shows, its anchor follows the pointer even within one target.
    if (tip.control == Control::none)
        tipAnchor = position;
    if (target == hover)
        return false;

    hover = target;
    tip = {};
    tipAnchor = position;
    wheelRemainder = 0.0f;
    tipDue = armTooltip && target.control != Control::none ? now + tooltipDelayMs : 0;
    return true;
}

bool PointerState::showTooltipIfDue (juce::uint32 now) noexcept
{
    if (! reached (tipDue, now))
        return false;

    // Cleared before the press check: a press at the deadline cancels the tooltip rather than
    // delaying it.
    tipDue = 0;
    if (hover.control == Control::none || pressed.control != Control::none)
        return false;
    tip = hover;
    return true;
}

void PointerState::forgetPointsFrom (int count) noexcept
{
    if (selected >= count)
        selected = -1;
    for (auto* target : { &hover, &pressed, &tip })
        if (target->control == Control::point && target->index >= count)
            *target = {};
}

bool PointerState::isIdle() const noexcept
{
    return hover.control == Control::none && pressed.control == Control::none && tipDue == 0;
}

} // namespace vantrel::ui
