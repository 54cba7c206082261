// The invisible regions that let screen readers read and operate the
// painted controls, and the announcements of their changes.

#include "VantrelView.h"

namespace
{
    namespace L = vantrel::ui::layout;
    using Control = VantrelView::Control;
    using vantrel::ui::AccessibleRegion;

    // The slots after the points' are the controls'.
    constexpr int slotOf (Control control) noexcept { return vantrel::Curve::maxPoints + (int) control; }
    constexpr int curveSlot = slotOf (Control::display);
    static_assert (curveSlot + 1 == vantrel::Curve::maxPoints + VantrelView::numControls, "a slot for every control, the curve's last");

    // The squares around the hit circles of the knobs and of Bypass.
    juce::Rectangle<float> squareAround (float cx, float cy, float radius) noexcept
    {
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }
}

AccessibleRegion& VantrelView::addRegion (juce::Component& parent, juce::Rectangle<float> bounds, const juce::String& title,
                                          const juce::String& help, AccessibleRegion::Model model)
{
    auto& region = *regions.emplace_back (std::make_unique<AccessibleRegion> (std::move (model)));
    region.setTitle (title);
    region.setHelpText (help);
    region.setInterceptsMouseClicks (false, false);
    region.setWantsKeyboardFocus (false);
    region.setMouseClickGrabsKeyboardFocus (false);
    region.setBounds (bounds.getSmallestIntegerContainer() - parent.getPosition());
    parent.addAndMakeVisible (region);
    return region;
}

void VantrelView::addSlider (Control control, juce::Rectangle<float> bounds, const char* title)
{
    const auto& range = parameterOf (control)->getNormalisableRange();
    AccessibleRegion::Model model;
    model.role = juce::AccessibilityRole::slider;
    model.text = [this, control] { return valueText (control); };
    model.read = [this, control] { return (double) plainValue (control); };
    model.write = [this, control] (double v) { setInOneGesture (control, (float) v); refreshAfterEdit(); };
    model.minimum = range.start;
    model.maximum = range.end;
    model.interval = control == Control::output ? 0.5 : 1.0;
    regionFor[(size_t) slotOf (control)] = &addRegion (*this, bounds, title, tipText ({ control, 0 }), std::move (model));
}

void VantrelView::addToggle (Control control, juce::Rectangle<float> bounds, const char* title)
{
    AccessibleRegion::Model model;
    model.role = juce::AccessibilityRole::toggleButton;
    model.text = [this, control] { return plainValue (control) >= vantrel::switchThreshold ? juce::String ("on") : juce::String ("off"); };
    model.isOn = [this, control] { return plainValue (control) >= 0.5f; };
    model.press = [this, control] { setInOneGesture (control, plainValue (control) >= vantrel::switchThreshold ? 0.0f : 1.0f); refreshAfterEdit(); };
    regionFor[(size_t) slotOf (control)] = &addRegion (*this, bounds, title, tipText ({ control, 0 }), std::move (model));
}

void VantrelView::addSwitch (Control control, const L::Switch& layout, const char* title, int helpSegment,
                             std::function<int()> selection, std::function<void (int)> choose)
{
    AccessibleRegion::Model group;
    group.text = [selection, &layout] { return juce::String (layout.segments[selection() == 0 ? 0 : 1].label); };
    auto& groupRegion = addRegion (*this, { layout.x, layout.y, layout.width(), layout.h }, title, tipText ({ control, helpSegment }),
                                   std::move (group));
    regionFor[(size_t) slotOf (control)] = &groupRegion;

    for (int i = 0; i < 2; ++i)
    {
        AccessibleRegion::Model segment;
        segment.role = juce::AccessibilityRole::radioButton;
        segment.isOn = [selection, i] { return selection() == i; };
        segment.press = [this, choose, i] { choose (i); refreshAfterEdit(); };
        addRegion (groupRegion, { layout.segmentX (i), layout.y, layout.segments[(size_t) i].width, layout.h },
                   layout.segments[(size_t) i].label, tipText ({ control, i }), std::move (segment));
    }
}

void VantrelView::writePointAmount (int index, double percent)
{
    if (index >= curve.count)
        return;
    auto edited = curve;
    edited.points[(size_t) index].amount = std::clamp (percent / 100.0, vantrel::CurvePoint::minAmount, vantrel::CurvePoint::maxAmount);
    editCurve (edited);
    tellHostCurveChanged();
    refreshAfterEdit();
}

