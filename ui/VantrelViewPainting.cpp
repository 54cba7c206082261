// The whole window's paint: the analyser, the controls, the header and
// footer, and what lies over the analyser, in the order they are drawn.

#include "VantrelView.h"

#include "Painting.h"
#include "plugin/ValueText.h"

#include <cmath>
#include <string>

namespace
{
    namespace L = vantrel::ui::layout;
    using vantrel::ui::ControlKind;
    using vantrel::ui::Align;
    using vantrel::ui::text;
    using Control = VantrelView::Control;

    constexpr float dimmedOpacity = 0.45f;       // curve and points while bypassed
    // Whole hertz values, because frequencyLabel truncates to an integer and paintFrameAndGrid
    // picks out 100, 1000 and 10000 by exact comparison. A value added here gets its own vertical
    // line and label.
    const std::array<float, 8> gridFrequencies { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    const std::array<float, 4> gridLevels { -72, -48, -24, 0 };

    // Box widths are estimated as this count times the theme's valueAdvance plus padding, which
    // avoids measuring glyphs but assumes that one advance fits each character of the value font.
    float characters (const juce::String& s) { return (float) s.length(); }

    // Gives the unit only below 100, so the axis reads "50 Hz", "100", "200", "500", "1k" and so
    // on. The cast binds before the division, so thousands are cut to whole ones: 2000 gives "2k",
    // and 2500 would give "2k" as well.
    juce::String frequencyLabel (float f)
    {
        if (f < 100.0f)
            return juce::String ((int) f) + " Hz";
        return f >= 1000.0f ? juce::String ((int) f / 1000) + "k" : juce::String ((int) f);
    }

    /** A control's outline: heavier while the pointer is on it. */
    float outlineWidth (bool active) { return active ? L::stroke::activeOutline : L::stroke::outline; }

    // A corner radius of half the shorter side turns the short ends into semicircles: a box of 60
    // by 20 gets a radius of 10. A square box comes out as a circle.
    void roundedOutline (juce::Graphics& g, juce::Rectangle<float> r, float thickness)
    {
        g.drawRoundedRectangle (r, std::min (r.getWidth(), r.getHeight()) / 2.0f, thickness);
    }

    void roundedFill (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.fillRoundedRectangle (r, std::min (r.getWidth(), r.getHeight()) / 2.0f);
    }

    const juce::PathStrokeType::JointStyle mitered = juce::PathStrokeType::mitered, curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle butt = juce::PathStrokeType::butt;
}

//==============================================================================
void VantrelView::paint (juce::Graphics& g)
{
    // The palette and the pixel size are set here for the whole pass. JUCE calls paint before the
    // children and before paintOverChildren, so the drawing methods below can dereference palette
    // without a check. A method called before the first paint would not have it.
    palette = &theme->palette (state.isOn (Control::theme));
    // The length of one device pixel in the view's own units: at a scale of 2 it is 0.5. The floor
    // of 0.01 prevents a division by zero and caps the result at 100. paintLegend rounds its edges
    // to multiples of this.
    physicalPixel = 1.0f / std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);

    // Palettes are compared by address, so the test costs next to nothing on each repaint, and the
    // background is invalidated when the theme switch selects another one. Changing colours inside
    // the same palette object would not be noticed here.
    if (palette != backgroundPalette)
    {
        background.invalidate();
        backgroundPalette = palette;
    }

    // The background area is left out of the fill because paintBackground fills it with the same
    // ground colour itself, so those pixels are not painted twice.
    g.excludeClipRegion (L::background);
    g.fillAll (palette->ground);
}

// JUCE runs this after the children have painted, which puts the spectra on top of whatever the
// children drew. The order matters: the overlay comes last so that a tooltip can lie across the
// controls as well as the analyser.
void VantrelView::paintOverChildren (juce::Graphics& g)
{
    // The clip bounds tell which part needs repainting. When they pass this test, the header,
    // controls and footer are skipped, which keeps a repaint of the moving spectra cheap. The
    // spectra and the overlay are drawn either way.
    const bool analyserOnly = vantrel::ui::isAnalyserOnly (g.getClipBounds());
    paintSpectra (g);
    if (! analyserOnly)
        paintHeaderControlsAndFooter (g);
    paintOverlay (g);
}

// Draws in the view's coordinates although its target starts at the top left corner of
// L::background. The translation moves that corner to 0, 0, so paintFrameAndGrid can use the same
// layout constants as the rest. It relies on palette having been set by paint.
void VantrelView::paintBackground (juce::Graphics& g) const
{
    g.addTransform (juce::AffineTransform::translation ((float) -L::background.getX(), (float) -L::background.getY()));
    g.fillAll (palette->ground);
    paintFrameAndGrid (g);
}

// Later calls cover earlier ones. The scale labels and the state line put translucent boxes over
// the curve, the points lie over those boxes, the readout over the points, and the tooltip over
// everything.
void VantrelView::paintOverlay (juce::Graphics& g) const
{
    paintCurve (g);
    paintScaleLabels (g);
    paintStateLine (g);
    paintPoints (g);
    paintReadout (g);
    paintTooltip (g);
}

