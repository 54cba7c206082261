#pragma once

#include "Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

/** The editor's controls, one row each: what stands behind a control, where
    it takes the pointer, what it says and how it is worked. The hit test,
    the paint, the texts and the screen readers' regions all loop over this
    table, so a new control is a new row, its place in the layout and its
    paint. */
namespace vantrel::ui
{

/** What the pointer can act on. */
enum class Control : int
{
    none, amount, restore, mix, output, shape, autoGain, delta, bypass,
    character, quality, theme, point, plot   // plot stays last: the count below follows it
};
inline constexpr int numControls = (int) Control::plot + 1;

/** How a control is drawn and worked. */
enum class ControlKind
{
    dial,        // the large ring: dragged up and down, wheel steps
    knob,        // a small knob: dragged up and down, wheel steps
    slider,      // a horizontal track: follows the pointer
    pill,        // a rounded button: each press toggles it
    powerButton, // a round button: each press toggles it
    twoWay,      // two segments: a press chooses one
    point,       // a curve point: dragged in the plot
    plot         // the empty plot: a double-click adds a point
};

/** How a control's value reads, in the window as in a host. */
enum class ValueFormat
{
    none,
    percent,
    decibels
};

/** A value as its format writes it: "30%", "+2.3 dB"; empty for none. */
[[nodiscard]] juce::String formatValue (ValueFormat format, float value);

/** Where a control takes the pointer. */
struct HitShape
{
    enum class Form
    {
        nowhere,
        disc,
        rectangle,
        segments
    };

    Form form = Form::nowhere;
    juce::Rectangle<float> area;               // the rectangle, or the square around the disc
    const layout::Switch* twoWay = nullptr;   // the segments, for `segments`

    [[nodiscard]] static HitShape disc (float cx, float cy, float radius) noexcept;
    [[nodiscard]] static HitShape rectangle (juce::Rectangle<float> r) noexcept;
    [[nodiscard]] static HitShape segments (const layout::Switch& s) noexcept;

    /** The segment under a point (0 for a shape in one piece), or −1. */
    [[nodiscard]] int at (juce::Point<float> p) const noexcept;

    /** The area of segment `index`, or of the whole shape. */
    [[nodiscard]] juce::Rectangle<float> bounds (int index = -1) const noexcept;
};

/** One control's facts: what only the editor knows. Its title, value
    format, range and choices come from the parameter behind it. */
struct ControlRow
{
    Control control;
    ControlKind kind;
    const char* parameterId;            // null where no parameter stands behind it
    const char* ownTitle;               // the title of a control without a parameter
    HitShape hit;                       // nowhere for points and the plot (found in the curve)
    std::array<const char*, 2> tips;    // the tooltip, per segment for two-way switches
    int summarySegment;                 // the segment whose tooltip also speaks for the whole switch
    float step;                         // plain units of a wheel notch and of a screen reader's step
    juce::MouseCursor::StandardCursorType cursor;
    juce::AccessibilityRole role;
    bool accentWhenOn = false;          // a button that changes what is heard shows the accent colour when on
    std::array<const char*, 2> ends {}; // a slider's words for its left and right ends
    std::optional<float> arcFrom {};    // a knob whose value arc starts, marked, at this plain value rather than the sweep's start

    /** Its label, and the name screen readers read: the parameter's name. */
    [[nodiscard]] juce::String title() const;

    /** How its value reads under it, from the parameter's kind. */
    [[nodiscard]] ValueFormat format() const noexcept;

    /** A two-way switch's segment label: the parameter's choice, or the
        layout's own label for a switch without a parameter. */
    [[nodiscard]] juce::String segmentLabel (int segment) const;
};

/** Every control, in the order the hit test tries them. */
[[nodiscard]] const std::array<ControlRow, numControls - 1>& controlTable() noexcept;

/** The row of a control; none has no row. */
[[nodiscard]] const ControlRow& rowOf (Control control) noexcept;

/** The tooltip of a control's segment (0 for controls in one piece). */
[[nodiscard]] juce::String tipOf (Control control, int segment);

} // namespace vantrel::ui
