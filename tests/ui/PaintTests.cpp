/*
 * Paints the editor into images and checks single pixels against expected colours. A typical test
 * builds a SceneFixture, sets parameters or moves the pointer, refreshes the view, paints at a
 * chosen scale and hands a list of probes to expectColours. Probe positions are in canvas units,
 * 960 wide, and are scaled to pixels only when read. Other tests compare whole images, write the
 * review scenes as PNG files, or check painting helpers such as the tooltip wrapping and the
 * thinned line without an image.
 */
#include "Scenes.h"
#include "ui/Painting.h"

#include <gtest/gtest.h>

using namespace vantrel::test;
namespace L = vantrel::ui::layout;
using Control = VantrelView::Control;

namespace
{
    // Colours are 0xAARRGGBB. These are written out here, so a change to the matching theme colour
    // has to be repeated in this list.
    constexpr juce::uint32 paper = 0xffecebe6, ink = 0xff0c0c0b, paperLine = 0xffd6d4cb, graphiteDeep = 0xff5f5e59;
    constexpr juce::uint32 klein = 0xff2e40ff;

    /** The colour at a canvas position of an image painted at `scale`. */
    juce::Colour at (const juce::Image& image, float scale, juce::Point<float> p)
    {
        // Flooring picks the pixel that contains the position: x 381.95 at scale 2 is 763.9, so
        // column 763, which covers 381.5 to 382. Keep positions inside the canvas, as JUCE returns
        // transparent black beyond an image's edges.
        return image.getPixelAt ((int) std::floor (p.x * scale), (int) std::floor (p.y * scale));
    }

    int distance (juce::Colour a, juce::Colour b)
    {
        // The largest difference of the three channels counts, and alpha is ignored. The channels
        // are bytes that widen to int before subtracting, so a negative difference survives until
        // abs.
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
    }

    struct Probe
    {
        const char* what;
        juce::Point<float> p;
        juce::uint32 expected;
    };

    void expectColours (const juce::Image& image, float scale, const char* scene, std::initializer_list<Probe> probes)
    {
        // The limit must stay below the gap between the closest colours told apart: paper and
        // paperLine differ by 27, in blue.
        constexpr int tolerance = 12;   // antialiasing at a feature's edge stays well away from the probes
        for (const auto& probe : probes)
        {
            const auto got = at (image, scale, probe.p);
            EXPECT_LE (distance (got, juce::Colour (probe.expected)), tolerance)
                << scene << ": " << probe.what << " at " << probe.p.toString() << " is " << got.toDisplayString (false);
        }
    }

    // Takes its area in image pixels, not canvas units, with the right and bottom edges left out.
    // An empty area gives false.
    bool anyNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        // The limit of 40 is looser than a probe's 12 so that partly covered pixels of thin text
        // still count, while paper, 224 away from ink, does not.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), colour) < 40)
                    return true;
        return false;
    }
}

TEST (Paint, GroundFrameGridAndSwitchesOfTheDefaultWindow)
{
    SceneFixture f;
    const auto image = f.paint (2.0f);
    // The frame is probed just outside the plot: x 23.6 is pixel column 47, the last before the
    // plot's left edge at 24, which is column 48.
    expectColours (image, 2.0f, "default", {
        { "window ground", { 500, 560 }, paper },
        { "analyser frame, left", { 23.6f, 300 }, ink },
        { "analyser frame, bottom", { 300, 440.4f }, ink },
        { "1 kHz grid line", { 381.95f, 100 }, paperLine },
        { "selected HQ segment", { 710, 18 }, ink },
        { "unselected Live segment", { 660, 18 }, paper },
        { "Auto gain filled when on", { 862, 508 }, ink },
        { "Bypass not filled", { 910, 28 }, paper },
        { "Amount ring unmuted", { 808 + 70, 222 }, ink },
    });
}

