/*
 * Holds one fixed table of the editor's controls and the lookups that read it. A row ties a
 * control to its hit area, tooltips and either a parameter or a title of its own. Hit areas are
 * built from the layout's constants, so geometry isn't repeated here. Titles, value formats and
 * choice names are fetched from the parameter at each call, and only controls without one fall
 * back to their own words. Lookups by control depend on the rows standing in the enumeration's
 * order.
 */
#include "Controls.h"

#include "dsp/Curve.h"
#include "dsp/Parameters.h"
#include "plugin/ValueText.h"

namespace vantrel::ui
{

juce::String formatValue (ValueFormat format, float value)
{
    switch (format)
    {
        case ValueFormat::percent:  return texts::percent (value);
        case ValueFormat::decibels: return texts::decibels (value);
        case ValueFormat::none:     break;
    }
    return {};
}

// Keeps only the enclosing square; `at` recovers the centre and radius from it. Amount's centre
// (808, 222) and radius 106 give a square from (702, 116), 212 on a side.
HitShape HitShape::disc (float cx, float cy, float radius) noexcept
{
    return { Form::disc, { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius }, nullptr };
}

HitShape HitShape::rectangle (juce::Rectangle<float> r) noexcept
{
    return { Form::rectangle, r, nullptr };
}

// Stores the address of `s`, not a copy, so the switch must outlive the shape, as the layout's
// constants do; a temporary would leave it dangling.
HitShape HitShape::segments (const layout::Switch& s) noexcept
{
    return { Form::segments, { s.x, s.y, s.width(), s.h }, &s };
}

// 0 is a hit, so test the result against −1 and not for truth. A point exactly on a disc's edge
// counts as inside, while a switch leaves out its right and bottom edges.
int HitShape::at (juce::Point<float> p) const noexcept
{
    switch (form)
    {
        case Form::disc:      return layout::withinDisc (p, area.getCentreX(), area.getCentreY(), area.getWidth() / 2.0f) ? 0 : -1;
        case Form::rectangle: return area.contains (p) ? 0 : -1;
        case Form::segments:  return twoWay->segmentAt (p);
        case Form::nowhere:   break;
    }
    return -1;
}

juce::Rectangle<float> HitShape::bounds (int index) const noexcept
{
    // A negative index asks for the whole shape, and shapes in one piece ignore the index, so
    // `twoWay` is read only where it was set.
    if (form != Form::segments || index < 0)
        return area;
    // For Quality, segment 1 starts at 648 + 52 = 700 and is 52 wide.
    return { twoWay->segmentX (index), twoWay->y, twoWay->segments[(size_t) index].width, twoWay->h };
}

namespace
{
    namespace L = layout;
    using Cursor = juce::MouseCursor::StandardCursorType;
    using Role = juce::AccessibilityRole;

    constexpr float wholeStep = 1.0f, halfDecibel = 0.5f;
    constexpr float unchangedDb = 0.0f;

