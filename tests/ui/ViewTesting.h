#pragma once

// Driving the editor's view as a user and a host do, without a display:
// synthesised pointer events, its clock, a record of what it repaints, and
// a link to the processor that can stand in for what the processor answers.

#include "ui/VantrelView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

namespace vantrel::test
{

inline juce::ModifierKeys leftButton (bool shift = false)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
}

/** A pointer event at `p` in view units, as the framework delivers it. */
inline juce::MouseEvent pointerEvent (juce::Component& view, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &view, &view, time, p, time, clicks, false };
}

inline void click (juce::Component& view, juce::Point<float> p)
{
    view.mouseDown (pointerEvent (view, p, leftButton()));
    view.mouseUp (pointerEvent (view, p));
}

/** The view's clock in tests: each tick a frame of the 60 Hz timer later. */
struct TickClock
{
    double now = 1000.0;

    void tick (VantrelView& view) { tick (view, (juce::uint32) (now + frameMs)); }

    /** A tick with the given 32-bit counter, which times the tooltip and
        the passing message against the system's counter. */
    void tick (VantrelView& view, juce::uint32 counterMs)
    {
        now += frameMs;
        view.tick (now, counterMs);
    }

    static constexpr double frameMs = 1000.0 / 60.0;
};

/** Rests the pointer on `p` until its tooltip is due, and ticks the view
    then. */
inline void restOn (VantrelView& view, TickClock& clock, juce::Point<float> p)
{
    view.mouseMove (pointerEvent (view, p));
    clock.tick (view, juce::Time::getMillisecondCounter() + vantrel::ui::PointerState::tooltipDelayMs + 1);
}

/** Records the areas a component repaints: the framework tells a cached
    image about every repaint before anything reaches a screen. The
    component owns it (see `recordRepaints`). */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { whole = true; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
    void releaseResources() override {}

    /** Whether the whole component was repainted since the last call, and
        which areas were. */
    bool takeWhole() { return std::exchange (whole, false); }
    juce::Array<juce::Rectangle<int>> takeAreas() { return std::exchange (areas, {}); }

    bool whole = false;
    juce::Array<juce::Rectangle<int>> areas;
};

inline RepaintRecorder& recordRepaints (juce::Component& component)
{
    auto* recorder = new RepaintRecorder();
    component.setVisible (true);
    component.setCachedComponentImage (recorder);
    return *recorder;
}

/** An accessible region by title, searched through the component tree,
    hidden ones too; null for none. */
inline vantrel::ui::AccessibleRegion* regionTitled (juce::Component& from, const juce::String& title)
{
    for (auto* child : from.getChildren())
    {
        if (auto* r = dynamic_cast<vantrel::ui::AccessibleRegion*> (child); r != nullptr && r->getTitle() == title)
            return r;
        if (auto* found = regionTitled (*child, title))
            return found;
    }
    return nullptr;
}

/** Passes everything to a real link, counts how often the view asks for
    the Live curve, and answers with a given one when told to. */
struct LinkSpy : EditorLink
{
    explicit LinkSpy (EditorLink& real) : link (real) {}

    juce::RangedAudioParameter* parameter (const juce::String& id) const override { return link.parameter (id); }
    void setCurve (const vantrel::Curve& curve) override { link.setCurve (curve); }
    vantrel::Curve getCurve() const override { return link.getCurve(); }
    int getCurveGeneration() const noexcept override { return link.getCurveGeneration(); }
    DisplayCurve getDisplayCurve() override
    {
        ++displayCurveReads;
        return liveCurve.value_or (link.getDisplayCurve());
    }
    int getLatencyMilliseconds() const noexcept override { return link.getLatencyMilliseconds(); }
    Analyser& getAnalyser() noexcept override { return link.getAnalyser(); }
    bool isDarkTheme() const noexcept override { return link.isDarkTheme(); }
    void setDarkTheme (bool dark) override { link.setDarkTheme (dark); }
    void tellHostStateChanged() override { link.tellHostStateChanged(); }

    EditorLink& link;
    int displayCurveReads = 0;
    std::optional<DisplayCurve> liveCurve;
};

} // namespace vantrel::test
