/*
 * Checks the look the views share, from the embedded files up to the finished theme: colours of
 * both palettes, font sizes, the outlines read from SVG, and the lookup of the embedded resources
 * by name. The theme is reached through juce::SharedResourcePointer, which builds it for the first
 * holder and destroys it with the last. The lifetime test therefore counts holders, and a pointer
 * left alive elsewhere would change its result.
 */
#include "ui/Painting.h"
#include "ui/Theme.h"
#include "VantrelAssets.h"
#include "plugin/VantrelProcessor.h"
#include "ui/VantrelView.h"

#include <gtest/gtest.h>

using vantrel::ui::Mark;
using vantrel::ui::Palette;
using vantrel::ui::Theme;

TEST (Theme, PalettesHoldTheDesignsColoursWithPaperAndInkSwapped)
{
    const juce::SharedResourcePointer<Theme> theme;
    // A pointer to member lets one row read the same colour from both palettes.
    struct Row { const char* name; juce::Colour Palette::* member; juce::uint32 light, dark; };
    const Row rows[] {
        { "ground", &Palette::ground, 0xffecebe6, 0xff0c0c0b },    { "text", &Palette::text, 0xff0c0c0b, 0xffecebe6 },
        { "textMuted", &Palette::textMuted, 0xff5f5e59, 0xff8a8983 }, { "grid", &Palette::grid, 0xffd6d4cb, 0xff2a2a27 },
        { "body", &Palette::body, 0xff0c0c0b, 0xffecebe6 },        { "result", &Palette::result, 0xff0c0c0b, 0xffecebe6 },
        { "original", &Palette::original, 0xff0c0c0b, 0xffecebe6 }, { "removed", &Palette::removed, 0xff0c0c0b, 0xffecebe6 },
        { "accent", &Palette::accent, 0xff2e40ff, 0xff7c88ff },        { "selected", &Palette::selected, 0xff0c0c0b, 0xffecebe6 },
        { "onSelected", &Palette::onSelected, 0xffecebe6, 0xff0c0c0b }, { "onAccent", &Palette::onAccent, 0xffecebe6, 0xff0c0c0b },
        { "readout", &Palette::readout, 0xff0c0c0b, 0xffecebe6 },  { "onReadout", &Palette::onReadout, 0xffecebe6, 0xff0c0c0b },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ ((theme->light.*row.member).getARGB(), row.light) << row.name;
        EXPECT_EQ ((theme->dark.*row.member).getARGB(), row.dark) << row.name;
    }

    // The comb's opacity, as the alpha byte painting will use.
    EXPECT_EQ (juce::Colour (0xff000000).withAlpha (theme->light.bodyAlpha).getAlpha(), 41);
    // 51 of 255 is an opacity of 0.2; the light palette's 41 is about 0.16. Comparing bytes leaves
    // out float differences too small to change a pixel.
    EXPECT_EQ (juce::Colour (0xff000000).withAlpha (theme->dark.bodyAlpha).getAlpha(), 51);
    // Compares addresses: palette must hand out the theme's own member, not a copy.
    EXPECT_EQ (&theme->palette (true), &theme->dark);
}

