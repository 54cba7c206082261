#include "VantrelView.h"

#include "Layout.h"
#include "Painting.h"
#include "dsp/Parameters.h"
#include "plugin/ValueText.h"

#include <cmath>

namespace
{
    using Control = VantrelView::Control;

    constexpr int timerHz = 60;
    // While nothing moves on screen (no sound shown, no pointer, no pending
    // tooltip or passing message) the view only watches for changes, a few times a
    // second, so an idle window costs next to nothing.
    constexpr int idleTimerHz = 10;

    // The analyser frame grown by 2 on every side, in whole units: what a
    // tick repaints while sound is shown.
    const juce::Rectangle<int> analyserRepaintArea = vantrel::ui::layout::analyser.expanded (2.0f).getSmallestIntegerContainer();

    using vantrel::texts::percent;

    juce::String frequencyText (double freq)
    {
        constexpr double oneDecimalLimit = 9950.0;   // one decimal would read 10.0 from here on
        if (freq < 1000.0)
            return juce::String ((long long) std::nearbyint (freq)) + " Hz";
        if (freq < oneDecimalLimit)
            return juce::String (freq / 1000.0, 1) + " kHz";
        return juce::String ((long long) std::nearbyint (freq / 1000.0)) + " kHz";
    }
}

//==============================================================================
VantrelView::VantrelView (EditorLink& processor)
    : link (processor)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setOpaque (true);
    setSize ((int) vantrel::ui::layout::canvasWidth, (int) vantrel::ui::layout::canvasHeight);
    setTitle ("Vantrel");
    background.setBounds (vantrel::ui::layout::background);
    addAndMakeVisible (background);

    state = readState();
    refreshCurve();

    buildAccessibility();
    announcedCurve = curve;
    syncAccessibility();

    lastTick = juce::Time::getMillisecondCounterHiRes();
    startTimerHz (timerHz);
}

VantrelView::~VantrelView()
{
    stopTimer();

    // A window closed in the middle of a drag must not leave the host's gesture open.
    closeGesture();

    // Children go before the groups that hold them.
    while (! regions.empty())
        regions.pop_back();
}

//==============================================================================
VantrelView::State VantrelView::readState() const
{
    State s;
    for (const auto& row : vantrel::ui::controlTable())
        if (row.parameterId != nullptr)
            s[row.control] = plainValue (row.control);
    s[Control::theme] = link.isDarkTheme() ? 1.0f : 0.0f;
    s.latencyMs = s.segment (Control::quality) == 1 ? link.getLatencyMilliseconds() : 0;
    s.curveGeneration = link.getCurveGeneration();
    return s;
}

void VantrelView::refreshCurve()
{
    curve = link.getCurve();

    // A point that went away (a restored state, a removal) can never stay
    // selected, hovered, pressed or tooltipped.
    pointer.forgetPointsFrom (curve.count);

    if (state.segment (Control::quality) == 0 && (displayGeneration != state.curveGeneration || displayQuality != 0))
        displayCurve = link.getDisplayCurve();

    displayGeneration = state.curveGeneration;
    displayQuality = state.segment (Control::quality);
}

void VantrelView::refreshAfterEdit()
{
    state = readState();
    refreshCurve();
    syncAccessibility();
    repaint();
}

void VantrelView::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes(), juce::Time::getMillisecondCounter());

    const bool idle = ! wasAudible && pointer.isIdle() && passingMessageUntil == 0;
    if (const int hz = idle ? idleTimerHz : timerHz; getTimerInterval() != 1000 / hz)
        startTimerHz (hz);
}

void VantrelView::tick (double nowMs, juce::uint32 counterMs)
{
    const double dt = (nowMs - lastTick) / 1000.0;
    lastTick = nowMs;

    auto& analyser = link.getAnalyser();
    analyser.refresh (dt);
    if (analyser.isAudible() || wasAudible)
        repaint (analyserRepaintArea);
    wasAudible = analyser.isAudible();

    if (pointer.showTooltipIfDue (counterMs))
        repaint();

    if (vantrel::ui::reached (passingMessageUntil, counterMs))
    {
        passingMessageUntil = 0;
        passingMessage.clear();
        repaint (analyserRepaintArea);
    }

    const auto now = readState();
    if (now == state)
        return;

    // The window around the canvas is filled with the theme's ground too.
    if (now.isOn (Control::theme) != state.isOn (Control::theme))
        if (auto* window = getParentComponent())
            window->repaint();

    state = now;
    refreshCurve();
    syncAccessibility();
    repaint();
}

//==============================================================================
juce::String VantrelView::valueText (Control control) const
{
    return control != Control::none ? vantrel::ui::formatValue (vantrel::ui::rowOf (control).format(), state[control]) : juce::String();
}

juce::String VantrelView::pointText (int index) const
{
    if (index < 0 || index >= curve.count)
        return {};

    const auto& point = curve.points[(size_t) index];
    return frequencyText (point.freq) + "  " + percent (point.amount * 100.0) + "  "
         + juce::String (point.width, 1) + " oct";
}

juce::String VantrelView::tipText (Target target) const
{
    return vantrel::ui::tipOf (target.control, target.index);
}