//==============================================================================
void VantrelView::paintFrameAndGrid (juce::Graphics& g) const
{
    const auto& p = *palette;
    const float t = hairlineWidth();
    const auto& font = theme->fonts.value;

    g.setColour (p.text);
    // drawRect keeps its line inside the rectangle it is given, so growing the rectangle by half
    // the line's width centres the outline on the analyser's edge.
    g.drawRect (L::analyser.expanded (L::stroke::outline / 2.0f), L::stroke::outline);

    g.setColour (p.grid);
    for (const float db : gridLevels)
    {
        const float y = L::yOfLevel (db);
        vantrel::ui::dashedLine (g, { L::plot.getX(), y, L::plot.getRight(), y }, L::stroke::gridDash, L::stroke::gridGap, t);
    }

    for (const float f : gridFrequencies)
    {
        // Exact comparison of floats holds here because the values come straight from the literals
        // in gridFrequencies. Lines that are not at a power of ten are drawn at an alpha of 140
        // out of 255, about 55 percent.
        const bool major = f == 100.0f || f == 1000.0f || f == 10000.0f;
        const float x = L::xOfFrequency (f);
        g.setColour (major ? p.grid : p.grid.withAlpha ((juce::uint8) 140));
        vantrel::ui::axisLine (g, { x, L::plot.getY(), x, L::plot.getBottom() }, t);
        text (g, font, x, L::frequencyLabelBaseline, frequencyLabel (f), p.textMuted, Align::centre);
    }

    g.setColour (p.grid);
    vantrel::ui::axisLine (g, { L::plot.getX(), L::plot.getBottom(), L::plot.getRight(), L::plot.getBottom() }, t);
}

// Turns both spectra into y positions and draws them in layers: bars for the result, bars for the
// gap between input and result, the input line, then the result line. Since y grows downwards, a
// larger y means a lower level, which is why the differences below are taken as base minus level
// and result minus input.
void VantrelView::paintSpectra (juce::Graphics& g) const
{
    const auto& p = *palette;
    const auto& analyser = link.getAnalyser();
    const auto& input = analyser.getInputSpectrum();
    const auto& result = analyser.getResultSpectrum();
    // Bypass overrides delta. paintLegend makes the same test, and the two have to agree or the
    // swatches would not match what is drawn here.
    const bool delta = state.isOn (Control::delta) && ! state.isOn (Control::bypass);

    // Restores the clip region when the method returns. Without it, the controls and the overlay
    // drawn afterwards would be cut off at the plot's edges.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (L::plot.toNearestInt());

    std::array<float, Analyser::numLines> r {}, o {};
    for (size_t j = 0; j < r.size(); ++j)
    {
        r[j] = L::yOfLevel (result[j]);
        o[j] = L::yOfLevel (input[j]);
    }

    constexpr float barWidth = 2.6f;
    const float combBase = L::combBase;
    // Both sets of bars go through this one buffer, so the first set must be filled before the
    // list is cleared for the second. The buffer lives in scratch, which lets its storage be
    // reused from one frame to the next.
    auto& bars = scratch.bars;
    bars.clear();
    // A bar reaches from the result's level down to combBase: with a base of 300 and a level at
    // 250, it starts at 250 and is 50 high. Levels less than 0.05 above the base are skipped,
    // which also keeps out heights of zero or less.
    for (size_t j = 0; j < r.size(); ++j)
        if (r[j] < combBase - 0.05f)
            bars.addWithoutMerging ({ L::combX ((int) j, Analyser::numLines) - barWidth / 2.0f, r[j], barWidth, combBase - r[j] });
    // bodyAlpha is a fraction from 0 to 1, scaled and rounded to a byte, so 0.5 becomes 128. A
    // value above 1 would not fit the byte.
    g.setColour (p.body.withAlpha ((juce::uint8) std::lround (p.bodyAlpha * 255.0f)));
    vantrel::ui::fillEach (g, bars);

    // Builds a line through the comb's positions, with the first and last levels carried flat to
    // the plot's edges. It returns a reference to scratch.line, which the next call overwrites, so
    // each result must be stroked before the lambda is called again.
    auto lineThrough = [this] (const std::array<float, Analyser::numLines>& levels) -> const juce::Path&
    {
        auto& path = scratch.line;
        path.clear();
        path.startNewSubPath (L::plot.getX(), levels.front());
        for (size_t j = 0; j < levels.size(); ++j)
            path.lineTo (L::combX ((int) j, Analyser::numLines), levels[j]);
        path.lineTo (L::plot.getRight(), levels.back());
        return path;
    };

    // The input line and the removed part are left out under bypass, so the result line and its
    // bars stand alone.
    if (! state.isOn (Control::bypass))
    {
        const float w = delta ? barWidth : hairlineWidth();
        bars.clear();
        // Draws only where the result lies below the input. With the input at y 100 and the result
        // at 130, the bar starts at 100 and is 30 high. Where the result is equal or louder, there
        // is nothing to show. In delta these bars take the full bar width and the accent colour,
        // since the removed part is then the subject.
        for (size_t j = 0; j < r.size(); ++j)
            if (r[j] - o[j] > 0.05f)
                bars.addWithoutMerging ({ L::combX ((int) j, Analyser::numLines) - w / 2.0f, o[j], w, r[j] - o[j] });
        g.setColour (delta ? p.accent : p.removed);
        vantrel::ui::fillEach (g, bars);

        g.setColour (p.original);
        g.strokePath (lineThrough (o), juce::PathStrokeType (hairlineWidth(), curved, butt));
    }

    // In delta the result steps back to a muted hairline. Otherwise, bypass included, it gets its
    // own colour and stroke, drawn last so that it lies over the bars and the input line.
    if (delta)
    {
        g.setColour (p.textMuted);
        g.strokePath (lineThrough (r), juce::PathStrokeType (hairlineWidth(), curved, butt));
    }
    else
    {
        g.setColour (p.result);
        g.strokePath (lineThrough (r), juce::PathStrokeType (L::stroke::result, mitered, butt));
    }
}

