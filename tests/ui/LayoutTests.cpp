/*
 * Checks the editor's geometry as plain numbers, without painting anything. The first test
 * compares frequency, level, curve, angle and comb mappings with worked positions, then runs
 * frequencies to x and back. The second probes switches and the Bypass disc just inside and just
 * outside their edges. The last walks the shared control table and compares hit areas pairwise, so
 * a control added there is covered without touching the test.
 */
#include "ui/Controls.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace layout = vantrel::ui::layout;

TEST (Layout, FrequencyLevelAndCurveMappings)
{
    // A tolerance of 0 demands the exact value, as for levels that fall to the bottom.
    struct Row { const char* name; double got, expected, tolerance; };
    // Frequency is logarithmic over x 24 to 656: 1 kHz gives 24 + 632 * log10 (1000 / 20) / 3 =
    // 381.92. Level is linear, 96 dB over 346 units, so 0 dB lies at 72 + 6 * 3.604 = 93.625. Comb
    // lines sit mid-slot: 632 / 120 = 5.2667 wide, the first at 24 + 2.633.
    const Row rows[] {
        { "x of 20 Hz", layout::xOfFrequency (20), 24, 1e-4 },
        { "x of 20 kHz", layout::xOfFrequency (20000), 656, 1e-4 },
        { "x of 1 kHz", layout::xOfFrequency (1000), 381.92, 5e-3 },
        { "x of 50 Hz", layout::xOfFrequency (50), 107.83, 5e-3 },
        { "x of 100 Hz", layout::xOfFrequency (100), 171.25, 5e-3 },
        { "x of 10 kHz", layout::xOfFrequency (10000), 592.58, 5e-3 },
        { "frequency at x 24", layout::frequencyAtX (24), 20, 1e-9 },
        { "frequency at x 656", layout::frequencyAtX (656), 20000, 1e-2 },
        { "6 dB at the top", layout::yOfLevel (6), 72, 1e-4 },
        { "10 dB clamped to the top", layout::yOfLevel (10), 72, 1e-4 },
        { "0 dB", layout::yOfLevel (0), 93.625, 1e-4 },
        { "-72 dB", layout::yOfLevel (-72), 353.125, 1e-4 },
        { "-90 dB at the bottom", layout::yOfLevel (-90), 418, 1e-4 },
        { "below -90 dB at the bottom", layout::yOfLevel (-90.01f), 418, 0 },
        { "NaN at the bottom", layout::yOfLevel (std::numeric_limits<float>::quiet_NaN()), 418, 0 },
        { "units per dB", layout::yOfLevel (-1) - layout::yOfLevel (0), 3.604, 1e-3 },
        { "curve 200 %", layout::yOfCurveValue (2), 72, 1e-4 },
        { "curve 100 %", layout::yOfCurveValue (1), 245, 1e-4 },
        { "curve 0 %", layout::yOfCurveValue (0), 418, 1e-4 },
        { "angle at 0", layout::angleOf (0), -135, 0 },
        { "angle at 1/2", layout::angleOf (0.5), 0, 0 },
        { "angle at 1", layout::angleOf (1), 135, 0 },
        { "first comb line", layout::combX (0, 120), 26.633, 1e-3 },
        { "last comb line", layout::combX (119, 120), 653.367, 1e-3 },
        { "comb spacing", layout::combX (1, 120) - layout::combX (0, 120), 5.2667, 1e-3 },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (row.got, row.expected, row.tolerance) << row.name;

    // Dividing by f makes the tolerance relative: 0.0002 Hz at 20 Hz, but 0.2 Hz at 20 kHz.
    for (const double f : { 20.0, 63.5, 440.0, 1000.0, 7777.0, 20000.0 })
        EXPECT_NEAR (layout::frequencyAtX (layout::xOfFrequency (f)) / f, 1.0, 1e-5) << f << " Hz there and back";
}

TEST (Layout, SwitchesAndHitGeometry)
{
    EXPECT_EQ (layout::character.width(), 160.0f);
    EXPECT_EQ (layout::quality.segmentX (1), 700.0f);
    EXPECT_EQ (layout::theme.segmentX (1) + layout::theme.segments[1].width, 936.0f) << "24 from the right edge";
    EXPECT_EQ (layout::theme.h, 24.0f);

    struct Row { const char* name; const layout::Switch& control; juce::Point<float> p; int segment; };
    // Left and top edges belong to a segment, right and bottom edges do not, so x 700 falls to
    // segment 1 alone. A miss is -1.
    const Row rows[] {
        { "left edge inside", layout::quality, { 648, 20 }, 0 },
        { "top edge inside", layout::quality, { 660, 12 }, 0 },
        { "between segments", layout::quality, { 700, 20 }, 1 },
        { "right edge outside", layout::quality, { 752, 20 }, -1 },
        { "bottom edge outside", layout::quality, { 660, 44 }, -1 },
        { "Character segment", layout::character, { 600, 30 }, 1 },
        { "Dark segment", layout::theme, { 900, 570 }, 1 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.control.segmentAt (row.p), row.segment) << row.name;

    // Discs count their edge; Bypass is hit beyond its drawn radius of 16.
    EXPECT_TRUE (layout::withinDisc ({ 920 + 18, 28 }, layout::bypass::cx, layout::bypass::cy, layout::bypass::hit));
    EXPECT_FALSE (layout::withinDisc ({ 920 + 18.01f, 28 }, layout::bypass::cx, layout::bypass::cy, layout::bypass::hit));
    EXPECT_GT (layout::bypass::hit, 16.0f);
    // A curve value of 1 lies midway between 72 and 418.
    EXPECT_EQ (layout::pointPosition ({ 1000, 1, 1 }).getY(), 245.0f);
}

TEST (Layout, NoControlTakesThePointerWhereAnotherOrThePlotDoes)
{
    // Each control's hit area (a disc's square, a switch's whole outline)
    // stands apart from every other's and from the plot, which points and
    // double-clicks use: a control placed over another is a layout fault.
    using vantrel::ui::ControlKind;
    // These pointers are used after the loop, so the table's rows must outlive it.
    std::vector<const vantrel::ui::ControlRow*> placed;
    for (const auto& row : vantrel::ui::controlTable())
        if (row.kind != ControlKind::plot && row.kind != ControlKind::point)
            placed.push_back (&row);

    for (size_t a = 0; a < placed.size(); ++a)
    {
        const auto area = placed[a]->hit.bounds();
        // Areas that merely share an edge do not intersect.
        EXPECT_FALSE (area.intersects (layout::plot)) << placed[a]->title() << " lies over the plot";
        // Starting at a + 1 visits a pair once and never compares a control with itself.
        for (size_t b = a + 1; b < placed.size(); ++b)
            EXPECT_FALSE (area.intersects (placed[b]->hit.bounds())) << placed[a]->title() << " and " << placed[b]->title();
    }
}