    // Raising the curve's limit stops the build here until the "up to six" in the plot's tooltip
    // is changed with it.
    static_assert (vantrel::Curve::maxPoints == 6, "the plot's tooltip spells the curve's limit out");
}

// Built on the first call and kept for the program's life, so references to rows stay valid. The
// row of a control sits at its enumeration value less one. A row left out still compiles, because
// the array fills up with blank rows at the end.
const std::array<ControlRow, numControls - 1>& controlTable() noexcept
{
    static const std::array<ControlRow, numControls - 1> table {{
        { Control::amount, ControlKind::dial, ids::amount, nullptr, HitShape::disc (L::amount::cx, L::amount::cy, L::amount::hit),
          { "How much thinner. The curve scales it at each frequency.", nullptr },
          0, wholeStep, Cursor::UpDownResizeCursor, Role::slider },
        { Control::restore, ControlKind::knob, ids::restore, nullptr, HitShape::disc (L::small::cx[0], L::small::cy, L::small::hit),
          { "Undoes soft clipping. Clean only undoes what it finds. Character goes further, lifting attacks.", nullptr },
          0, wholeStep, Cursor::UpDownResizeCursor, Role::slider },
        { Control::mix, ControlKind::knob, ids::mix, nullptr, HitShape::disc (L::small::cx[1], L::small::cy, L::small::hit),
          { "How much of the thinned sound you hear against the original.", nullptr },
          0, wholeStep, Cursor::UpDownResizeCursor, Role::slider },
        { Control::output, ControlKind::knob, ids::output, nullptr, HitShape::disc (L::small::cx[2], L::small::cy, L::small::hit),
          { "The level after everything else.", nullptr },
          0, halfDecibel, Cursor::UpDownResizeCursor, Role::slider, false, {}, unchangedDb },
        { Control::shape, ControlKind::slider, ids::shape, nullptr, HitShape::rectangle (L::shape::hit),
          { "Harmonics takes out overtones. Body takes out weight.", nullptr },
          0, wholeStep, Cursor::LeftRightResizeCursor, Role::slider, false, { "Harmonics", "Body" } },
        { Control::autoGain, ControlKind::pill, ids::autoGain, nullptr, HitShape::rectangle (L::autoGain),
          { "Keeps the level steady, so thinner doesn't just mean quieter.", nullptr },
          0, 0.0f, Cursor::PointingHandCursor, Role::toggleButton },
        { Control::delta, ControlKind::pill, ids::delta, nullptr, HitShape::rectangle (L::delta),
          { "Hear only what's being removed.", nullptr },
          0, 0.0f, Cursor::PointingHandCursor, Role::toggleButton, true },
        { Control::bypass, ControlKind::powerButton, ids::bypass, nullptr, HitShape::disc (L::bypass::cx, L::bypass::cy, L::bypass::hit),
          { "Hear the track untouched.", nullptr },
          0, 0.0f, Cursor::PointingHandCursor, Role::toggleButton },
        { Control::character, ControlKind::twoWay, ids::character, nullptr, HitShape::segments (L::character),
          { "Clean: transparent, for fixing.", "Character: goes further, for effect." },
          0, 0.0f, Cursor::PointingHandCursor, Role::group },
        { Control::quality, ControlKind::twoWay, ids::quality, nullptr, HitShape::segments (L::quality),
          { "Live: no latency. The curve is applied smoothed.", "HQ: full resolution. Adds latency." },
          0, 0.0f, Cursor::PointingHandCursor, Role::group },
        { Control::theme, ControlKind::twoWay, nullptr, "Theme", HitShape::segments (L::theme),
          { "A paper window.", "An ink window, for a dark room." },
          1, 0.0f, Cursor::PointingHandCursor, Role::group },
        { Control::point, ControlKind::point, nullptr, "Curve point", {},
          { "Drag to move. Scroll to change its width. Double-click to remove.", nullptr },
          0, wholeStep, Cursor::DraggingHandCursor, Role::slider },
        { Control::plot, ControlKind::plot, nullptr, "Thinning curve", HitShape::rectangle (L::plot),
          { "Double-click to add a point, up to six.", nullptr },   // the curve's limit, checked above
          0, 0.0f, Cursor::CrosshairCursor, Role::group },
    }};
    return table;
}

juce::String ControlRow::title() const
{
    return parameterId != nullptr ? juce::String (parameterInfo (parameterId).name) : juce::String (ownTitle);
}

// A switch or button has no readout: on/off and choice parameters give `none`, as do controls
// without a parameter.
ValueFormat ControlRow::format() const noexcept
{
    if (parameterId == nullptr)
        return ValueFormat::none;
    switch (parameterInfo (parameterId).kind)
    {
        case ParameterInfo::Kind::percent:  return ValueFormat::percent;
        case ParameterInfo::Kind::decibels: return ValueFormat::decibels;
        case ParameterInfo::Kind::onOff:
        case ParameterInfo::Kind::choice:   break;
    }
    return ValueFormat::none;
}

juce::String ControlRow::segmentLabel (int segment) const
{
    // Out-of-range segments are clamped to the nearer one, so −1 reads as segment 0 and cannot
    // index outside the two labels.
    const auto index = (size_t) juce::jlimit (0, 1, segment);
    if (parameterId != nullptr)
        return parameterInfo (parameterId).choices[index];
    return hit.twoWay != nullptr ? juce::String (hit.twoWay->segments[index].label) : juce::String();
}

const ControlRow& rowOf (Control control) noexcept
{
    jassert (control != Control::none);
    // `none` would give index −1; the clamp turns it into 0, which is Amount's row, where
    // assertions are compiled out.
    const auto& row = controlTable()[(size_t) juce::jmax (0, (int) control - 1)];
    jassert (row.control == control);   // the rows stand in the enumeration's order
    return row;
}

juce::String tipOf (Control control, int segment)
{
    if (control == Control::none)
        return {};
    const auto& tips = rowOf (control).tips;
    // Any segment but 0 takes the second tip if there is one, otherwise the first: Quality's
    // segment 1 gives the HQ text, while Mix gives its single tip for every segment.
    return tips[segment != 0 && tips[1] != nullptr ? 1 : 0];
}

} // namespace vantrel::ui