//==============================================================================
void VantrelView::paintHeaderControlsAndFooter (juce::Graphics& g) const
{
    const auto& p = *palette;
    const auto& fonts = theme->fonts;
    // The theme switch's segment serves as an array index: the wordmark is picked with it here and
    // the credit in paintCredit. Each array therefore needs an entry for each segment, in the
    // switch's order.
    const int dark = state.segment (Control::theme);

    const auto& wordmark = theme->wordmark[(size_t) dark];
    g.setColour (wordmark.fill);
    g.fillPath (wordmark.path, juce::AffineTransform::translation (L::header::wordmark));

    text (g, fonts.value, L::header::latency.x, L::header::latency.y, juce::String (state.latencyMs) + " ms", p.textMuted, Align::left);
    // The table's order is also the drawing order, so a row that overlapped an earlier one would
    // cover it. Points and the plot have rows too, but paintControl draws nothing for them.
    for (const auto& row : vantrel::ui::controlTable())
        paintControl (g, row);

    paintCredit (g);
    text (g, fonts.value, L::footer::version.x, L::footer::version.y, JucePlugin_VersionString, p.textMuted, Align::left);
    paintLegend (g);
}

void VantrelView::paintControl (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    // There is no default case, so a compiler that checks switches over enumerations can warn when
    // a new kind is added without a way to paint it.
    switch (row.kind)
    {
        case ControlKind::dial:        paintDial (g, row); break;
        case ControlKind::knob:        paintSmallKnob (g, row); break;
        case ControlKind::slider:      paintSlider (g, row); break;
        case ControlKind::pill:        paintPill (g, row); break;
        case ControlKind::powerButton: paintBypass (g, row); break;
        case ControlKind::twoWay:      paintSwitch (g, row); break;
        case ControlKind::point:
        case ControlKind::plot:        break;   // drawn with the curve, over the analyser
    }
}

void VantrelView::paintSwitch (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    // The row must be of the twoWay kind, because the pointer is followed without a check.
    // paintControl ensures this by its choice of case.
    const auto& control = *row.hit.twoWay;
    const auto which = row.control;
    const int selectedSegment = state.segment (which);
    const auto& p = *palette;
    namespace B = L::buttons;
    const auto& font = control.h <= B::smallHeight ? theme->fonts.label : theme->fonts.button;

    g.setColour (p.text);
    roundedOutline (g, { control.x, control.y, control.width(), control.h }, L::stroke::outline);

    for (int i = 0; i < 2; ++i)
    {
        const float x = control.segmentX (i), w = control.segments[(size_t) i].width;
        auto labelColour = p.text;
        // Selection is tested before hover, so the selected segment shows no hover outline. Both
        // shapes are inset from the segment, and their sizes are held at zero or more in case the
        // insets are larger than the segment.
        if (i == selectedSegment)
        {
            g.setColour (p.selected);
            roundedFill (g, { x + B::fillInset, control.y + B::fillInset, std::max (w - 2.0f * B::fillInset, 0.0f),
                              std::max (control.h - 2.0f * B::fillInset, 0.0f) });
            labelColour = p.onSelected;
        }
        else if (pointer.hover == Target { which, i })
        {
            g.setColour (p.text);
            roundedOutline (g, { x + B::hoverInset, control.y + B::hoverInset, std::max (w - 2.0f * B::hoverInset, 0.0f),
                                 std::max (control.h - 2.0f * B::hoverInset, 0.0f) }, hairlineWidth());
        }
        // text takes a baseline, not a centre, so labelDrop lowers it from the middle of the
        // segment to make the letters look vertically centred. paintPill does the same.
        text (g, font, x + w / 2.0f, control.y + control.h / 2.0f + B::labelDrop, row.segmentLabel (i), labelColour, Align::centre);
    }
}

void VantrelView::paintPill (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    const auto& p = *palette;
    const auto area = row.hit.bounds();
    const bool on = state.isOn (row.control);
    const auto onFill = row.accentWhenOn ? p.accent : p.selected;
    const auto onText = row.accentWhenOn ? p.onAccent : p.onSelected;
    const auto& font = area.getHeight() <= L::buttons::smallHeight ? theme->fonts.label : theme->fonts.button;

    // One colour serves both the fill and the outline. A pill that is on gets an outline in its
    // fill colour, and one that is off gets only the outline, in the text colour.
    g.setColour (on ? onFill : p.text);
    if (on)
        roundedFill (g, area);
    roundedOutline (g, area, outlineWidth (pointer.hover.control == row.control));
    text (g, font, area.getCentreX(), area.getCentreY() + L::buttons::labelDrop, row.title(), on ? onText : p.text, Align::centre);
}

void VantrelView::paintBypass (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    const auto& p = *palette;
    const auto centre = row.hit.bounds().getCentre();
    namespace B = L::bypass;
    const auto button = juce::Rectangle<float> (B::diameter, B::diameter).withCentre (centre);
    // The icon lies on the filled disc while bypass is on and on the ground while it is off, so
    // its colour has to change along with the fill to stay readable.
    const auto icon = state.isOn (Control::bypass) ? p.onSelected : p.text;

    if (state.isOn (Control::bypass))
    {
        g.setColour (p.selected);
        g.fillEllipse (button);
    }
    g.setColour (p.text);
    g.drawEllipse (button, outlineWidth (pointer.hover.control == row.control));

    // The power sign is an open arc with a bar. strokeArc is handed its colour, while the bar uses
    // the current one, so the icon colour is set between the two.
    vantrel::ui::strokeArc (g, centre.x, centre.y + B::signDrop, B::signRadius, B::signFrom, B::signTo, icon, B::signWidth);
    g.setColour (icon);
    g.fillRect (centre.x - B::signWidth / 2.0f, centre.y - B::barTop, B::signWidth, B::barLength);
}