TEST (Theme, EveryFontLoadsItsEmbeddedFamilyWithItsEmAtThePointHeight)
{
    const juce::SharedResourcePointer<Theme> theme;
    struct Row { const char* name; const juce::Font& font; const char* resource; const char* family; float points; };
    const auto& f = theme->fonts;
    const Row rows[] {
        { "title", f.title, "AnybodyBold700_ttf", "Anybody", 15 },
        { "button", f.button, "AnybodySemiBold600_ttf", "Anybody", 13 },
        { "label", f.label, "AnybodySemiBold600_ttf", "Anybody", 12 },
        { "tooltip", f.tooltip, "AnybodyMedium500_ttf", "Anybody", 12 },
        { "value", f.value, "DepartureMonoRegular_otf", "Departure Mono", 11 },
        { "valueLarge", f.valueLarge, "DepartureMonoRegular_otf", "Departure Mono", 22 },
    };
    for (const auto& row : rows)
    {
        const auto typeface = row.font.getTypefacePtr();
        // Ends the test on a missing typeface, as the next check dereferences it.
        ASSERT_NE (typeface, nullptr) << row.name;
        // Matches only the start, so the reported name may carry more than the family.
        EXPECT_TRUE (typeface->getName().startsWith (row.family)) << row.name << ": " << typeface->getName();

        int size = 0;
        const auto* data = VantrelAssets::getNamedResource (row.resource, size);
        // A JUCE font height spans ascent and descent, not the em, so it is scaled by the font
        // file's ratio of em to height. With a ratio of 0.8, for instance, a 12 point em needs a
        // height of 15.
        EXPECT_NEAR (row.font.getHeight() * vantrel::ui::emPerHeight (data, size), row.points, 1e-3) << row.name;
    }

    // Departure Mono's figures are 350 units of its 550-unit em: the em is
    // what the rendered glyphs measure, and values have the typeset minus.
    EXPECT_NEAR (vantrel::ui::glyphWidth (f.value, "0000000000") / 10.0f, 11.0f * 350.0f / 550.0f, 0.05f);
    EXPECT_GT (f.value.getStringWidthFloat (juce::String::fromUTF8 ("\xe2\x88\x92")), 0.0f);
    // Data that cannot be read as a font gives a ratio of 1, which leaves a height unscaled.
    EXPECT_EQ (vantrel::ui::emPerHeight ("not a font", 10), 1.0f);
}

TEST (Theme, MarksCarryTheirFilesViewBoxFillAndOutline)
{
    const juce::SharedResourcePointer<Theme> theme;
    // Index 0 is the mark for the light theme and 1 the one for the dark; the fills below equal
    // the palettes' muted text for the credit and text for the wordmark.
    const auto& credit = theme->credit[0];
    EXPECT_NEAR (credit.viewBox.getX(), 7.02f, 1e-4f);
    EXPECT_NEAR (credit.viewBox.getY(), -135.14f, 1e-4f);
    EXPECT_NEAR (credit.viewBox.getWidth(), 623.51f, 1e-4f);
    EXPECT_NEAR (credit.viewBox.getHeight(), 173.71f, 1e-4f);
    EXPECT_EQ (credit.fill.getARGB(), 0xff5f5e59u);
    EXPECT_EQ (theme->credit[1].fill.getARGB(), 0xff8a8983u);
    EXPECT_EQ (theme->wordmark[0].fill.getARGB(), 0xff0c0c0bu);
    EXPECT_EQ (theme->wordmark[1].fill.getARGB(), 0xffecebe6u);

    // The outlines lie inside their boxes; the wordmark sits on its baseline.
    for (const auto* m : { &theme->wordmark[0], &theme->wordmark[1], &theme->credit[0], &theme->credit[1] })
    {
        // Stops here on an empty path, whose bounds would say nothing about the outline.
        ASSERT_FALSE (m->path.isEmpty());
        // Allows the outline half a unit beyond its box on each side.
        EXPECT_TRUE (m->viewBox.expanded (0.5f).contains (m->path.getBounds()));
    }
    // Y grows downwards, so a bottom edge near 0 puts the letters above the baseline, at negative
    // y.
    EXPECT_NEAR (theme->wordmark[0].path.getBounds().getBottom(), 0.0f, 0.5f);
}

