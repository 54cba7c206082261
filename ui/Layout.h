#pragma once

#include "dsp/CurvePoint.h"
#include "dsp/FrequencyAxis.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>

/** Every position of the editor's fixed 960 × 600 canvas, and the mappings
    between frequency, level, curve value and canvas. Painting, hit tests,
    tooltips and accessibility all read these; none keeps positions of its
    own. Rectangles are (x, y, width, height); angles in degrees, 0 up,
    growing clockwise. */
namespace vantrel::ui::layout
{

inline constexpr float canvasWidth = 960.0f, canvasHeight = 600.0f;

/** A two-segment switch: segment 0 from x, segment 1 after it. */
struct Switch
{
    struct Segment
    {
        const char* label;   // where no parameter's choices name the segment
        float width;
    };

    float x, y, h;
    std::array<Segment, 2> segments;

    [[nodiscard]] constexpr float width() const noexcept { return segments[0].width + segments[1].width; }
    [[nodiscard]] constexpr float segmentX (int index) const noexcept { return index == 0 ? x : x + segments[0].width; }

    /** The segment under a point (left and top edges inside), or −1. */
    [[nodiscard]] int segmentAt (juce::Point<float> p) const noexcept
    {
        if (p.y < y || p.y >= y + h)
            return -1;
        for (int i = 0; i < 2; ++i)
            if (p.x >= segmentX (i) && p.x < segmentX (i) + segments[(size_t) i].width)
                return i;
        return -1;
    }
};

inline const juce::Rectangle<float> analyser { 24.0f, 72.0f, 632.0f, 368.0f };
inline const juce::Rectangle<float> plot { 24.0f, 72.0f, 632.0f, 346.0f };
inline constexpr float frequencyLabelBaseline = 433.0f;   // under the plot
/** What the view paints once and copies: the analyser's frame and a margin,
    on whole units that fall on whole pixels at every quarter step of scale. */
inline const juce::Rectangle<int> background { 20, 68, 640, 376 };
inline constexpr float combBase = 420.0f;                 // the bars reach below the plot, clipped at its edge
inline const float octaves = (float) FrequencyAxis::octaves();

// Character and Quality are named by their parameters' choices.
inline constexpr Switch character { 472.0f, 12.0f, 32.0f, { { { nullptr, 64.0f }, { nullptr, 96.0f } } } };
inline constexpr Switch quality { 648.0f, 12.0f, 32.0f, { { { nullptr, 52.0f }, { nullptr, 52.0f } } } };
inline constexpr Switch theme { 848.0f, 562.0f, 24.0f, { { { "Light", 44.0f }, { "Dark", 44.0f } } } };

/** Inside switches and pills: the chosen segment's fill and the hovered
    one's outline stand in from the segment, the label's baseline sits below
    the centre, and controls no taller than `smallHeight` use the small font. */
namespace buttons
{
    inline constexpr float fillInset = 3.0f, hoverInset = 3.5f, labelDrop = 4.5f, smallHeight = 28.0f;
}

inline const juce::Rectangle<float> delta { 820.0f, 12.0f, 72.0f, 32.0f };
inline const juce::Rectangle<float> autoGain { 852.0f, 504.0f, 80.0f, 24.0f };

/** The wordmark's origin and the latency's baseline, top left and centre. */
namespace header
{
    inline constexpr juce::Point<float> wordmark { 24.0f, 38.0f }, latency { 760.0f, 32.0f };
}

/** The credit's box and the version's baseline, bottom left. */
namespace footer
{
    inline const juce::Rectangle<float> credit { 24.0f, 566.0f, 54.0f, 15.0f };
    inline constexpr juce::Point<float> version { 86.0f, 578.0f };
}

/** The analyser's legend above its frame: a swatch and a label for each of
    Result, Original and Removed. */
/** Line widths and dash patterns; hairlines are thinner still, one
    physical pixel at the least. */
namespace stroke
{
    inline constexpr float outline = 1.5f;          // the analyser's frame, controls at rest
    inline constexpr float activeOutline = 2.5f;    // a control hovered or pressed
    inline constexpr float tick = 1.25f;            // the Amount ring's ticks, Output's zero mark
    inline constexpr float grip = 2.0f;             // across the Shape handle
    inline constexpr float result = 2.0f;           // the result line and its swatch
    inline constexpr float curve = 2.0f;            // the curve as drawn, in HQ
    inline constexpr float appliedCurve = 2.25f;    // the curve Live applies
    inline constexpr float dashedCurve = 1.25f;     // the curve as drawn, dashed under Live's
    inline constexpr float curveHalo = 5.0f;        // ground under a curve, parting it from the analyser
    inline constexpr float gridDash = 2.0f, gridGap = 4.0f;
    inline constexpr float dropDash = 2.0f, dropGap = 3.0f;   // from a selected point down to the axis
    inline constexpr float curveDash = 4.0f;        // dash and gap alike
}

namespace legend
{
    inline constexpr float lineY = 60.0f, baseline = 64.0f, swatchLength = 18.0f;
    inline constexpr float resultX = 24.0f, originalX = 100.0f;
    inline constexpr std::array<float, 4> removedXs { 191.0f, 196.0f, 201.0f, 206.0f };   // the comb's teeth
    inline constexpr float removedTop = 55.0f, removedHeight = 10.0f;
    inline constexpr float deltaRemovedWidth = 2.0f;   // the teeth in Delta, where removal is the sound
    inline constexpr std::array<float, 3> labelXs { 48.0f, 124.0f, 214.0f };   // Result, Original, Removed
}

namespace shape
{
    inline const juce::Rectangle<float> hit { 108.0f, 496.0f, 464.0f, 36.0f };
    inline constexpr float trackLeft = 120.0f, trackWidth = 440.0f;   // the handle's centre from 0 to 100
    inline constexpr float trackY = 512.5f, trackHeight = 3.0f;
    inline constexpr float titleBaseline = 492.0f, labelBaseline = 512.0f, valueBaseline = 527.0f;
    inline constexpr float handleTop = 499.0f, handleHeight = 30.0f, handleWidth = 16.0f;
    inline constexpr float gripTop = 507.0f, gripBottom = 521.0f;       // the line across the handle
    inline constexpr float middleMarkWidth = 1.5f, middleMarkAbove = 4.5f, middleMarkHeight = 12.0f;
    inline constexpr float focusTop = 495.0f, focusWidth = 24.0f, focusHeight = 38.0f;   // around the handle

