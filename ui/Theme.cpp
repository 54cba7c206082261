#include "Theme.h"

#include "VantrelAssets.h"

namespace vantrel::ui
{

namespace
{
    // The design's named colours; the dark theme swaps each pair.
    constexpr juce::uint32 paper = 0xffecebe6, paperLine = 0xffd6d4cb;
    constexpr juce::uint32 ink = 0xff0c0c0b, inkLine = 0xff2a2a27;
    constexpr juce::uint32 graphite = 0xff8a8983, graphiteDeep = 0xff5f5e59;
    constexpr juce::uint32 klein = 0xff2e40ff, kleinLight = 0xff7c88ff;

    // The colours for things drawn on top of a figure or accent area take the ground colour, so
    // swapping ground and figure turns the whole theme over.
    Palette paletteOf (juce::uint32 ground, juce::uint32 figure, juce::uint32 line, juce::uint32 muted,
                       juce::uint32 accent, float bodyAlpha)
    {
        const juce::Colour g (ground), f (figure);
        return { .ground = g, .text = f, .textMuted = juce::Colour (muted), .grid = juce::Colour (line),
                 .body = f, .result = f, .original = f, .removed = f, .accent = juce::Colour (accent),
                 .selected = f, .onSelected = g, .onAccent = g, .readout = f, .onReadout = g,
                 .bodyAlpha = bodyAlpha };
    }

    const juce::String svgNamespace = "http://www.w3.org/2000/svg";
}

float emPerHeight (const char* data, int size)
{
    // The font's own tables: 'head' holds the em in font units. The
    // framework maps a font's height to the sum of an ascender and a
    // descender: on Windows, where it sizes fonts through GDI, the Windows
    // ones in 'OS/2'; elsewhere those of 'hhea'. The two differ by far in
    // some typefaces (Anybody's by 39 %).
    auto u16 = [&] (int at) { return at + 2 <= size ? (int) (juce::uint16) juce::ByteOrder::bigEndianShort (data + at) : 0; };
    auto tableAt = [&] (const char* tag)
    {
        for (int i = 0, n = u16 (4); i < n; ++i)
        {
            const int record = 12 + 16 * i;
            if (record + 16 <= size && std::memcmp (data + record, tag, 4) == 0)
                return (int) juce::ByteOrder::bigEndianInt (data + record + 8);
        }
        return -1;
    };

   #if JUCE_WINDOWS
    const int metrics = tableAt ("OS/2");
    auto lineHeightAt = [&] (int table) { return u16 (table + 74) + u16 (table + 76); };   // usWinAscent + usWinDescent
   #else
    const int metrics = tableAt ("hhea");
    auto s16 = [&] (int at) { return (int) (juce::int16) u16 (at); };
    auto lineHeightAt = [&] (int table) { return s16 (table + 4) - s16 (table + 6); };     // ascender - descender
   #endif
    const int head = tableAt ("head");
    if (head < 0 || metrics < 0)
        return 1.0f;
    const int em = u16 (head + 18), lineHeight = lineHeightAt (metrics);
    return em > 0 && lineHeight > 0 ? (float) em / (float) lineHeight : 1.0f;
}

juce::Font font (const char* data, int size, float pointHeight)
{
    // The point height is the em size. The framework's own conversion from
    // points reads other metrics on this platform and set these fonts up to
    // a quarter larger than the design measures its texts by.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // Dividing undoes the framework's scaling: with a ratio of 0.8, a point height of 12 asks for
    // a height of 15, whose em is 12.
    return juce::Font (typeface).withHeight (pointHeight / emPerHeight (data, size));
}

Mark mark (const char* svg, int size)
{
    Mark result;
    const auto document = juce::parseXML (juce::String::fromUTF8 (svg, size));
    if (document == nullptr)
        return result;

    juce::StringArray numbers;
    numbers.addTokens (document->getStringAttribute ("viewBox"), " ,", "");
    // A comma followed by a space yields an empty token, which would spoil the count of four.
    numbers.removeEmptyStrings();
    if (numbers.size() == 4)
        result.viewBox = { numbers[0].getFloatValue(), numbers[1].getFloatValue(),
                           numbers[2].getFloatValue(), numbers[3].getFloatValue() };

    const juce::XmlElement* pathElement = nullptr;
    // Only direct children of the root are searched, so a path inside a group is not found.
    for (auto* child : document->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("path"))
        {
            pathElement = child;
            break;
        }
    if (pathElement == nullptr)
        return result;

    // Only the outline data is carried over, so the file's viewBox cannot rescale the path and it
    // stays in the same units as result.viewBox.
    const auto minimal = juce::parseXML ("<svg xmlns=\"" + svgNamespace + "\"><path d="
                                         + pathElement->getStringAttribute ("d").quoted() + "/></svg>");
    if (minimal != nullptr)
        if (const auto drawable = juce::Drawable::createFromSVG (*minimal))
            if (drawable->getNumChildComponents() == 1)
                if (const auto* shape = dynamic_cast<const juce::DrawablePath*> (drawable->getChildComponent (0)))
                    result.path = shape->getPath();

    auto fill = pathElement->getStringAttribute ("fill", "#000000");
    while (fill.startsWithChar ('#'))
        fill = fill.substring (1);
    // The ff in front is the alpha: "#2e40ff" is read as 0xff2e40ff.
    result.fill = juce::Colour ((juce::uint32) ("ff" + fill).getHexValue32());
    return result;
}

Theme::Theme()
    : light (paletteOf (paper, ink, paperLine, graphiteDeep, klein, 0.16f)),
      dark (paletteOf (ink, paper, inkLine, graphite, kleinLight, 0.2f))
{
    using namespace VantrelAssets;
    fonts.title = font (AnybodyBold700_ttf, AnybodyBold700_ttfSize, 15.0f);
    fonts.button = font (AnybodySemiBold600_ttf, AnybodySemiBold600_ttfSize, 13.0f);
    fonts.label = font (AnybodySemiBold600_ttf, AnybodySemiBold600_ttfSize, 12.0f);
    fonts.tooltip = font (AnybodyMedium500_ttf, AnybodyMedium500_ttfSize, 12.0f);
    fonts.value = font (DepartureMonoRegular_otf, DepartureMonoRegular_otfSize, 11.0f);
    fonts.valueLarge = font (DepartureMonoRegular_otf, DepartureMonoRegular_otfSize, 22.0f);
    // Needs fonts.value to be set already, so it has to stay below that assignment.
    valueAdvance = fonts.value.getStringWidthFloat ("0");

    wordmark = { mark (wordmarkheader_svg, wordmarkheader_svgSize), mark (wordmarkheaderdark_svg, wordmarkheaderdark_svgSize) };
    credit = { mark (credit_svg, credit_svgSize), mark (creditdark_svg, creditdark_svgSize) };
}

} // namespace vantrel::ui