void VantrelView::paintDial (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    using namespace L::amount;   // the dial's proportions, around its centre
    const auto& p = *palette;
    const auto& fonts = theme->fonts;
    const auto control = row.control;
    const auto centre = row.hit.bounds().getCentre();
    const float cx = centre.x, cy = centre.y;
    // The layout's numbers are written for a dial centred on L::amount::cx and cy. The readout box
    // and the title are moved by the distance from there to the row's real centre. The qualified
    // names are needed because the local cx and cy hide the layout's own.
    const auto readoutBox = readout.translated (cx - L::amount::cx, cy - L::amount::cy);
    const bool active = isActive (control);
    // Going through the parameter's own conversion gives the position from 0 to 1 that matches its
    // range, whatever curve that range has. This position sets both the angle and the ring's
    // width.
    const float a = parameterOf (control)->convertTo0to1 (state[control]);
    const float alpha = L::angleOf (a);
    const auto arc = state.isOn (Control::bypass) ? p.textMuted : p.accent;
    const auto ringColour = state.isOn (Control::bypass) ? p.textMuted : p.text;

    text (g, fonts.title, cx, titleBaseline + (cy - L::amount::cy), row.title(), p.text, Align::centre);

    g.setColour (active ? p.text : p.textMuted);
    // The loop includes its upper limit, so there is one line more than ticks and both ends of the
    // sweep are marked. The cast to double keeps i / ticks from becoming an integer division,
    // which would put all but the last line at the start.
    for (int i = 0; i <= ticks; ++i)
        vantrel::ui::radialLine (g, cx, cy, L::angleOf ((double) i / ticks), tickFrom, i % majorTickEvery == 0 ? majorTickTo : tickTo, L::stroke::tick);

    vantrel::ui::strokeArc (g, cx, cy, arcRadius, L::sweepStart, L::sweepEnd, p.grid, arcWidth);
    vantrel::ui::strokeArc (g, cx, cy, arcRadius, L::sweepStart, alpha, arc, arcWidth);

    // The ring's outer edge stays put as it thins.
    const float width = ringWidthAtZero - (ringWidthAtZero - ringWidthAtFull) * a;
    // The stroke is centred on its radius, so the radius is the outer edge less half the width.
    // With an outer edge of 50, a width of 10 gives a radius of 45, and a width of 4 gives 48;
    // both end at 50.
    const float radius = ring - width / 2.0f;
    // Converts a length along the ring into degrees: length divided by radius is an angle in
    // radians, and the factor is 180 over pi. A half width of 3 on a radius of 60 gives 0.05
    // radians, or about 2.9 degrees. The ring then runs from just after the value's angle round to
    // just before it, and the gap keeps its length as the radius changes.
    const float notch = notchHalfWidth / radius * 57.2957763671875f;
    vantrel::ui::strokeArc (g, cx, cy, radius, alpha + notch, alpha + 360.0f - notch, ringColour, width);

    const auto dot = vantrel::ui::onCircle (cx, cy, arcRadius, alpha);
    const float r = pointer.pressed.control == control ? pressedDotRadius : dotRadius;
    // The ground disc is two units larger in radius than the coloured one laid on it, which leaves
    // a clear rim between the dot and the arc it sits on.
    g.setColour (p.ground);
    vantrel::ui::disc (g, dot, r + 1.0f);
    g.setColour (arc);
    vantrel::ui::disc (g, dot, r - 1.0f);

    if (active)
    {
        g.setColour (p.readout);
        g.fillRect (readoutBox);
    }
    text (g, fonts.valueLarge, cx, readoutBox.getBottom() - valueAboveReadoutBottom, valueText (control),
          active ? p.onReadout : p.text, Align::centre);
}

void VantrelView::paintSmallKnob (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    const auto& p = *palette;
    const auto& fonts = theme->fonts;
    const auto control = row.control;
    const auto label = row.title();
    const float cx = row.hit.bounds().getCentreX(), cy = row.hit.bounds().getCentreY();
    const bool active = isActive (control);

    const auto* parameter = parameterOf (control);
    const float theta = L::angleOf (parameter->getValue());
    // A row with arcFrom has its arc start at that value instead of at the beginning of the sweep,
    // so it can grow either way. On a linear range from -12 to 12 with arcFrom at 0, the arc
    // starts from position 0.5, and for a negative value its end angle is smaller than its start.
    const float origin = row.arcFrom ? L::angleOf (parameter->convertTo0to1 (*row.arcFrom)) : L::sweepStart;

    namespace K = L::small;
    vantrel::ui::strokeArc (g, cx, cy, K::arcRadius, L::sweepStart, L::sweepEnd, p.grid, K::arcWidth);
    vantrel::ui::strokeArc (g, cx, cy, K::arcRadius, origin, theta, state.isOn (Control::bypass) ? p.textMuted : p.accent, K::arcWidth);
    if (row.arcFrom)
    {
        g.setColour (active ? p.text : p.textMuted);
        vantrel::ui::radialLine (g, cx, cy, origin, K::zeroMarkFrom, K::zeroMarkTo, L::stroke::tick);
    }

    // The body is filled with the ground colour before it is outlined, so it covers whatever lies
    // beneath it. The pointer is drawn after that, in the text colour still set from the outline.
    const auto body = juce::Rectangle<float> (cx - K::bodyRadius, cy - K::bodyRadius, 2.0f * K::bodyRadius, 2.0f * K::bodyRadius);
    g.setColour (p.ground);
    g.fillEllipse (body);
    g.setColour (p.text);
    g.drawEllipse (body, outlineWidth (active));
    vantrel::ui::radialLine (g, cx, cy, theta, K::pointerFrom, K::pointerTo, K::pointerWidth);

    text (g, fonts.label, cx, cy + K::labelBelow, label, p.text, Align::centre);
    const auto value = valueText (control);
    if (active)
    {
        // The box is sized from the character count and centred on the knob, so it widens evenly
        // on both sides as the value gets longer. It has to be filled before the value is drawn.
        const float w = characters (value) * theme->valueAdvance + K::readoutPadding;
        g.setColour (p.readout);
        g.fillRect (cx - w / 2.0f, cy + K::readoutBelow, w, K::readoutHeight);
    }
    text (g, fonts.value, cx, cy + K::valueBelow, value, active ? p.onReadout : p.textMuted, Align::centre);
}