// The view box and the path are read independently, so a fault in one leaves the other usable. The
// fill depends on the path element: its own colour even when its outline is missing or unreadable,
// opaque black when it names none, and transparent 0 when there is no such element. Commas, an
// upper-case tag and a colour without its # are accepted.
TEST (Theme, MarkGivesEmptyResultsForWhatItCannotRead)
{
    struct Row
    {
        const char* name;
        const char* svg;
        bool hasViewBox, hasPath;
        juce::uint32 fill;
    };
    const Row rows[] {
        { "complete", R"(<svg viewBox="0 0 10 10"><path d="M0 0L10 0L10 10Z" fill="#2E40FF"/></svg>)", true, true, 0xff2e40ff },
        { "commas and spaces", R"(<svg viewBox="0, 0,10 ,10"><PATH d="M0 0L10 0L10 10Z" fill="2E40FF"/></svg>)", true, true, 0xff2e40ff },
        { "no viewBox", R"(<svg><path d="M0 0L10 0L10 10Z"/></svg>)", false, true, 0xff000000 },
        { "three numbers", R"(<svg viewBox="0 0 10"><path d="M0 0L10 0L10 10Z"/></svg>)", false, true, 0xff000000 },
        { "no path", R"(<svg viewBox="0 0 10 10"><rect width="3" height="3"/></svg>)", true, false, 0 },
        { "no path data", R"(<svg viewBox="0 0 10 10"><path fill="#123456"/></svg>)", true, false, 0xff123456 },
        { "unreadable path data", R"(<svg viewBox="0 0 10 10"><path d="nonsense" fill="#123456"/></svg>)", true, false, 0xff123456 },
        { "not XML", "just text", false, false, 0 },
    };
    for (const auto& row : rows)
    {
        const auto m = vantrel::ui::mark (row.svg, (int) std::strlen (row.svg));
        EXPECT_EQ (! m.viewBox.isEmpty(), row.hasViewBox) << row.name;
        EXPECT_EQ (! m.path.isEmpty(), row.hasPath) << row.name;
        EXPECT_EQ (m.fill.getARGB(), row.fill) << row.name;
    }
}

TEST (Theme, OpenViewsShareOneThemeAndANewOneIsBuiltAfterTheLast)
{
    // Declared outside the block below, so the processors outlive the views built on them.
    VantrelProcessor light, dark;
    dark.darkTheme = true;
    {
        VantrelView first (light), second (dark);
        // The temporary pointer counts itself: two views and this one make 3, so the processors
        // hold none.
        EXPECT_EQ (juce::SharedResourcePointer<Theme>().getReferenceCount(), 3) << "both views and this pointer hold one theme";
    }
    // Made only after the block has closed; a holder surviving from it would raise the count below
    // to 2.
    const juce::SharedResourcePointer<Theme> afterwards;
    EXPECT_EQ (afterwards.getReferenceCount(), 1) << "the last view took the theme with it";
    EXPECT_EQ (afterwards->wordmark[1].fill, juce::Colour (0xffecebe6)) << "and the new one is the same";
}

TEST (Assets, ResourcesAreFoundByNameAndNothingElseIs)
{
    struct Row { const char* name; const char* file; };
    // In the order of namedResourceList, since the loop uses one index for both; a resource added
    // or moved among these shifts the rows after it. Names drop the file's hyphens and turn its
    // dot into an underscore.
    const Row rows[] {
        { "AnybodySemiBold600_ttf", "Anybody-SemiBold-600.ttf" }, { "AnybodyBold700_ttf", "Anybody-Bold-700.ttf" },
        { "AnybodyMedium500_ttf", "Anybody-Medium-500.ttf" },     { "DepartureMonoRegular_otf", "DepartureMono-Regular.otf" },
        { "wordmarkheader_svg", "wordmark-header.svg" },          { "wordmarkheaderdark_svg", "wordmark-header-dark.svg" },
        { "credit_svg", "credit.svg" },                           { "creditdark_svg", "credit-dark.svg" },
    };
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        EXPECT_STREQ (VantrelAssets::namedResourceList[i], rows[i].name);
        EXPECT_STREQ (VantrelAssets::getNamedResourceOriginalFilename (rows[i].name), rows[i].file);
        int size = 0;
        EXPECT_NE (VantrelAssets::getNamedResource (rows[i].name, size), nullptr) << rows[i].name;
        EXPECT_GT (size, 0) << rows[i].name;
    }

    // Lookup needs the whole name in its exact case, and takes an empty or null name as unknown.
    // The cast gives the list one element type, without which auto could not deduce it.
    for (const char* unknown : { "credit", "Credit_svg", "", (const char*) nullptr })
    {
        // Starts away from 0, so the 0 expected below must have been written by the failed lookup.
        int size = 7;
        EXPECT_EQ (VantrelAssets::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
    }
    EXPECT_EQ (VantrelAssets::getNamedResourceOriginalFilename ("unknown"), nullptr);
}
