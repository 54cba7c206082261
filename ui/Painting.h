#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing helpers shared by every part of the editor's paint. */
namespace vantrel::ui
{

/** Where a text's x lies on its line. */
enum class Align
{
    left,
    centre,
    right
};

/** One line of text with its baseline at y, never shortened; `centre` and
    `right` measure the laid-out glyphs' bounding width. */
void text (juce::Graphics& g, const juce::Font& font, float x, float y, const juce::String& s,
           juce::Colour colour, Align align);

/** A circular arc around (cx, cy), clockwise between two angles in degrees
    (0 up), whatever their order; nothing below 0.05°. Curved joints, butt ends. */
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                juce::Colour colour, float thickness);

/** The point at an angle (degrees, 0 up, clockwise) and radius around a centre. */
[[nodiscard]] juce::Point<float> onCircle (float cx, float cy, float radius, float degrees) noexcept;

/** A straight line between two radii at one angle around a centre. */
void radialLine (juce::Graphics& g, float cx, float cy, float degrees, float from, float to, float thickness);

/** Rectangles filled one by one: the renderer fills a lone rectangle
    directly, anti-aliasing only its edge pixels, where a list is first
    turned into an outline to scan. */
void fillEach (juce::Graphics& g, const juce::RectangleList<float>& rectangles);

/** A horizontal or vertical dashed line as filled dashes, starting with a
    dash at its start; any other line is drawn dashed by the renderer. */
void dashedLine (juce::Graphics& g, juce::Line<float> line, float dash, float gap, float thickness);

/** A straight horizontal or vertical line of a thickness, with butt ends,
    filled as a rectangle (which the renderer fills directly). */
void axisLine (juce::Graphics& g, juce::Line<float> line, float thickness);

/** Builds a path through points of increasing x, leaving out every point
    that the line replacing it passes within a tolerance of (measured
    upright): a curve evaluated once per unit shrinks to the few vertices
    that show at the window's resolution. */
class ThinnedLine
{
public:
    /** Clears the path it will build. */
    ThinnedLine (juce::Path& path, float tolerance);

    void add (juce::Point<float> point);

    /** Adds the last point kept back; call once, after the last `add`. */
    void finish();

private:
    void openWindow (juce::Point<float> point);

    juce::Path& path;
    float tolerance;
    juce::Point<float> anchor, pending;
    float lowestSlope = 0.0f, highestSlope = 0.0f;
    int added = 0;
};

/** A filled disc of radius r around a point. */
void disc (juce::Graphics& g, juce::Point<float> centre, float r);

/** Whether a repaint of this clip can skip all but the analyser: it lies
    within the analyser frame grown by 3 units. */
[[nodiscard]] bool isAnalyserOnly (juce::Rectangle<int> clip) noexcept;

/** A tooltip's text broken into lines of at most 32 characters at spaces,
    as few as fit and as even as they can be (a longer single word keeps
    its own line). */
[[nodiscard]] juce::StringArray tooltipLines (const juce::String& s);

/** The width of a string's glyph bounding box in a font, laid out on one line. */
[[nodiscard]] float glyphWidth (const juce::Font& font, const juce::String& s);

} // namespace vantrel::ui