void VantrelView::paintSlider (juce::Graphics& g, const vantrel::ui::ControlRow& row) const
{
    const auto control = row.control;
    const auto& p = *palette;
    const auto& fonts = theme->fonts;
    const float s = state[control];
    // Both percentages come from this one rounded number, so they add up to 100: 33.4 shows as 67
    // and 33. Rounding each side separately could break that. Under the default rounding mode
    // halves go to the even number, so 62.5 shows as 38 and 62.
    const auto body = std::nearbyint (s);

    using namespace L::shape;   // the slider's track
    // The texts stand two units outside the hit area. Those on the left are aligned right and
    // those on the right aligned left, so they grow away from the track.
    const float middle = xOfValue (50.0f), left = hit.getX() - 2.0f, right = hit.getRight() + 2.0f;
    text (g, fonts.label, middle, titleBaseline, row.title(), p.text, Align::centre);
    g.setColour (p.grid);
    g.fillRect (trackLeft, trackY, trackWidth, trackHeight);
    g.fillRect (middle - middleMarkWidth / 2.0f, trackY - middleMarkAbove, middleMarkWidth, middleMarkHeight);

    text (g, fonts.label, left, labelBaseline, row.ends[0], p.text, Align::right);
    text (g, fonts.value, left, valueBaseline, vantrel::texts::percent (100.0 - body), p.textMuted, Align::right);
    text (g, fonts.label, right, labelBaseline, row.ends[1], p.text, Align::left);
    text (g, fonts.value, right, valueBaseline, vantrel::texts::percent (body), p.textMuted, Align::left);

    // The handle follows the unrounded value, so it moves smoothly while the percentages step in
    // whole numbers.
    const float x = xOfValue (s);
    g.setColour (p.selected);
    g.fillRoundedRectangle (x - handleWidth / 2.0f, handleTop, handleWidth, handleHeight, handleWidth / 2.0f);
    g.setColour (p.onSelected);
    g.drawLine (x, gripTop, x, gripBottom, L::stroke::grip);

    if (isActive (control))
    {
        g.setColour (p.text);
        g.drawRoundedRectangle (x - focusWidth / 2.0f, focusTop, focusWidth, focusHeight, focusWidth / 2.0f, L::stroke::outline);
    }
}

void VantrelView::paintCredit (juce::Graphics& g) const
{
    const auto& credit = theme->credit[state.segment (Control::theme)];
    const auto box = credit.viewBox;
    // Guards the divisions below against an empty drawing. Written as a negation, the test also
    // returns for sizes that are not a number.
    if (! (box.getWidth() > 0.0f && box.getHeight() > 0.0f))
        return;

    const auto& area = L::footer::credit;
    // The smaller of the two ratios fits the whole drawing into the area without distorting it. A
    // box of 200 by 20 in an area of 100 by 20 gives 0.5, so the drawing is 10 high.
    const float s = std::min (area.getWidth() / box.getWidth(), area.getHeight() / box.getHeight());
    g.setColour (credit.fill);
    // The order of the steps matters: the view box is moved to the origin first, so that scaling
    // does not shift it, and only then placed. It is aligned left and centred vertically; in the
    // example of 10 in a height of 20, it sits 5 below the top.
    g.fillPath (credit.path, juce::AffineTransform::translation (-box.getX(), -box.getY())
                                 .scaled (s)
                                 .translated (area.getX(), area.getY() + (area.getHeight() - s * box.getHeight()) / 2.0f));
}

void VantrelView::paintLegend (juce::Graphics& g) const
{
    const auto& p = *palette;
    const auto& font = theme->fonts.label;
    const bool delta = state.isOn (Control::delta) && ! state.isOn (Control::bypass);
    const float t = hairlineWidth();

    // Swatches centred on a line start on whole physical pixels, so a
    // hairline shows as one sharp row rather than two grey half rows.
    const float pixel = physicalPixel;
    // With a pixel of 0.5, an edge at 10.3 becomes 20.6 pixels, is rounded to 21 and comes back as
    // 10.5.
    const auto onPixels = [pixel] (float edge) { return std::round (edge / pixel) * pixel; };

    // The swatches repeat the colours and widths paintSpectra uses for its lines, so a change to
    // the styles there has to be made here too. Under bypass the swatch for the original is muted,
    // as that line is not drawn.
    const float resultThickness = delta ? t : L::stroke::result;
    g.setColour (delta ? p.textMuted : p.result);
    using namespace L::legend;
    g.fillRect (resultX, onPixels (lineY - resultThickness / 2.0f), swatchLength, resultThickness);
    g.setColour (state.isOn (Control::bypass) ? p.textMuted : p.original);
    g.fillRect (originalX, onPixels (lineY - t / 2.0f), swatchLength, t);
    g.setColour (delta ? p.accent : p.removed);
    for (const float x : removedXs)
    {
        const float w = delta ? deltaRemovedWidth : t;
        g.fillRect (onPixels (x - w / 2.0f), removedTop, w, removedHeight);
    }

    // The order has to match that of labelXs, because both are read with the same index.
    const std::array<const char*, 3> labels { "Result", "Original", "Removed" };
    for (size_t i = 0; i < labels.size(); ++i)
        text (g, font, labelXs[i], baseline, labels[i], p.textMuted, Align::left);
}