    [[nodiscard]] inline float xOfValue (float value) noexcept { return trackLeft + trackWidth * value / 100.0f; }
    [[nodiscard]] inline float valueAtX (float x) noexcept { return std::clamp ((x - trackLeft) / trackWidth * 100.0f, 0.0f, 100.0f); }
}

namespace small
{
    inline constexpr std::array<float, 3> cx { 724.0f, 808.0f, 892.0f };   // Restore, Mix, Output
    inline constexpr float cy = 428.0f;
    inline constexpr float hit = 32.0f;
    // Below each knob's centre: its label's baseline, its value's readout
    // box and the value's baseline in it.
    inline constexpr float labelBelow = 46.0f, readoutBelow = 53.0f, readoutHeight = 17.0f, valueBelow = 65.5f;
    inline constexpr float readoutPadding = 12.0f;   // the readout box's width beyond the text

    // Around the centre: the value arc, the knob's body with its pointer,
    // and Output's mark at 0 dB outside the arc.
    inline constexpr float arcRadius = 29.0f, arcWidth = 3.5f;
    inline constexpr float bodyRadius = 22.0f;
    inline constexpr float pointerFrom = 5.5f, pointerTo = 19.5f, pointerWidth = 3.0f;
    inline constexpr float zeroMarkFrom = 33.0f, zeroMarkTo = 38.0f;
}

namespace amount
{
    inline constexpr float cx = 808.0f, cy = 222.0f;
    inline constexpr float hit = 106.0f;
    inline constexpr float ring = 84.0f;   // the value ring's outer edge
    inline const juce::Rectangle<float> readout { 768.0f, 334.0f, 80.0f, 32.0f };
    inline constexpr float titleBaseline = 100.0f, valueAboveReadoutBottom = 8.0f;

    // Around the centre: eleven ticks (every fifth longer), the value arc
    // with its dot, and the ring inside, from nearly a disc at 0 % to a
    // hairline at 100 %, with a notch at the value.
    inline constexpr float tickFrom = 104.0f, tickTo = 109.0f, majorTickTo = 113.0f;
    inline constexpr int ticks = 10, majorTickEvery = 5;   // eleven marks along the sweep
    inline constexpr float arcRadius = 96.0f, arcWidth = 2.0f;
    inline constexpr float dotRadius = 5.5f, pressedDotRadius = 7.5f;
    inline constexpr float ringWidthAtZero = 44.0f, ringWidthAtFull = 1.5f, notchHalfWidth = 3.0f;
}

namespace bypass
{
    inline constexpr float cx = 920.0f, cy = 28.0f;
    inline constexpr float hit = 18.0f;
    inline constexpr float diameter = 32.0f;