// The analyser's ground, frame and grid are painted once and copied after:
// a view that changed theme or scale since must look exactly as a new view
// painted straight away in that theme and at that scale.
TEST (Paint, TheKeptBackgroundFollowsThemeAndScale)
{
    // Walks the size of the first image, so both must be painted at the same scale. The comparison
    // is exact, without any tolerance.
    auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    struct Row { bool dark; float scale; };
    // The order matters: the steps change the theme alone, then the scale alone, then both at
    // once, then the scale again. A background kept for the wrong theme or scale would show up in
    // one of them.
    const Row steps[] { { false, 1.0f }, { true, 1.0f }, { true, 2.0f }, { false, 0.75f }, { false, 1.25f } };
    // This view lives through all the steps, which is what lets a background from an earlier step
    // linger. The fresh one is built anew inside the loop.
    SceneFixture kept;
    for (const auto& step : steps)
    {
        kept.processor.darkTheme = step.dark;
        kept.refresh();
        const auto keptPicture = kept.paint (step.scale);

        SceneFixture fresh;
        fresh.processor.darkTheme = step.dark;
        fresh.refresh();
        EXPECT_EQ (differingPixels (keptPicture, fresh.paint (step.scale)), 0) << (step.dark ? "dark" : "light") << " at " << step.scale;
    }
}

TEST (Paint, TheLegendsHairlinesAreOneSharpRow)
{
    // At 100 % the Original swatch is one row of its own colour with the
    // ground on both sides, not two rows half covered.
    SceneFixture f;
    const auto image = f.paint (1.0f);
    // The colour is copied out as a plain number, so it stays valid after the temporary theme
    // pointer is gone.
    const auto original = juce::SharedResourcePointer<vantrel::ui::Theme>()->light.original.getARGB();
    // At scale 1 a position ending in .5 is the middle of a pixel, so these three probes read the
    // neighbouring rows 59, 60 and 61.
    expectColours (image, 1.0f, "legend", {
        { "above the Original swatch", { 109, 59.5f }, paper },
        { "the Original swatch", { 109, 60.5f }, original },
        { "below the Original swatch", { 109, 61.5f }, paper },
    });
}

TEST (Paint, AmountArcAndRingFollowTheValue)
{
    struct Row { float amount; juce::uint32 arcAtMinus90, ringAt72, ringAt50; };
    // The outer edge stays at radius 84 for the first two rows: 40 + 44 and 61.25 + 22.75. Radius
    // 72 is therefore inside the ring at 0 and at 50, while radius 50 is inside it only at 0.
    const Row rows[] {
        { 0.0f, paperLine, ink, ink },       // no arc; a ring 44 wide from radius 40
        { 50.0f, klein, ink, paper },        // ring 22.75 wide from radius 61.25
        { 100.0f, klein, paper, paper },     // a hairline ring at radius 83.25
    };
    for (const auto& row : rows)
    {
        SceneFixture f;
        setParameter (f.processor, vantrel::ids::amount, row.amount);
        f.refresh();
        const auto image = f.paint (2.0f);
        // Kept in a variable because toRawUTF8 points into the string, which must live until the
        // probes are done.
        const auto name = "Amount " + juce::String (row.amount);
        // Zero degrees points up, so -90 is straight left of the centre at (808, 222) and 90
        // straight right.
        expectColours (image, 2.0f, name.toRawUTF8(), {
            { "track or value arc at -90 degrees", { 808 - 96, 222 }, row.arcAtMinus90 },
            { "ring at radius 72, 90 degrees", { 808 + 72, 222 }, row.ringAt72 },
            { "ring at radius 50, 90 degrees", { 808 + 50, 222 }, row.ringAt50 },
        });
    }
}

