// Pointer input: the hit test, hover and tooltips, presses, drags, double
// clicks and the wheel, and the change gestures and curve edits they make.

#include "VantrelView.h"

#include "dsp/Parameters.h"

#include <cmath>

namespace
{
    namespace L = vantrel::ui::layout;
    using Control = VantrelView::Control;
    using Target = VantrelView::Target;

    // A knob covers its range in 240 pixels, so a 24 pixel drag moves it a tenth of the way; with
    // Shift the same change takes 120.
    constexpr float dragPixels = 240.0f, fineDragPixels = 1200.0f;   // screen pixels for the full range
    constexpr float notchDelta = 0.234375f;                            // one notch of smooth scrolling
    constexpr double widthStep = 0.1, newPointWidth = 1.0;
    constexpr juce::uint32 passingMessageMs = 2000;
    const char* const sixPointsMessage = "Six points is the most";
    static_assert (vantrel::Curve::maxPoints == 6, "the message spells the curve's limit out");

    using vantrel::ui::ControlKind;

    ControlKind kindOf (Control c) noexcept
    {
        // Control::none is answered as plot without a row lookup, so a press on nothing matches
        // neither knob, slider, switch nor button.
        return c == Control::none ? ControlKind::plot : vantrel::ui::rowOf (c).kind;
    }

    /** Dragged up and down, stepped by the wheel. */
    bool isKnob (Control c) noexcept
    {
        return c != Control::none && (kindOf (c) == ControlKind::dial || kindOf (c) == ControlKind::knob);
    }

    /** Toggled by each press. */
    bool isButton (Control c) noexcept
    {
        return c != Control::none && (kindOf (c) == ControlKind::pill || kindOf (c) == ControlKind::powerButton);
    }

    // Takes the value of the segment pressed, where a button flips, so pressing the chosen segment
    // again keeps it.
    bool isSwitch (Control c) noexcept
    {
        return c != Control::none && kindOf (c) == ControlKind::twoWay;
    }

    /** Follows the pointer along its track. */
    bool isSlider (Control c) noexcept
    {
        return c != Control::none && kindOf (c) == ControlKind::slider;
    }

    /** The curve point a position in the plot stands for, clamped to its ranges. */
    vantrel::CurvePoint pointAt (juce::Point<float> p, double width)
    {
        const double freq = L::frequencyAtX (p.x);
        const double amount = L::curveValueAtY (p.y);
        // A drag can leave the plot, where the axes give values past their ends; clamping holds
        // the point at the edge. The width passes through as given.
        return { std::clamp (freq, vantrel::CurvePoint::minFreq, vantrel::CurvePoint::maxFreq),
                 std::clamp (amount, vantrel::CurvePoint::minAmount, vantrel::CurvePoint::maxAmount), width };
    }

    juce::uint32 now() noexcept { return juce::Time::getMillisecondCounter(); }

    // Knob drags are measured on the screen, so that their rate does not
    // depend on the window's scale.
    float screenY (const juce::MouseEvent& e)
    {
        return e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal (e.position).y : e.position.y;
    }
}

//==============================================================================
Target VantrelView::targetAt (juce::Point<float> p) const
{
    // The first row whose hit area returns a segment of 0 or more wins, so table order decides
    // between overlapping areas.
    for (const auto& row : vantrel::ui::controlTable())
        if (const int segment = row.hit.at (p); segment >= 0)
            return row.kind == ControlKind::plot ? pointOrPlotAt (p) : Target { row.control, segment };
    return {};
}

Target VantrelView::pointOrPlotAt (juce::Point<float> p) const
{
    // The search radius starts at pointHit and shrinks to the best distance so far. The comparison
    // is strict: a point exactly pointHit away is missed, and of two equally near points the lower
    // index wins.
    int nearest = -1;
    float nearestDistance = L::pointHit;
    for (int i = 0; i < curve.count; ++i)
        if (const float d = p.getDistanceFrom (L::pointPosition (curve.points[(size_t) i])); d < nearestDistance)
        {
            nearest = i;
            nearestDistance = d;
        }
    return nearest >= 0 ? Target { Control::point, nearest } : Target { Control::plot, 0 };
}