//==============================================================================
const juce::Path& VantrelView::curvePath() const
{
    // The vertices go through line into scratch.drawn, which is ready to use only after finish.
    // The returned reference points at that shared path, so the next call replaces its contents.
    vantrel::ui::ThinnedLine line (scratch.drawn, unseenDeviation());
    // One vertex for each unit of the plot's width, plus one so that the right edge is reached: a
    // width of 600 gives 601. Each x is turned back into a frequency, at which the curve is then
    // evaluated.
    const int vertices = (int) std::lround (L::plot.getWidth());
    for (int i = 0; i <= vertices; ++i)
    {
        const float x = L::plot.getX() + (float) i;
        line.add ({ x, L::yOfCurveValue (curve.valueAt (L::frequencyAtX (x))) });
    }
    line.finish();
    return scratch.drawn;
}

void VantrelView::paintCurve (juce::Graphics& g) const
{
    const auto& p = *palette;
    // The dimming is put into the colours as a byte: 255 times 0.45 is 114.75, which rounds to
    // 115.
    const auto opacity = (juce::uint8) std::lround (255.0f * (state.isOn (Control::bypass) ? dimmedOpacity : 1.0f));
    const auto accent = p.accent.withAlpha (opacity), ground = p.ground.withAlpha (opacity);
    const auto& drawn = curvePath();

    // With the quality switch on any segment but the first, the user's curve is the only one
    // shown, as a solid line. The first segment goes on below and shows two: the user's curve
    // dashed and displayCurve solid.
    if (state.segment (Control::quality) != 0)
    {
        // The stroke in the ground colour goes first, as the backing that separates the accent
        // line from the spectra underneath. Swapping the two would cover the line.
        g.setColour (ground);
        g.strokePath (drawn, juce::PathStrokeType (L::stroke::curveHalo, mitered, butt));
        g.setColour (accent);
        g.strokePath (drawn, juce::PathStrokeType (L::stroke::curve, mitered, butt));
        return;
    }

    const auto& applied = scratch.applied;
    vantrel::ui::ThinnedLine line (scratch.applied, unseenDeviation());
    // Spreads the points evenly over the plot. Dividing by one less than their number puts the
    // last on the right edge: 5 points over a width of 400 fall at 0, 100, 200, 300 and 400. There
    // must be at least two points, or the divisor would be zero.
    for (int i = 0; i < displayCurvePoints; ++i)
        line.add ({ L::plot.getX() + (float) i * L::plot.getWidth() / (float) (displayCurvePoints - 1),
                    L::yOfCurveValue (displayCurve[(size_t) i]) });
    line.finish();

    g.setColour (ground);
    g.strokePath (applied, juce::PathStrokeType (L::stroke::curveHalo, mitered, butt));

    auto& dashes = scratch.dashes;
    dashes.clear();
    const float dashLengths[] { L::stroke::curveDash, L::stroke::curveDash };
    // The dashes come back as closed outlines that already include the line's width, so they are
    // filled rather than stroked. The lengths alternate between dash and gap, here equal, and the
    // 2 has to match the number of entries in dashLengths.
    juce::PathStrokeType (L::stroke::dashedCurve, mitered, butt).createDashedStroke (dashes, drawn, dashLengths, 2, {}, 1.0f);
    g.setColour (accent);
    g.fillPath (dashes);
    g.strokePath (applied, juce::PathStrokeType (L::stroke::appliedCurve, mitered, butt));
}

void VantrelView::paintScaleLabels (juce::Graphics& g) const
{
    const auto& p = *palette;
    const auto& font = theme->fonts.value;
    // Box and text are both placed from the plot's right edge, so a longer label grows to the
    // left. The box is ground colour at 217 out of 255, about 85 percent, which keeps the text
    // readable over the curve and lets a little of it through.
    auto label = [&] (float baseline, double curveValue)
    {
        const auto s = std::to_string ((int) std::lround (curveValue * 100.0)) + "%";
        const float w = (float) s.size() * theme->valueAdvance + L::scale::boxPadding;
        g.setColour (p.ground.withAlpha ((juce::uint8) 217));
        g.fillRect (L::plot.getRight() - L::scale::boxRight - w, baseline - L::scale::boxAbove, w, L::scale::boxHeight);
        text (g, font, L::plot.getRight() - L::scale::textRight, baseline, s, p.textMuted, Align::right);
    };

    using vantrel::CurvePoint;
    label (L::plot.getY() + L::scale::topBaseline, CurvePoint::maxAmount);
    // The label at half the plot's height is the mean of the two limits, which is right as long as
    // the curve's scale is linear. With limits of 0 and 2 the three labels would read 200%, 100%
    // and 0%.
    label (L::plot.getY() + L::plot.getHeight() / 2.0f - L::scale::middleRaise, (CurvePoint::minAmount + CurvePoint::maxAmount) / 2.0);
    label (L::plot.getBottom() - L::scale::bottomRaise, CurvePoint::minAmount);
}