TEST (Paint, OutputArcGrowsFromZeroDecibelsToEitherSide)
{
    struct Row { float db; juce::uint32 at60, atMinus90; };
    // The two probes lie on either side of the 0 dB position. A boost may colour only the one at
    // 60 degrees and a cut only the one at -90, and at 0 dB both show the bare track.
    const Row rows[] { { 0.0f, paperLine, paperLine }, { 36.0f, klein, paperLine }, { -24.0f, paperLine, klein } };
    // The centre comes from the control table, so the probes move with the knob.
    const auto knob = vantrel::ui::rowOf (vantrel::ui::Control::output).hit.bounds().getCentre();
    const auto onArc = [knob] (float degrees) { return vantrel::ui::onCircle (knob.x, knob.y, vantrel::ui::layout::small::arcRadius, degrees); };
    for (const auto& row : rows)
    {
        SceneFixture f;
        setParameter (f.processor, vantrel::ids::output, row.db);
        const auto image = f.paint (2.0f);
        const auto name = "Output " + juce::String (row.db) + " dB";
        expectColours (image, 2.0f, name.toRawUTF8(), {
            { "arc at 60 degrees", onArc (60), row.at60 },
            { "arc at -90 degrees", onArc (-90), row.atMinus90 },
        });
    }
}

TEST (Paint, BypassFillsItsButtonAndMutesTheAmountRing)
{
    SceneFixture f;
    setParameter (f.processor, vantrel::ids::bypass, 1.0f);
    f.refresh();
    // These are the positions the default window test expects to be paper and ink, so the pair of
    // tests shows that bypass causes the change.
    expectColours (f.paint (2.0f), 2.0f, "bypassed", {
        { "Bypass filled", { 910, 28 }, ink },
        { "Amount ring muted", { 808 + 70, 222 }, graphiteDeep },
    });
}

TEST (Paint, TheStateLineShowsInLiveAndNotInHqWithoutAPassingMessage)
{
    // In image pixels, as anyNear reads them: columns 40 to 199 and rows 82 to 95.
    const juce::Rectangle<int> stateLine { 40, 82, 160, 14 };
    SceneFixture f;
    // The fixture starts in HQ, so this must be checked before the parameter changes.
    EXPECT_FALSE (anyNear (f.paint(), stateLine, juce::Colour (ink))) << "HQ";

    // 0 selects Live, the left segment of the switch.
    setParameter (f.processor, vantrel::ids::quality, 0.0f);
    f.refresh();
    EXPECT_TRUE (anyNear (f.paint(), stateLine, juce::Colour (ink))) << "Live";
}

TEST (Paint, CurvePointsReadoutAndTooltip)
{
    SceneFixture f;
    vantrel::Curve curve;
    // Only the first count entries of points are in use.
    curve.count = 2;
    // The value 1.95 puts the point at y = 418 - 1.95 * 173 = 80.65, under 9 units below the
    // plot's top at 72, so there is no room for a readout above it.
    curve.points[0] = { 300, 1.95, 1.0 };   // near the top: its readout goes below it
    curve.points[1] = { 3000, 0.5, 1.0 };
    f.processor.setCurve (curve);
    // The view must know the new points before the click, or there would be nothing to select.
    f.refresh();
    click (f.view, L::pointPosition (curve.points[0]));
    // Resting on Bypass brings up its tooltip while the clicked point stays selected, so one
    // picture shows both.
    restOn (f.view, f.clock, vantrel::ui::rowOf (Control::bypass).hit.bounds().getCentre());
    // Both conditions are asserted, since the pixel probes below mean nothing without the
    // selection and the tooltip.
    ASSERT_EQ (f.view.getPointer().selected, 0);
    ASSERT_EQ (f.view.getPointer().tip, (VantrelView::Target { Control::bypass, 0 }));

    const auto image = f.paint (2.0f);
    const auto top = L::pointPosition (curve.points[0]);
    const auto low = L::pointPosition (curve.points[1]);
    const float readoutWidth = (float) f.view.pointText (0).length() * juce::SharedResourcePointer<vantrel::ui::Theme>()->valueAdvance + 14.0f;
    // The readout is centred on its point but starts no further left than 6 units inside the plot.
    const float readoutX = std::max (L::plot.getX() + 6.0f, top.x - readoutWidth / 2.0f);
    const float beside = low.x + 40.0f;
    // The height is worked out from the view's own curve, so the probe tests where the curve is
    // drawn and not its shape.
    const float curveY = L::yOfCurveValue (f.view.getCurve().valueAt (L::frequencyAtX (beside)));

    // Bypass is hit down to y 28 + 18 = 46, and a tooltip starts 8 lower, at 54. Hence y 52 is
    // still paper and y 60 is inside the box.
    expectColours (image, 2.0f, "curve", {
        { "the curve beside a point", { beside, curveY }, klein },
        { "an unselected point's paper centre", low, paper },
        { "a selected point's filled centre", top, klein },
        { "readout below a point near the top", { readoutX + 3.0f, top.y + 22.0f + 3.0f }, ink },
        { "nothing where the readout would sit above", { top.x, top.y - 30.0f }, paper },
        { "tooltip below Bypass, inside the right margin", { 950, 60 }, ink },
        { "canvas margin right of the tooltip", { 953, 60 }, paper },
        { "above the tooltip", { 940, 52 }, paper },
    });
}

