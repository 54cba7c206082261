#pragma once

// The tests' window into the view model: its snapshot, selection and
// timers, and a record of what it repaints, without a display.

#include "ui/VantrelView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

struct VantrelViewProbe
{
    VantrelView& view;

    void tick (double nowMs, juce::uint32 counterMs) { view.tick (nowMs, counterMs); }
    void refreshAfterEdit() { view.refreshAfterEdit(); }

    VantrelView::State& state() { return view.state; }
    int& selected() { return view.pointer.selected; }
    VantrelView::Target& hover() { return view.pointer.hover; }
    VantrelView::Target& pressed() { return view.pointer.pressed; }
    VantrelView::Target& tip() { return view.pointer.tip; }
    juce::String& note() { return view.note; }
    juce::uint32& noteUntil() { return view.noteUntil; }
    auto& displayCurve() { return view.displayCurve; }
    const vantrel::Curve& curve() { return view.curve; }
    const vantrel::ui::Theme* theme() { return &view.theme.get(); }
    juce::String stateLine() { return view.stateLine(); }
    /** How often the region of curve point `k` (0 … 5) or of a control
        (6 + control) announced a change. */
    int announcements (size_t slot) { return view.regionFor[slot] != nullptr ? view.regionFor[slot]->getAnnouncedChanges() : -1; }
    juce::Rectangle<float> stateLineArea() { return view.stateLineArea (view.stateLine()); }
    juce::Rectangle<float> readoutArea (int index) { return view.readoutArea (index); }
};

namespace vantrel::test
{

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

} // namespace vantrel::test
