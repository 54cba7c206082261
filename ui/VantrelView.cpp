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
    // tooltip or note) the view only watches for changes, a few times a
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

    // A deadline of 0 never fires; the counter wraps every 49.7 days.
    bool reached (juce::uint32 deadline, juce::uint32 now) noexcept
    {
        return deadline - 1u < now;
    }
}

//==============================================================================
VantrelView::VantrelView (VantrelProcessor& owner)
    : processor (owner)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setOpaque (true);
    setSize ((int) vantrel::ui::layout::canvasWidth, (int) vantrel::ui::layout::canvasHeight);
    setTitle ("Vantrel");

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
    auto& tree = processor.getParameterTree();
    auto plain = [&tree] (const char* id)
    {
        const auto* parameter = tree.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    State s;
    s.amount = plain (vantrel::ids::amount);
    s.shape = plain (vantrel::ids::shape);
    s.restore = plain (vantrel::ids::restore);
    s.mix = plain (vantrel::ids::mix);
    s.output = plain (vantrel::ids::output);
    s.autoGain = plain (vantrel::ids::autoGain) >= vantrel::switchThreshold;
    s.delta = plain (vantrel::ids::delta) >= vantrel::switchThreshold;
    s.bypass = plain (vantrel::ids::bypass) >= vantrel::switchThreshold;
    s.character = (int) std::nearbyint (plain (vantrel::ids::character));
    s.quality = (int) std::nearbyint (plain (vantrel::ids::quality));
    s.dark = processor.darkTheme.load();
    s.latencyMs = s.quality == 1 ? processor.getLatencyMilliseconds() : 0;
    s.curveGeneration = processor.getCurveGeneration();
    return s;
}

void VantrelView::refreshCurve()
{
    curve = processor.getCurve();

    // A point that went away (a restored state, a removal) can never stay
    // selected, hovered, pressed or tooltipped.
    const int count = curve.count;
    if (selected >= count)
        selected = -1;
    for (auto* target : { &hover, &pressed, &tip })
        if (target->control == Control::point && target->index >= count)
            *target = {};

    if (state.quality == 0 && (displayGeneration != state.curveGeneration || displayQuality != 0))
        displayCurve = processor.getDisplayCurve();

    displayGeneration = state.curveGeneration;
    displayQuality = state.quality;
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

    const bool idle = ! wasAudible && hover.control == Control::none && pressed.control == Control::none && tipDue == 0 && noteUntil == 0;
    if (const int hz = idle ? idleTimerHz : timerHz; getTimerInterval() != 1000 / hz)
        startTimerHz (hz);
}

void VantrelView::tick (double nowMs, juce::uint32 counterMs)
{
    const double dt = (nowMs - lastTick) / 1000.0;
    lastTick = nowMs;

    auto& analyser = processor.getAnalyser();
    analyser.refresh (dt);
    if (analyser.isAudible() || wasAudible)
        repaint (analyserRepaintArea);
    wasAudible = analyser.isAudible();

    if (reached (tipDue, counterMs))
    {
        tipDue = 0;
        if (hover.control != Control::none && pressed.control == Control::none)
        {
            tip = hover;
            repaint();
        }
    }

    if (reached (noteUntil, counterMs))
    {
        noteUntil = 0;
        note.clear();
        repaint (analyserRepaintArea);
    }

    const auto now = readState();
    if (now == state)
        return;

    // The window around the canvas is filled with the theme's ground too.
    if (now.dark != state.dark)
        if (auto* window = getParentComponent())
            window->repaint();

    state = now;
    refreshCurve();
    syncAccessibility();
    repaint();
}

//==============================================================================
float VantrelView::shown (Control control) const noexcept
{
    switch (control)
    {
        case Control::amount:    return state.amount;
        case Control::restore:   return state.restore;
        case Control::mix:       return state.mix;
        case Control::output:    return state.output;
        case Control::shape:     return state.shape;
        case Control::autoGain:  return state.autoGain ? 1.0f : 0.0f;
        case Control::delta:     return state.delta ? 1.0f : 0.0f;
        case Control::bypass:    return state.bypass ? 1.0f : 0.0f;
        case Control::character: return (float) state.character;
        case Control::quality:   return (float) state.quality;
        case Control::theme:     return state.dark ? 1.0f : 0.0f;
        case Control::none: case Control::point: case Control::plot: break;
    }
    return 0.0f;
}

juce::String VantrelView::valueText (Control control) const
{
    return control != Control::none ? vantrel::ui::formatValue (vantrel::ui::rowOf (control).format, shown (control)) : juce::String();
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
