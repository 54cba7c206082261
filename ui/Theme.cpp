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

    Palette paletteOf (juce::uint32 ground, juce::uint32 figure, juce::uint32 line, juce::uint32 muted,
                       juce::uint32 hand, float bodyAlpha)
    {
        const juce::Colour g (ground), f (figure);
        return { .ground = g, .text = f, .textMuted = juce::Colour (muted), .grid = juce::Colour (line),
                 .body = f, .result = f, .original = f, .removed = f, .hand = juce::Colour (hand),
                 .selected = f, .onSelected = g, .onHand = g, .readout = f, .onReadout = g,
                 .bodyAlpha = bodyAlpha };
    }

    const juce::String svgNamespace = "http://www.w3.org/2000/svg";
}

juce::Font font (const char* data, int size, float pointHeight)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return juce::Font (typeface).withPointHeight (pointHeight);
}

Mark mark (const char* svg, int size)
{
    Mark result;
    const auto document = juce::parseXML (juce::String::fromUTF8 (svg, size));
    if (document == nullptr)
        return result;

    juce::StringArray numbers;
    numbers.addTokens (document->getStringAttribute ("viewBox"), " ,", "");
    numbers.removeEmptyStrings();
    if (numbers.size() == 4)
        result.viewBox = { numbers[0].getFloatValue(), numbers[1].getFloatValue(),
                           numbers[2].getFloatValue(), numbers[3].getFloatValue() };

    const juce::XmlElement* pathElement = nullptr;
    for (auto* child : document->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("path"))
        {
            pathElement = child;
            break;
        }
    if (pathElement == nullptr)
        return result;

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

    wordmark = { mark (wordmarkheader_svg, wordmarkheader_svgSize), mark (wordmarkheaderdark_svg, wordmarkheaderdark_svgSize) };
    credit = { mark (credit_svg, credit_svgSize), mark (creditdark_svg, creditdark_svgSize) };
}

} // namespace vantrel::ui