// A passing message answers what the user just did, for a moment: it shows over the
// lasting states.
juce::String VantrelView::stateLine() const
{
    if (passingMessage.isNotEmpty())
        return passingMessage;
    // Bypass is asked before delta, matching the drawing, where delta has no effect while
    // bypassed. The live message comes last, so it shows only when neither of them is on.
    if (state.isOn (Control::bypass))
        return "Bypassed";
    if (state.isOn (Control::delta))
        return "Delta: you hear only what's removed";
    if (state.segment (Control::quality) == 0)
        return "Live: the applied curve is smoothed";
    // An empty line means there is nothing to show: paintStateLine then draws no box, and
    // readoutArea has nothing to avoid.
    return {};
}

// Used both to draw the line and to keep a point's readout clear of it, so the two work from the
// same box.
juce::Rectangle<float> VantrelView::stateLineArea (const juce::String& line) const
{
    namespace O = L::overlay;
    return { L::plot.getX() + O::stateLineInset, L::plot.getY() + O::stateLineInset,
             characters (line) * theme->valueAdvance + O::stateLinePadding, O::boxHeight };
}

void VantrelView::paintStateLine (juce::Graphics& g) const
{
    const auto line = stateLine();
    if (line.isEmpty())
        return;

    const auto& p = *palette;
    const auto area = stateLineArea (line);
    g.setColour (p.ground.withAlpha ((juce::uint8) 230));
    g.fillRect (area);
    text (g, theme->fonts.value, area.getX() + L::overlay::textInset, area.getY() + L::overlay::baseline, line, p.text, Align::left);
}

void VantrelView::paintPoints (juce::Graphics& g) const
{
    if (curve.count <= 0)
        return;

    namespace M = L::point;
    const auto& p = *palette;
    // The layer dims all the points together as one picture. Dimming each shape separately would
    // let the brackets and rings show through the discs drawn over them. The matching end call
    // after the loop must be reached, which is why the early return comes before this.
    if (state.isOn (Control::bypass))
        g.beginTransparencyLayer (dimmedOpacity);

    for (int k = 0; k < curve.count; ++k)
    {
        const auto& point = curve.points[(size_t) k];
        const auto at = L::pointPosition (point);
        const bool hovered = pointer.hover == Target { Control::point, k };
        const bool dragged = pointer.pressed == Target { Control::point, k };
        const bool chosen = pointer.selected == k;

        g.setColour (p.accent);
        if (hovered || dragged || chosen)
        {
            // A point's width is counted in octaves, half to each side. At 1000 Hz with a width of
            // 2, the bracket runs from 500 to 2000 Hz. Clamping to the axis keeps the ends of wide
            // points near the limits on the scale.
            auto edge = [&point] (double octaves) { return L::xOfFrequency (std::clamp (point.freq * std::exp2 (octaves), vantrel::FrequencyAxis::lowestHz, vantrel::FrequencyAxis::highestHz)); };
            const float xl = edge (-point.width / 2.0), xh = edge (point.width / 2.0);
            g.drawLine (xl, at.y, xh, at.y, M::bracketStroke);
            g.drawLine (xl, at.y - M::bracketTick, xl, at.y + M::bracketTick, M::bracketStroke);
            g.drawLine (xh, at.y - M::bracketTick, xh, at.y + M::bracketTick, M::bracketStroke);
        }

        // The drop line starts dropGap below the point, so it is left out when the point is so
        // near the bottom that the line would have no length or run upwards.
        if (dragged && L::plot.getBottom() - at.y > M::dropGap)
        {
            vantrel::ui::dashedLine (g, { at.x, at.y + M::dropGap, at.x, L::plot.getBottom() }, L::stroke::dropDash, L::stroke::dropGap, hairlineWidth());
        }

        if (dragged || chosen)
        {
            // The ring uses the accent colour still set from the top of the loop. The ground disc
            // then clears what is under the point, and the core goes on top of it.
            g.drawEllipse (at.x - M::ring, at.y - M::ring, 2.0f * M::ring, 2.0f * M::ring, M::bracketStroke);
            g.setColour (p.ground);
            vantrel::ui::disc (g, at, M::halo);
            g.setColour (p.accent);
            vantrel::ui::disc (g, at, M::core);
        }
        else
        {
            const float r = hovered ? M::hoveredRadius : M::radius;
            g.setColour (p.ground);
            vantrel::ui::disc (g, at, r);
            g.setColour (p.accent);
            g.drawEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r, M::outline);
        }
    }

    if (state.isOn (Control::bypass))
        g.endTransparencyLayer();
}

void VantrelView::paintReadout (juce::Graphics& g) const
{
    // Shows one readout at most. paintPoints draws in rising order, so the highest index lies on
    // top; searching from the end gives the readout to the uppermost point that is selected,
    // hovered or pressed.
    for (int k = curve.count - 1; k >= 0; --k)
    {
        if (! (pointer.selected == k || pointer.hover == Target { Control::point, k } || pointer.pressed == Target { Control::point, k }))
            continue;

        const auto area = readoutArea (k);
        g.setColour (palette->readout);
        g.fillRect (area);
        text (g, theme->fonts.value, area.getX() + L::overlay::textInset, area.getY() + L::overlay::baseline, pointText (k),
              palette->onReadout, Align::left);
        return;
    }
}

