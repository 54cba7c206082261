// The invisible regions that let screen readers read and operate the
// painted controls, and the announcements of their changes.

#include "VantrelView.h"

#include <cmath>
#include <limits>

namespace
{
    namespace L = vantrel::ui::layout;
    using Control = VantrelView::Control;
    using vantrel::ui::AccessibleRegion;

    using vantrel::ui::ControlKind, vantrel::ui::ControlRow;

    // The slots after the points' are the controls'.
    constexpr int slotOf (Control control) noexcept { return vantrel::Curve::maxPoints + (int) control; }
    constexpr int curveSlot = slotOf (Control::plot);
    // Control::plot has to stay the last control: the region array has maxPoints + numControls
    // slots, so the curve's slot is its last valid index, and a control added behind it stops the
    // build here.
    static_assert (curveSlot + 1 == vantrel::Curve::maxPoints + VantrelView::numControls, "a slot for every control, the curve's last");
}

// Every region is created here and owned by `regions`, which the destructor empties from the back.
// A group must therefore be added before the regions inside it, so that the children are gone
// before their parent.
AccessibleRegion& VantrelView::addRegion (juce::Component& parent, juce::Rectangle<float> bounds, const juce::String& title,
                                          const juce::String& help, AccessibleRegion::Model model)
{
    // The vector holds pointers, so a region stays at its address when the vector grows. The
    // returned reference and the raw pointers in regionFor depend on that.
    auto& region = *regions.emplace_back (std::make_unique<AccessibleRegion> (std::move (model)));
    region.setTitle (title);
    region.setHelpText (help);
    // Clicks must fall through to the view, which does its own hit testing; a region that took
    // them would cut the painted control beneath it off from the pointer.
    region.setInterceptsMouseClicks (false, false);
    region.setWantsKeyboardFocus (false);
    region.setMouseClickGrabsKeyboardFocus (false);
    // Bounds come in view coordinates and are made relative to the parent. This works for one
    // level of nesting: a group's position is relative to the view, and the view itself is still
    // at the origin while its constructor builds the regions.
    region.setBounds (bounds.getSmallestIntegerContainer() - parent.getPosition());
    parent.addAndMakeVisible (region);
    return region;
}

void VantrelView::addSlider (const ControlRow& row)
{
    const auto control = row.control;
    // The parameter is used without a null check, so a row of a dial, knob or slider kind must
    // name one.
    const auto& range = parameterOf (control)->getNormalisableRange();
    AccessibleRegion::Model model;
    model.role = row.role;
    model.text = [this, control] { return valueText (control); };
    model.read = [this, control] { return (double) plainValue (control); };
    // The spoken text is formatted from the snapshot in `state`, so the snapshot is read again
    // right after the write; otherwise the old value would be read out until the next tick.
    model.write = [this, control] (double v) { setInOneGesture (control, (float) v); refreshAfterEdit(); };
    model.minimum = range.start;
    model.maximum = range.end;
    model.interval = row.step;
    regionFor[(size_t) slotOf (control)] = &addRegion (*this, row.hit.bounds(), row.title(), tipText ({ control, 0 }), std::move (model));
}

void VantrelView::addToggle (const ControlRow& row)
{
    const auto control = row.control;
    AccessibleRegion::Model model;
    model.role = row.role;
    model.text = [this, control] { return plainValue (control) >= vantrel::switchThreshold ? juce::String ("on") : juce::String ("off"); };
    model.isOn = [this, control] { return plainValue (control) >= vantrel::switchThreshold; };
    model.press = [this, control] { setInOneGesture (control, plainValue (control) >= vantrel::switchThreshold ? 0.0f : 1.0f); refreshAfterEdit(); };
    regionFor[(size_t) slotOf (control)] = &addRegion (*this, row.hit.bounds(), row.title(), tipText ({ control, 0 }), std::move (model));
}

void VantrelView::addSwitch (const ControlRow& row)
{
    const auto control = row.control;
    AccessibleRegion::Model group;
    group.role = row.role;
    // The lambda keeps a reference to the row itself, so the control table has to outlive the
    // regions and its rows must not move.
    group.text = [this, &row] { return row.segmentLabel (segmentOf (row.control)); };
    auto& groupRegion = addRegion (*this, row.hit.bounds(), row.title(), tipText ({ control, row.summarySegment }), std::move (group));
    regionFor[(size_t) slotOf (control)] = &groupRegion;

    for (int i = 0; i < 2; ++i)
    {
        AccessibleRegion::Model segment;
        segment.role = juce::AccessibilityRole::radioButton;
        segment.isOn = [this, control, i] { return segmentOf (control) == i; };
        segment.press = [this, control, i] { chooseSegment (control, i); refreshAfterEdit(); };
        // The segments are not entered in regionFor. When the choice changes, syncAccessibility
        // announces the group, whose text is the label of the chosen segment.
        addRegion (groupRegion, row.hit.bounds (i), row.segmentLabel (i), tipText ({ control, i }), std::move (segment));
    }
}