//==============================================================================
juce::RangedAudioParameter* VantrelView::parameterOf (Control control) const
{
    // Null covers both Control::none and rows without a parameter, such as a control whose state
    // is kept elsewhere; plainValue and setPlain rely on it.
    const char* id = control != Control::none ? vantrel::ui::rowOf (control).parameterId : nullptr;
    return id != nullptr ? link.parameter (id) : nullptr;
}

float VantrelView::plainValue (Control control) const
{
    const auto* parameter = parameterOf (control);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

void VantrelView::setPlain (Control control, float value)
{
    auto* parameter = parameterOf (control);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // Snapping comes before the comparison, so drag events that land on the same legal value send
    // the host nothing. No gesture is opened here; that is left to the callers.
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (value));
    if (! juce::approximatelyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

int VantrelView::segmentOf (Control control) const
{
    // The theme is read from the link, not from a parameter, and segment 1 is dark; chooseSegment
    // writes it the same way.
    if (control == Control::theme)
        return link.isDarkTheme() ? 1 : 0;
    return (int) std::nearbyint (plainValue (control));
}

void VantrelView::chooseSegment (Control control, int segment)
{
    if (control == Control::theme)
        link.setDarkTheme (segment == 1);
    else
        setInOneGesture (control, (float) segment);
}

void VantrelView::openGesture (Control control)
{
    // Ending an earlier gesture first keeps at most one open, so each begin gets its matching end.
    closeGesture();
    if (auto* parameter = parameterOf (control))
    {
        gestureParameter = parameter;
        parameter->beginChangeGesture();
    }
}

void VantrelView::closeGesture()
{
    // The member is cleared before endChangeGesture runs, so a second close finds null and does
    // nothing. That lets mouseUp call this whatever was pressed.
    if (gestureParameter != nullptr)
        std::exchange (gestureParameter, nullptr)->endChangeGesture();
}

void VantrelView::setInOneGesture (Control control, float value)
{
    // During a drag the value is only set, because openGesture would end the gesture the drag
    // still holds.
    if (gestureParameter != nullptr)
    {
        setPlain (control, value);
        return;
    }
    openGesture (control);
    setPlain (control, value);
    closeGesture();
}

void VantrelView::updateCursor()
{
    // A held control keeps its cursor even when the pointer slides over others. A full curve shows
    // the normal cursor over the plot, since a double click there can add nothing.
    const auto c = (pointer.pressed.control != Control::none ? pointer.pressed : pointer.hover).control;
    const bool full = c == Control::plot && curve.count >= vantrel::Curve::maxPoints;
    setMouseCursor (c == Control::none || full ? juce::MouseCursor::NormalCursor : vantrel::ui::rowOf (c).cursor);
}

//==============================================================================
void VantrelView::hoverOver (Target target, juce::Point<float> position, bool armTooltip)
{
    if (! pointer.moveOver (target, position, armTooltip, now()))
        return;
    updateCursor();
    repaint();
}

void VantrelView::mouseMove (const juce::MouseEvent& e)
{
    hoverOver (targetAt (e.position), e.position, pointer.pressed.control == Control::none);
}

void VantrelView::mouseExit (const juce::MouseEvent& e)
{
    // Leaving the window disarms the wheel until the next left press inside, so scrolling that
    // merely passes over a knob goes to the host.
    pointer.wheelArmed = false;
    if (pointer.pressed.control != Control::none)
        return;   // a drag goes on outside the window
    hoverOver ({}, e.position, false);
}

void VantrelView::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    pointer.wheelArmed = true;
    pointer.tipDue = 0;
    pointer.tip = {};

    const auto t = targetAt (e.position);
    const auto c = t.control;
    if (isKnob (c))
    {
        pointer.pressed = t;
        openGesture (c);
        // The drag starts from the parameter's present value, so pressing a knob does not move it;
        // a slider jumps to the pointer at once.
        pointer.dragValue = plainValue (c);
        pointer.dragY = screenY (e);
    }
    else if (isSlider (c))
    {
        pointer.pressed = t;
        openGesture (c);
        setPlain (c, L::shape::valueAtX (e.position.x));
    }
    else if (isSwitch (c))
    {
        // Switches and buttons finish on the press and leave pointer.pressed unset, so mouseDrag
        // ignores them.
        chooseSegment (c, t.index);
    }
    else if (isButton (c))
    {
        setInOneGesture (c, plainValue (c) >= vantrel::switchThreshold ? 0.0f : 1.0f);
    }
    else if (c == Control::point)
    {
        // A press on a point only selects it. The curve is not a parameter here, so no gesture
        // opens, and the host is told on release only if a drag moved the point.
        pointer.selected = t.index;
        pointer.pressed = t;
    }
    else if (c == Control::plot)
    {
        pointer.selected = -1;
    }

    updateCursor();
    refreshAfterEdit();
}

void VantrelView::dragKnob (const juce::MouseEvent& e)
{
    const auto c = pointer.pressed.control;
    // A knob's row must name an existing parameter, since the range is read straight from it.
    const auto& range = parameterOf (c)->getNormalisableRange();
    const float y = screenY (e);
    // With a range of 0 to 100, moving up 24 pixels adds 24 * 100 / 240 = 10, or 2 with Shift.
    const float span = e.mods.isShiftDown() ? fineDragPixels : dragPixels;

    // Incremental: the reference moves with every event, so a change of
    // Shift changes the rate from there on, and overshoot builds no debt.
    pointer.dragValue = std::clamp (pointer.dragValue + (double) ((range.end - range.start) * (pointer.dragY - y) / span),
                            (double) range.start, (double) range.end);
    pointer.dragY = y;
    // setPlain snaps its own copy while dragValue keeps the fraction, so slow drags add up. On a 0
    // to 100 range in whole steps, one pixel gives 0.42 and stays at 0, a second gives 0.83 and
    // reaches 1.
    setPlain (c, (float) pointer.dragValue);
}

void VantrelView::mouseDrag (const juce::MouseEvent& e)
{
    const auto c = pointer.pressed.control;
    if (c == Control::none)
        return;

    if (isKnob (c))
    {
        dragKnob (e);
    }
    else if (isSlider (c))
    {
        setPlain (c, L::shape::valueAtX (e.position.x));
    }
    else if (c == Control::point && pointer.pressed.index < curve.count)
    {
        auto edited = curve;
        auto& point = edited.points[(size_t) pointer.pressed.index];
        // Frequency and amount follow the pointer; the point keeps its width.
        point = pointAt (e.position, point.width);
        editCurve (edited);
        pointer.curveMoved = true;
    }
    refreshAfterEdit();
}

void VantrelView::mouseUp (const juce::MouseEvent& e)
{
    closeGesture();
    if (std::exchange (pointer.curveMoved, false))
        tellHostCurveChanged();

    if (pointer.pressed.control != Control::none)
    {
        // Cleared before hoverOver, so that the cursor follows the hovered control again.
        pointer.pressed = {};
        hoverOver (targetAt (e.position), e.position, true);
        // Needed as well as the call inside hoverOver, which returns early when moveOver reports
        // false and would leave the drag's cursor in place.
        updateCursor();
    }
    refreshAfterEdit();
}

void VantrelView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() % 2 != 0)
        return;   // a triple click must not undo the double click it holds

    const auto t = targetAt (e.position);
    const auto c = t.control;
    if (isButton (c) || isSwitch (c))
        return;   // each press of the double click already acted

    if (isKnob (c) || isSlider (c))
    {
        const auto* parameter = parameterOf (c);
        // getDefaultValue is on the 0 to 1 scale, while setInOneGesture takes plain values, hence
        // the conversion. On a slider this overrides the jump made by the press.
        setInOneGesture (c, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
    else if (c == Control::point)
    {
        removePoint (t.index);
    }
    else if (c == Control::plot)
    {
        if (curve.count >= vantrel::Curve::maxPoints)
        {
            passingMessage = sixPointsMessage;
            passingMessageUntil = now() + passingMessageMs;
        }
        else
        {
            addPointAt (e.position);
        }
    }

    updateCursor();
    refreshAfterEdit();
}

void VantrelView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto t = targetAt (e.position);
    const bool takesWheel = isKnob (t.control) || (t.control == Control::point && t.index < curve.count);
    if (! pointer.wheelArmed || ! takesWheel || juce::approximatelyEqual (wheel.deltaY, 0.0f))
    {
        Component::mouseWheelMove (e, wheel);   // the wheel belongs to the host
        return;
    }

    // A stepped wheel counts as one notch per event, whatever the size of its delta.
    int notches = wheel.deltaY > 0.0f ? 1 : -1;
    if (wheel.isSmooth)
    {
        // Small smooth deltas add up until they make a notch: three of 0.1 give 0.43, 0.85 and
        // 1.28, so the third event steps once and carries 0.28 over. The cast truncates towards
        // zero, so both directions behave alike.
        pointer.wheelRemainder += wheel.deltaY / notchDelta;
        notches = (int) pointer.wheelRemainder;
        pointer.wheelRemainder -= (float) notches;
        if (notches == 0)
            return;
    }

    if (t.control == Control::point)
    {
        auto edited = curve;
        auto& width = edited.points[(size_t) t.index].width;
        // Rounding to tenths keeps repeated steps from drifting and brings odd widths onto the
        // grid: 1.04 plus one notch is 1.14, stored as 1.1 if the limits allow.
        width = std::clamp (std::round ((width + widthStep * notches) * 10.0) / 10.0,
                            vantrel::CurvePoint::minWidth, vantrel::CurvePoint::maxWidth);
        editCurve (edited);
        // The wheel has no release to wait for, so each step is reported at once.
        tellHostCurveChanged();
    }
    else
    {
        const float step = vantrel::ui::rowOf (t.control).step;
        const auto& range = parameterOf (t.control)->getNormalisableRange();
        // The result lands on a multiple of step counted from zero: with step 0.5 and value 1.3,
        // one notch gives 1.8 / 0.5 = 3.6, rounded to 4, so 2.0. The step must not be zero.
        const float v = std::round ((step * (float) notches + plainValue (t.control)) / step) * step;
        setInOneGesture (t.control, juce::jlimit (range.start, range.end, v));
    }

    pointer.tip = {};
    pointer.tipDue = 0;
    refreshAfterEdit();
}