    // The power sign: an open circle, a unit low where it looks centred, and
    // a bar through its gap.
    inline constexpr float signDrop = 1.0f, signRadius = 7.0f, signFrom = 38.0f, signTo = 322.0f, signWidth = 2.0f;
    inline constexpr float barTop = 9.0f, barLength = 8.0f;   // above the centre
}

inline constexpr float pointHit = 13.0f;

/** A curve point's marker, around the point's position. */
namespace point
{
    inline constexpr float radius = 6.5f, hoveredRadius = 8.5f, outline = 2.0f;
    inline constexpr float ring = 12.0f, halo = 8.0f, core = 6.0f;   // the selected or dragged point
    inline constexpr float bracketTick = 5.0f, bracketStroke = 1.25f;  // its width: a bracket with end ticks
    inline constexpr float dropGap = 12.0f;                            // the dragged point's drop line starts below
}

/** Texts boxed over the plot: the state line at its top left, and a point's
    readout above the point or, where there is no room, below it. The text
    sits `textInset` in from a box's left, its baseline `baseline` below the
    box's top. */
namespace overlay
{
    inline constexpr float boxHeight = 19.0f, textInset = 7.0f, baseline = 13.5f;
    inline constexpr float stateLineInset = 8.0f, stateLinePadding = 14.0f;
    inline constexpr float readoutPadding = 14.0f, readoutEdge = 6.0f;     // beyond the text; from the plot's sides
    inline constexpr float readoutAbove = 39.0f, readoutBelow = 22.0f;     // box top from the point
    inline constexpr float roomAbove = 46.0f;                              // the point's least height in the plot for above
    inline constexpr float gapBelowStateLine = 4.0f;
}

/** A tooltip: a box below what it explains (above where there is no room
    before `bottomLimit`), kept `edgeMargin` inside the canvas. Its width
    fits the widest line measured, or an estimate from the longest line's
    characters where that is wider, up to `maxWidth`. */
namespace tooltip
{
    inline constexpr float maxWidth = 220.0f, lineHeight = 16.0f, bottomLimit = 592.0f, edgeMargin = 8.0f;
    inline constexpr float measuredPadding = 14.0f;
    inline constexpr float estimatedAdvance = 12.0f * 0.52f, estimatedPadding = 20.0f;   // per character, at 12 units
    inline constexpr float extraHeight = 12.0f, textInset = 10.0f, firstBaseline = 17.0f;
    inline constexpr float gapToAnchor = 8.0f, gapToPointer = 18.0f;
}

/** The curve's scale at the plot's right edge: 200 %, 100 % and 0 %, each on
    a box of ground. */
namespace scale
{
    inline constexpr float textRight = 10.0f, boxRight = 6.0f;   // in from the plot's right edge
    inline constexpr float boxPadding = 8.0f, boxAbove = 11.0f, boxHeight = 15.0f;
    inline constexpr float topBaseline = 16.0f, middleRaise = 7.0f, bottomRaise = 5.0f;
}

/** x of a frequency: log2 (f / 20) / octaves in double precision, rounded
    to float before it is scaled across the plot. */
[[nodiscard]] inline float xOfFrequency (double freq) noexcept
{
    const auto position = (float) (std::log2 (freq / FrequencyAxis::lowestHz) / FrequencyAxis::octaves());
    return plot.getX() + plot.getWidth() * position;
}

[[nodiscard]] inline double frequencyAtX (float x) noexcept
{
    return FrequencyAxis::lowestHz * std::exp2 ((double) (x - plot.getX()) * octaves / plot.getWidth());
}

/** y of a spectrum level in dB: 6 dB at the plot's top, −90 dB and below at
    its bottom. */
[[nodiscard]] inline float yOfLevel (float db) noexcept
{
    if (! (db >= -90.0f))
        return plot.getBottom();
    return plot.getY() + plot.getHeight() * (6.0f - std::min (db, 6.0f)) / 96.0f;
}

/** y of a curve value: the largest (200 %) at the plot's top, 0 at its bottom. */
[[nodiscard]] inline float yOfCurveValue (double value) noexcept
{
    return plot.getY() + plot.getHeight() * (1.0f - (float) (value / CurvePoint::maxAmount));
}

/** The curve value at a y in the plot, the inverse of `yOfCurveValue`. */
[[nodiscard]] inline double curveValueAtY (float y) noexcept
{
    return CurvePoint::maxAmount * (1.0 - (double) (y - plot.getY()) / plot.getHeight());
}

[[nodiscard]] inline juce::Point<float> pointPosition (const CurvePoint& point) noexcept
{
    return { xOfFrequency (point.freq), yOfCurveValue (point.amount) };
}

/** A knob's sweep, in degrees clockwise from straight up. */
inline constexpr float sweepStart = -135.0f, sweepEnd = 135.0f;

/** The angle of a control at position 0 … 1 along the sweep. */
[[nodiscard]] inline float angleOf (double position) noexcept
{
    return sweepStart + (sweepEnd - sweepStart) * (float) position;
}

/** x of comb line j of `count` across the plot, at the centre of its column. */
[[nodiscard]] inline float combX (int line, int count) noexcept
{
    return plot.getX() + ((float) line + 0.5f) * plot.getWidth() / (float) count;
}

/** Whether p lies within `radius` of a centre (on the edge counts). */
[[nodiscard]] inline bool withinDisc (juce::Point<float> p, float cx, float cy, float radius) noexcept
{
    return p.getDistanceFrom ({ cx, cy }) <= radius;
}

} // namespace vantrel::ui::layout