// Finds a place for the readout: above the point if there is room and the state line is not in the
// way, otherwise below. The index must be that of an existing point. tooltipAnchor calls this as
// well, to learn on which side the readout ended up.
juce::Rectangle<float> VantrelView::readoutArea (int index) const
{
    namespace O = L::overlay;
    const auto at = L::pointPosition (curve.points[(size_t) index]);
    const float w = characters (pointText (index)) * theme->valueAdvance + O::readoutPadding;
    // Centres the box on the point and then holds it inside the plot. For a plot from 0 to 400, an
    // edge of 4 and a box of 100, a point at 390 wants x at 340 and gets 296. The left limit is
    // applied last, so it wins if the box is too wide for both.
    const float x = std::max (L::plot.getX() + O::readoutEdge, std::min (at.x - w / 2.0f, L::plot.getRight() - O::readoutEdge - w));
    const juce::Rectangle<float> above { x, at.y - O::readoutAbove, w, O::boxHeight };

    const auto line = stateLine();
    // Without a state line this is an empty rectangle, which intersects nothing, so the tests
    // below need no separate case for it.
    const auto lineArea = line.isNotEmpty() ? stateLineArea (line) : juce::Rectangle<float>();
    if (at.y >= L::plot.getY() + O::roomAbove && ! above.intersects (lineArea))
        return above;

    // Below the point, and below the state line where the two would meet.
    const auto below = above.withY (at.y + O::readoutBelow);
    return below.intersects (lineArea) ? below.withY (lineArea.getBottom() + O::gapBelowStateLine) : below;
}

// What a tooltip must not cover: the control with its label and readout,
// or the switch's segment, or the point with its readout.
std::optional<juce::Rectangle<float>> VantrelView::tooltipAnchor() const
{
    // No value means there is nothing particular to stay clear of, and paintTooltip then places
    // the box by pointer.tipAnchor instead.
    if (pointer.tip.control == Control::none)
        return std::nullopt;

    const auto& row = vantrel::ui::rowOf (pointer.tip.control);
    const auto centre = row.hit.bounds().getCentre();
    switch (row.kind)
    {
        case ControlKind::dial:
            return juce::Rectangle<float> (2.0f * L::amount::ring, 2.0f * L::amount::ring).withCentre (centre).getUnion (L::amount::readout);
        case ControlKind::knob:
            // Keeps the top of the hit area and moves its bottom to the end of the readout box, so
            // that a tooltip below the knob does not hide the value.
            return row.hit.bounds().withBottom (centre.y + L::small::readoutBelow + L::small::readoutHeight);
        case ControlKind::twoWay:
            return row.hit.bounds (pointer.tip.index != 0 ? 1 : 0);
        case ControlKind::point:
            // The index is checked against the current number of points before it reaches
            // curve.points. One that is out of range falls back to placing the tooltip by the
            // pointer.
            if (pointer.tip.index >= 0 && pointer.tip.index < curve.count)
            {
                const auto at = L::pointPosition (curve.points[(size_t) pointer.tip.index]);
                // Where the readout sits below the point, reach over it.
                const auto readout = readoutArea (pointer.tip.index);
                const float ring = L::point::ring;
                const float bottom = readout.getY() > at.y ? readout.getBottom() : at.y + ring;
                return juce::Rectangle<float> { at.x - ring, at.y - ring, 2.0f * ring, bottom - (at.y - ring) };
            }
            return std::nullopt;
        case ControlKind::plot:
            return std::nullopt;
        case ControlKind::slider:
        case ControlKind::pill:
        case ControlKind::powerButton:
            return row.hit.bounds();
    }
    return std::nullopt;
}

void VantrelView::paintTooltip (juce::Graphics& g) const
{
    const auto s = tipText (pointer.tip);
    if (s.isEmpty())
        return;

    const auto& font = theme->fonts.tooltip;
    const auto lines = vantrel::ui::tooltipLines (s);
    float measured = 0.0f, longest = 0.0f;
    for (const auto& line : lines)
    {
        measured = std::max (measured, vantrel::ui::glyphWidth (font, line));
        longest = std::max (longest, characters (line));
    }
    namespace T = L::tooltip;
    // Takes the larger of the measured width and an estimate from the character count, so a
    // measurement that comes out too small still leaves room for the text. maxWidth caps either
    // one.
    const float w = std::min (T::maxWidth, std::max (measured + T::measuredPadding, T::estimatedAdvance * longest + T::estimatedPadding));
    const float h = T::lineHeight * (float) lines.size() + T::extraHeight;

    float x = 0.0f, y = 0.0f;
    // The box goes below its anchor and flips above when its lower edge would pass bottomLimit.
    // Flipped, its own height is taken off as well, so its bottom edge ends up the gap's distance
    // above the anchor.
    if (const auto anchor = tooltipAnchor())
    {
        x = anchor->getCentreX() - w / 2.0f;
        y = anchor->getBottom() + T::gapToAnchor;
        if (y + h > T::bottomLimit)
            y = anchor->getY() - T::gapToAnchor - h;
    }
    else
    {
        x = pointer.tipAnchor.x - w / 2.0f;
        y = pointer.tipAnchor.y + T::gapToPointer;
        if (y + h > T::bottomLimit)
            y = pointer.tipAnchor.y - T::gapToPointer - h;
    }
    // Keeps the box inside the canvas at both sides. With a canvas of 800, a margin of 8 and a box
    // of 200, an x of 650 becomes 592, and an x of -20 becomes 8.
    x = x < T::edgeMargin ? T::edgeMargin : std::min (x, L::canvasWidth - T::edgeMargin - w);

    g.setColour (palette->readout);
    g.fillRect (x, y, w, h);
    for (int i = 0; i < lines.size(); ++i)
        text (g, font, x + T::textInset, y + T::firstBaseline + T::lineHeight * (float) i, lines[i], palette->onReadout, Align::left);
}