//==============================================================================
void VantrelView::editCurve (const vantrel::Curve& edited)
{
    link.setCurve (edited);
    curve = link.getCurve();   // what the processor clamped and holds
}

void VantrelView::tellHostCurveChanged()
{
    // Clearing the flag keeps the next mouseUp from reporting the same change again.
    pointer.curveMoved = false;
    link.tellHostStateChanged();
}

void VantrelView::addPointAt (juce::Point<float> position)
{
    auto edited = curve;
    // The caller must have checked that count is below maxPoints, since this writes one past the
    // last point in use.
    edited.points[(size_t) edited.count++] = pointAt (position, newPointWidth);
    editCurve (edited);
    tellHostCurveChanged();
    pointer.selected = curve.count - 1;
    // The new point lies under a pointer that has not moved, so hover is set by hand instead of
    // waiting for a mouse move.
    pointer.hover = { Control::point, pointer.selected };
    pointer.tip = {};
    pointer.tipDue = 0;
}

void VantrelView::removePoint (int index)
{
    auto edited = curve;
    // Later points move down one place: removing index 1 of 4 copies 2 to 1 and 3 to 2, leaving 3.
    // The index must be that of an existing point.
    for (int i = index; i + 1 < edited.count; ++i)
        edited.points[(size_t) i] = edited.points[(size_t) i + 1];
    --edited.count;
    // Indices above the removed one now mean other points, so selection and hover are dropped
    // rather than adjusted.
    pointer.selected = -1;
    pointer.hover = {};
    pointer.tip = {};
    pointer.tipDue = 0;
    editCurve (edited);
    tellHostCurveChanged();
}
