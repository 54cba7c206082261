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