void VantrelView::writePointAmount (int index, double percent)
{
    // A region can still be asked to write after its point went away; such a write is dropped
    // before it reaches an unused slot of the array.
    if (index >= curve.count)
        return;
    auto edited = curve;
    // The region works in percent and the curve in factors: 50 becomes 0.5, which is then held
    // within the limits of a point.
    edited.points[(size_t) index].amount = std::clamp (percent / 100.0, vantrel::CurvePoint::minAmount, vantrel::CurvePoint::maxAmount);
    editCurve (edited);
    tellHostCurveChanged();
    refreshAfterEdit();
}

void VantrelView::addCurveRegions (const ControlRow& row)
{
    AccessibleRegion::Model group;
    group.role = row.role;
    group.text = [this] { return juce::String (curve.count) + (curve.count == 1 ? " point" : " points"); };
    auto& groupRegion = addRegion (*this, row.hit.bounds(), row.title(), tipText ({ Control::plot, 0 }), std::move (group));
    regionFor[curveSlot] = &groupRegion;

    const auto& pointRow = vantrel::ui::rowOf (Control::point);
    // Regions for the largest possible number of points are made once, and syncAccessibility shows
    // the first curve.count of them. Adding or removing a point thus creates and destroys no
    // region, and regionFor stays valid.
    for (int k = 0; k < vantrel::Curve::maxPoints; ++k)
    {
        AccessibleRegion::Model point;
        point.role = pointRow.role;
        point.text = [this, k] { return pointText (k); };
        point.read = [this, k] { return k < curve.count ? 100.0 * curve.points[(size_t) k].amount : 100.0; };
        point.write = [this, k] (double v) { writePointAmount (k, v); };
        point.minimum = 100.0 * vantrel::CurvePoint::minAmount;
        point.maximum = 100.0 * vantrel::CurvePoint::maxAmount;
        point.interval = pointRow.step;
        // The bounds are empty here because the point's place is not known yet; the first
        // syncAccessibility, which the constructor calls after this, sets them. Titles count from
        // 1, so k = 0 ends in "1".
        regionFor[(size_t) k] = &addRegion (groupRegion, {}, juce::String (pointRow.title()) + " " + juce::String (k + 1),
                                            tipText ({ Control::point, k }), std::move (point));
    }
}

void VantrelView::buildAccessibility()
{
    for (const auto& row : vantrel::ui::controlTable())
    {
        switch (row.kind)
        {
            case ControlKind::dial:
            case ControlKind::knob:
            case ControlKind::slider:      addSlider (row); break;
            case ControlKind::pill:
            case ControlKind::powerButton: addToggle (row); break;
            case ControlKind::twoWay:      addSwitch (row); break;
            case ControlKind::plot:        addCurveRegions (row); break;
            case ControlKind::point:       break;   // within the plot's group
        }
    }
    // NaN marks a control that has not been announced yet. The first sync then stores the values
    // silently instead of announcing every control as the window opens.
    for (auto& value : announcedValues)
        value = std::numeric_limits<float>::quiet_NaN();
}

// Works from the view's own copy of the curve, so refreshCurve has to run first; otherwise regions
// are placed and announced for the previous points.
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
            // The box is computed in view coordinates, but the region's parent is the plot's
            // group, so the plot's corner is subtracted. This relies on the group's area starting
            // at that same corner.
            region->setBounds (box.getSmallestIntegerContainer() - L::plot.getPosition().toInt());
        }
    }

    // Each control is announced when what it shows changed.
    for (const auto& row : vantrel::ui::controlTable())
    {
        const auto control = row.control;
        auto* region = regionFor[(size_t) slotOf (control)];
        if (region == nullptr || row.kind == ControlKind::plot)
            continue;
        // A two-way switch is compared by segment, so a raw value that moves without changing the
        // segment causes no announcement.
        const float shown = row.kind == ControlKind::twoWay ? (float) segmentOf (control) : plainValue (control);
        auto& announcedValue = announcedValues[(size_t) control];
        // NaN compares equal to nothing, so without the second test the first sync would take
        // every control for changed.
        if (! juce::approximatelyEqual (shown, announcedValue) && ! std::isnan (announcedValue))
            region->valueChanged();
        announcedValue = shown;
    }

    // A drag moves one point: only it is announced, and the group only when
    // the number of points changed.
    if (curve.count != announcedCurve.count)
        regionFor[curveSlot]->valueChanged();
    // The index is tested first, so a new point is not compared with a slot that held none. If the
    // second of three points goes and the third takes its place, slot 0 is unchanged and stays
    // quiet, slot 1 is announced, and slot 2 is no longer visited.
    for (int k = 0; k < curve.count; ++k)
        if (k >= announcedCurve.count || ! (curve.points[(size_t) k] == announcedCurve.points[(size_t) k]))
            regionFor[(size_t) k]->valueChanged();
    announcedCurve = curve;
}