void VantrelView::addCurveRegions()
{
    AccessibleRegion::Model group;
    group.text = [this] { return juce::String (curve.count) + (curve.count == 1 ? " point" : " points"); };
    auto& groupRegion = addRegion (*this, L::plot, "Thinning curve", tipText ({ Control::display, 0 }), std::move (group));
    regionFor[curveSlot] = &groupRegion;

    for (int k = 0; k < vantrel::Curve::maxPoints; ++k)
    {
        AccessibleRegion::Model point;
        point.role = juce::AccessibilityRole::slider;
        point.text = [this, k] { return pointText (k); };
        point.read = [this, k] { return k < curve.count ? 100.0 * curve.points[(size_t) k].amount : 100.0; };
        point.write = [this, k] (double v) { writePointAmount (k, v); };
        point.minimum = 0.0;
        point.maximum = 200.0;
        point.interval = 1.0;
        regionFor[(size_t) k] = &addRegion (groupRegion, {}, "Curve point " + juce::String (k + 1),
                                            tipText ({ Control::point, k }), std::move (point));
    }
}

void VantrelView::buildAccessibility()
{
    addSlider (Control::amount, squareAround (L::amount::cx, L::amount::cy, L::amount::hit), "Amount");
    addSlider (Control::shape, L::shape::hit, "Shape");
    addSlider (Control::restore, squareAround (L::small::cx[0], L::small::cy, L::small::hit), "Restore");
    addSlider (Control::mix, squareAround (L::small::cx[1], L::small::cy, L::small::hit), "Mix");
    addSlider (Control::output, squareAround (L::small::cx[2], L::small::cy, L::small::hit), "Output");
    addToggle (Control::autoGain, L::autoGain, "Auto gain");
    addToggle (Control::delta, L::delta, "Delta");
    addSwitch (Control::character, L::character, "Character", 0,
               [this] { return state.character; }, [this] (int i) { setInOneGesture (Control::character, (float) i); });
    addSwitch (Control::quality, L::quality, "Quality", 0,
               [this] { return state.quality; }, [this] (int i) { setInOneGesture (Control::quality, (float) i); });
    addToggle (Control::bypass, squareAround (L::bypass::cx, L::bypass::cy, L::bypass::hit), "Bypass");
    addCurveRegions();
    addSwitch (Control::theme, L::theme, "Theme", 1,
               [this] { return state.dark ? 1 : 0; }, [this] (int i) { processor.setDarkTheme (i == 1); });
}

void VantrelView::syncAccessibility()
{
    for (int k = 0; k < vantrel::Curve::maxPoints; ++k)
    {
        auto* region = regionFor[(size_t) k];
        if (region == nullptr)
            continue;
        const bool shown = k < curve.count;
        region->setVisible (shown);
        if (shown)
        {
            const auto at = L::pointPosition (curve.points[(size_t) k]);
            const auto box = juce::Rectangle<float> { at.x - L::pointHit, at.y - L::pointHit, 2.0f * L::pointHit, 2.0f * L::pointHit };
            region->setBounds (box.getSmallestIntegerContainer() - L::plot.getPosition().toInt());
        }
    }

    auto announce = [this] (Control control, bool changed)
    {
        if (auto* region = regionFor[(size_t) slotOf (control)]; changed && region != nullptr)
            region->valueChanged();
    };
    auto moved = [] (float a, float b) { return ! juce::approximatelyEqual (a, b); };
    announce (Control::amount, moved (state.amount, announced.amount));
    announce (Control::shape, moved (state.shape, announced.shape));
    announce (Control::restore, moved (state.restore, announced.restore));
    announce (Control::mix, moved (state.mix, announced.mix));
    announce (Control::output, moved (state.output, announced.output));
    announce (Control::autoGain, state.autoGain != announced.autoGain);
    announce (Control::delta, state.delta != announced.delta);
    announce (Control::bypass, state.bypass != announced.bypass);
    announce (Control::character, state.character != announced.character);
    announce (Control::quality, state.quality != announced.quality);
    announce (Control::theme, state.dark != announced.dark);

    // A drag moves one point: only it is announced, and the group only when
    // the number of points changed.
    if (state.curveGeneration != announced.curveGeneration)
    {
        if (curve.count != announcedCurve.count)
            regionFor[curveSlot]->valueChanged();
        for (int k = 0; k < curve.count; ++k)
            if (k >= announcedCurve.count || ! (curve.points[(size_t) k] == announcedCurve.points[(size_t) k]))
                regionFor[(size_t) k]->valueChanged();
    }
    announced = state;
    announcedCurve = curve;
}
