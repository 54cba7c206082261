/*
 * Draws text, arcs, lines and discs on a juce::Graphics, thins curves into paths and breaks
 * tooltip text into lines. The free functions keep nothing between calls: text and strokeArc set
 * the colour they are given and leave it set, while the other drawing helpers use the colour the
 * caller set before. dashedLine hands its dashes to axisLine, and radialLine takes its ends from
 * onCircle. ThinnedLine alone holds state: it writes into the caller's path, which must outlive
 * it, and its last vertex arrives only with finish.
 */
#include "Painting.h"

#include "Layout.h"

#include <cmath>

namespace vantrel::ui
{

namespace
{
    constexpr float radiansPerDegree = 0.01745329238474369f;
    constexpr float neverShortened = 1.0e10f;
    constexpr int tooltipLineCharacters = 32;
}

float glyphWidth (const juce::Font& font, const juce::String& s)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, s, 0.0f, 0.0f);
    // A count of -1 takes in all glyphs from index 0 on, and true counts whitespace, so trailing
    // spaces widen the result.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

void text (juce::Graphics& g, const juce::Font& font, float x, float y, const juce::String& s,
           juce::Colour colour, Align align)
{
    if (s.isEmpty())
        return;

    // Moves x to the left edge: at x = 100, a text 40 wide starts at 80 when centred and at 60
    // when right-aligned.
    if (align != Align::left)
        x -= glyphWidth (font, s) * (align == Align::centre ? 0.5f : 1.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, s, x, y, neverShortened, false);
    g.setColour (colour);
    glyphs.draw (g);
}

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                juce::Colour colour, float thickness)
{
    if (std::abs (to - from) < 0.05f)
        return;

    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, std::min (from, to) * radiansPerDegree,
                       std::max (from, to) * radiansPerDegree, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

juce::Point<float> onCircle (float cx, float cy, float radius, float degrees) noexcept
{
    const float a = degrees * radiansPerDegree;
    // Up is minus y on screen, hence the minus: 90 degrees gives (cx + radius, cy), 180 gives (cx,
    // cy + radius).
    return { cx + radius * std::sin (a), cy - radius * std::cos (a) };
}

void radialLine (juce::Graphics& g, float cx, float cy, float degrees, float from, float to, float thickness)
{
    g.drawLine ({ onCircle (cx, cy, from, degrees), onCircle (cx, cy, to, degrees) }, thickness);
}

void fillEach (juce::Graphics& g, const juce::RectangleList<float>& rectangles)
{
    for (const auto& r : rectangles)
        g.fillRect (r);
}

void dashedLine (juce::Graphics& g, juce::Line<float> line, float dash, float gap, float thickness)
{
    const bool horizontal = juce::approximatelyEqual (line.getStartY(), line.getEndY());
    const bool vertical = juce::approximatelyEqual (line.getStartX(), line.getEndX());
    if (! horizontal && ! vertical)
    {
        const float dashes[] { dash, gap };
        g.drawDashedLine (line, dashes, 2, thickness);
        return;
    }

    const float length = line.getLength();
    const auto direction = (line.getEnd() - line.getStart()) / juce::jmax (length, 1.0e-6f);
    // The last dash is cut at the line's end: length 8 with dash 4 and gap 2 fills 0 to 4 and 6 to
    // 8. dash + gap must be above zero, or the loop never advances.
    for (float along = 0.0f; along < length; along += dash + gap)
    {
        axisLine (g, { line.getStart() + direction * along, line.getStart() + direction * juce::jmin (along + dash, length) },
                  thickness);
    }
}

void axisLine (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    const auto span = juce::Rectangle<float> (line.getStart(), line.getEnd());
    // Whatever is not horizontal is taken as vertical, so a slanted line must not come here;
    // dashedLine sorts those out first.
    g.fillRect (juce::approximatelyEqual (line.getStartY(), line.getEndY())
                    ? span.withSizeKeepingCentre (span.getWidth(), thickness)
                    : span.withSizeKeepingCentre (thickness, span.getHeight()));
}

ThinnedLine::ThinnedLine (juce::Path& pathToBuild, float toleranceUnits)
    : path (pathToBuild), tolerance (toleranceUnits)
{
    path.clear();
}

// Every point left out lies within the tolerance of the line from the last
// vertex to the next: the window holds the slopes from that vertex that
// pass near each point left out since.
void ThinnedLine::add (juce::Point<float> point)
{
    if (added++ == 0)
    {
        path.startNewSubPath (point);
        anchor = point;
        return;
    }
    // The count already includes this point, so 2 means the second one, which has no window to be
    // tested against yet.
    if (added == 2)
    {
        openWindow (point);
        return;
    }

    const float dx = point.x - anchor.x;
    const float slope = (point.y - anchor.y) / dx;
    // With tolerance 0.5, anchor (0, 0) and a first window of -0.5 to 0.5 from (1, 0), the point
    // (2, 0.4) has slope 0.2 and narrows it to -0.05 to 0.45. Then (3, 3) with slope 1 falls
    // outside, so (2, 0.4) becomes a vertex and the next anchor.
    if (dx > 0.0f && slope >= lowestSlope && slope <= highestSlope)
    {
        lowestSlope = juce::jmax (lowestSlope, (point.y - tolerance - anchor.y) / dx);
        highestSlope = juce::jmin (highestSlope, (point.y + tolerance - anchor.y) / dx);
        pending = point;
        return;
    }
    path.lineTo (pending);
    anchor = pending;
    openWindow (point);
}

void ThinnedLine::openWindow (juce::Point<float> point)
{
    // The floor keeps the slopes finite when the point shares the anchor's x.
    const float dx = juce::jmax (point.x - anchor.x, 1.0e-6f);
    lowestSlope = (point.y - tolerance - anchor.y) / dx;
    highestSlope = (point.y + tolerance - anchor.y) / dx;
    pending = point;
}

void ThinnedLine::finish()
{
    if (added >= 2)
        path.lineTo (pending);
}

void disc (juce::Graphics& g, juce::Point<float> centre, float r)
{
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
}

bool isAnalyserOnly (juce::Rectangle<int> clip) noexcept
{
    const auto around = layout::analyser.expanded (3.0f);
    return (float) clip.getX() >= around.getX() && (float) clip.getY() >= around.getY()
        && (float) clip.getRight() <= around.getRight() && (float) clip.getBottom() <= around.getBottom();
}

namespace
{
    /** Words filled into lines of at most `width` characters, greedily. */
    juce::StringArray wrapWords (const juce::StringArray& words, int width)
    {
        juce::StringArray lines;
        juce::String line;
        for (const auto& word : words)
        {
            const auto candidate = (line + " " + word).trim();
            // An overlong word is let onto an empty line, which would otherwise be added as a
            // blank one.
            if (candidate.length() > width && line.isNotEmpty())
            {
                lines.add (line);
                line = word;
            }
            else
            {
                line = candidate;
            }
        }
        if (line.isNotEmpty())
            lines.add (line);
        return lines;
    }
}

// As few lines as the width allows, then as even as they can be: the
// narrowest wrap that needs no more lines, so no word is left alone.
juce::StringArray tooltipLines (const juce::String& s)
{
    juce::StringArray words;
    words.addTokens (s, " ", "");
    const int fewest = wrapWords (words, tooltipLineCharacters).size();
    // Four words of ten characters take two lines at 32, split three and one. Widths up to 20 give
    // four lines; 21 is the first to give two, with two words each.
    for (int width = 1; width < tooltipLineCharacters; ++width)
        if (auto lines = wrapWords (words, width); lines.size() == fewest)
            return lines;
    return wrapWords (words, tooltipLineCharacters);
}

} // namespace vantrel::ui