TEST (Paint, HairlinesAreOnePhysicalPixelAtSeventyFivePercent)
{
    SceneFixture f;
    const auto image = f.paint (0.75f);
    const auto ground = juce::Colour (paper), grid = juce::Colour (paperLine);
    // 150 * 0.75 = 112.5 is cut to pixel row 112.
    const int row = (int) (150.0f * 0.75f);
    float coverage = 0.0f;
    // The line's centre falls at 381.92 * 0.75 = 286.4 and may be spread over two columns, so the
    // shares of columns 277 to 295 are added up. A fully covered pixel is 22 levels of red darker
    // than paper; two that are 11 darker also make 1.
    for (int x = (int) (370 * 0.75f); x < (int) (395 * 0.75f); ++x)
        coverage += (float) (ground.getRed() - image.getPixelAt (x, row).getRed()) / (float) (ground.getRed() - grid.getRed());
    EXPECT_NEAR (coverage, 1.0f, 0.15f) << "pixels' worth of the 1 kHz grid line";
}

TEST (Paint, AnalyserOnlyRepaintsAndTooltipWrapping)
{
    struct Row { juce::Rectangle<int> clip; bool analyserOnly; };
    // The first clip is the largest accepted: x 21 to 659, y 69 to 443. The four rejected ones
    // after the smaller clip each push a single edge out by one, in the order left, top, right,
    // bottom.
    const Row rows[] {
        { { 21, 69, 638, 374 }, true },   { { 22, 70, 636, 372 }, true },
        { { 20, 69, 639, 374 }, false },  { { 21, 68, 638, 375 }, false },
        { { 21, 69, 639, 374 }, false },  { { 21, 69, 638, 375 }, false },
        { { 0, 0, 960, 600 }, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (vantrel::ui::isAnalyserOnly (row.clip), row.analyserOnly) << row.clip.toString();

    const auto lines = vantrel::ui::tooltipLines ("Harmonics takes out overtones. Body takes out weight.");
    EXPECT_EQ (lines, juce::StringArray ({ "Harmonics takes out overtones.", "Body takes out weight." }));

    // Painted: two lines make a box 44 high, 8 below the Shape slider's area (bottom 532).
    SceneFixture f;
    restOn (f.view, f.clock, vantrel::ui::rowOf (Control::shape).hit.bounds().getCentre());
    // The box spans 532 + 8 = 540 to 540 + 44 = 584. At scale 2 the probes read the pixels just
    // beside those edges, so a shift of one unit fails.
    expectColours (f.paint (2.0f), 2.0f, "Shape tooltip", {
        { "above the box", { 250, 539.5f }, paper },
        { "the box's top", { 250, 540.5f }, ink },
        { "the box's bottom", { 250, 583.5f }, ink },
        { "below the box", { 250, 584.5f }, paper },
    });
    EXPECT_EQ (vantrel::ui::tooltipLines ("Hear the track untouched.").size(), 1);
    // The first word alone has 34 letters. Only the number of lines is checked here, not where the
    // break falls.
    EXPECT_EQ (vantrel::ui::tooltipLines ("Antidisestablishmentarianismically long").size(), 2);
}

TEST (Paint, ReviewScenesAreWrittenAndCoverTheCanvas)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-scenes");
    // Succeeds too when the folder is left from an earlier run. Without it no scene could be
    // written, so the test stops.
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& scene : reviewScenes())
    {
        SceneFixture f;
        scene.setUp (f);
        f.refresh();
        const auto image = f.paint (scene.scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (960.0f * scene.scale)) << scene.name;

        // Read after setUp, because a scene may switch the theme. The dark ground has the same
        // colour as the light theme's ink.
        const auto ground = f.processor.darkTheme.load() ? juce::Colour (ink) : juce::Colour (paper);
        // Scenes must leave this spot of the window free, so no tooltip may cover it.
        EXPECT_LE (distance (at (image, scene.scale, { 500, 560 }), ground), 12) << scene.name;

        const auto file = folder.getChildFile (juce::String (scene.name) + ".png");
        // A FileOutputStream opens an existing file at its end, so without the delete a second run
        // would append its picture to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << scene.name;
    }
}

