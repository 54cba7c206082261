#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vantrel::ui
{

/** The colours of one theme. All opaque; painting applies transparency. */
struct Palette
{
    juce::Colour ground, text, textMuted, grid, body, result, original, removed,
                 accent, selected, onSelected, onAccent, readout, onReadout;
    float bodyAlpha = 1.0f;   // opacity of `body` in the comb
};

/** The six text styles, from the embedded font files. Sizes are point
    heights (the em size). */
struct Fonts
{
    juce::Font title, button, label, tooltip, value, valueLarge;
};

/** A vector mark read from an embedded SVG file: its outline in the file's
    own coordinates, the file's viewBox (empty when it has none) and the
    path's fill colour (always opaque). */
struct Mark
{
    juce::Path path;
    juce::Rectangle<float> viewBox;
    juce::Colour fill;
};

/** Everything the editor paints with: both palettes, the fonts and the
    marks of both themes. Built once for all open editors (shared through
    juce::SharedResourcePointer) and never changed, so a theme switch only
    picks the other half. */
class Theme
{
public:
    Theme();

    Palette light, dark;
    Fonts fonts;
    std::array<Mark, 2> wordmark;   // index 0 light, 1 dark
    std::array<Mark, 2> credit;

    /** The advance of one character of the monospaced `value` font: chips
        behind values are sized from it without measuring their text. */
    float valueAdvance = 0.0f;

    [[nodiscard]] const Palette& palette (bool darkTheme) const noexcept { return darkTheme ? dark : light; }
};

/** A font with a typeface made from font-file bytes, its em `pointHeight`
    units high. */
[[nodiscard]] juce::Font font (const char* data, int size, float pointHeight);

/** A font file's em as a share of the line height (ascender to descender)
    that the framework sizes fonts by on this platform; 1 when the file says
    nothing. */
[[nodiscard]] float emPerHeight (const char* data, int size);

/** The first path of an SVG document, read by the framework's SVG path
    reader from a minimal document, free of the file's other attributes.
    Missing pieces give empty results: no viewBox of four numbers an empty
    viewBox, no readable path an empty path, no fill opaque black. */
[[nodiscard]] Mark mark (const char* svg, int size);

} // namespace vantrel::ui