// A line thinned to the window's resolution keeps its ends and passes within
// the tolerance of every point it leaves out, and leaves out most points of
// a smooth or flat line.
TEST (Paint, AThinnedLineKeepsWithinItsToleranceOfEveryPoint)
{
    struct Case
    {
        const char* name;
        float (*y) (float);
        // An upper limit on the vertices kept. For the jagged line it equals the number of points,
        // 633, so thinning is not required there.
        int mostVertices;
    };
    const Case cases[] {
        { "flat", [] (float) { return 100.0f; }, 2 },
        { "bell", [] (float x) { return 200.0f - 120.0f * std::exp (-0.5f * std::pow ((x - 300.0f) / 40.0f, 2.0f)); }, 120 },
        { "steps", [] (float x) { return x < 250.0f ? 50.0f : x < 400.0f ? 300.0f : 120.0f; }, 8 },
        { "jagged", [] (float x) { return (int) x % 2 == 0 ? 10.0f : 30.0f; }, 633 },
    };
    constexpr float tolerance = 0.25f;

    for (const auto& c : cases)
    {
        std::vector<juce::Point<float>> points;
        // The limit is included, giving 633 points one unit apart from x 24 to 656, the plot's
        // full width.
        for (int i = 0; i <= 632; ++i)
            points.push_back ({ 24.0f + (float) i, c.y (24.0f + (float) i) });

        juce::Path path;
        vantrel::ui::ThinnedLine line (path, tolerance);
        for (const auto& p : points)
            line.add (p);
        // Must come before the path is read, as the line is only complete then.
        line.finish();

        std::vector<juce::Point<float>> vertices;
        // For the start of a line and for straight segments, x1 and y1 hold the end position, so
        // this collects the vertices in drawing order.
        for (juce::Path::Iterator it (path); it.next();)
            vertices.push_back ({ it.x1, it.y1 });
        // The walk below reads vertices in pairs and would run past the end with fewer than two.
        ASSERT_GE (vertices.size(), 2u) << c.name;
        EXPECT_EQ (vertices.front(), points.front()) << c.name;
        EXPECT_EQ (vertices.back(), points.back()) << c.name;
        EXPECT_LE ((int) vertices.size(), c.mostVertices) << c.name;

        // Carried over from point to point, which works because x only grows along the line.
        size_t segment = 0;
        for (const auto& p : points)
        {
            // Stops within the list because the last vertex shares its x with the last point, as
            // checked above.
            while (vertices[segment + 1].x < p.x)
                ++segment;
            const auto a = vertices[segment], b = vertices[segment + 1];
            // Interpolates between the two vertices around the point: from (100, 10) to (104, 12),
            // x 101 gives 10 + 2 * 1 / 4 = 10.5. A vertical segment would divide by zero, so it
            // counts as a match.
            const float onLine = juce::approximatelyEqual (a.x, b.x) ? p.y : a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
            // The distance is measured vertically, which is never less than the shortest distance
            // to the segment. The extra 0.001 allows for float rounding.
            EXPECT_LE (std::abs (onLine - p.y), tolerance + 1.0e-3f) << c.name << " at x " << p.x;
        }
    }
}
