/*
 * Exercises the plug-in's editor window and view against real processors, with no host and no
 * message loop. A test changes a processor or sends pointer events straight to the view, calls
 * tick with times of its own choosing, then reads the view's state, accessibility regions or
 * recorded repaints. The view works from its own copy of the curve and settings, so a change in
 * the processor shows up only after a tick. The window tests instead follow the scale, which the
 * processor holds so that it outlives the editor.
 */
#include "ui/VantrelEditor.h"
#include "ViewTesting.h"
#include "tests/plugin/ProcessorFixture.h"
#include "tests/common/HeapInUse.h"
#include "dsp/Parameters.h"

#include <gtest/gtest.h>

#include <array>

using namespace vantrel::test;

namespace
{
    // Relies on the view being the editor's first child: a child added ahead of it makes the cast
    // give null. The editor owns the view, so the reference is good only while the editor lives.
    VantrelView& viewOf (VantrelEditor& editor)
    {
        return *dynamic_cast<VantrelView*> (editor.getChildComponent (0));
    }

    // Builds a curve whose points differ only in frequency, with 1.0 in both other fields. Nothing
    // checks the length of the list, so it has to fit the curve's points array; the longest one
    // used here has six entries.
    vantrel::Curve pointsAt (std::initializer_list<double> freqs)
    {
        vantrel::Curve curve;
        for (const double f : freqs)
            curve.points[(size_t) curve.count++] = { f, 1.0, 1.0 };
        return curve;
    }
}

TEST (EditorWindow, OpensAtTheStoredScale)
{
    struct Row { float scale; int width, height; };
    for (const auto& row : { Row { 1.0f, 960, 600 }, Row { 0.75f, 720, 450 }, Row { 2.0f, 1920, 1200 }, Row { 1.25f, 1200, 750 } })
    {
        VantrelProcessor p;
        // The scale has to be stored before the editor is built, because the window takes its
        // opening size from it: 0.75 gives 960 x 0.75 = 720 by 600 x 0.75 = 450.
        p.editorScale = row.scale;
        VantrelEditor editor (p);
        EXPECT_EQ (editor.getWidth(), row.width) << row.scale;
        EXPECT_EQ (editor.getHeight(), row.height) << row.scale;
        // The view's own bounds stay at the unscaled canvas size whatever the window does, because
        // scaling is left to its transform. Layout and hit positions can therefore use one fixed
        // coordinate system.
        EXPECT_EQ (viewOf (editor).getBounds(), juce::Rectangle<int> (0, 0, 960, 600)) << row.scale;
        EXPECT_EQ (p.editorScale.load(), row.scale);
    }
}

TEST (EditorWindow, AnyWindowSizeShowsTheWholeCanvasAtTheLargestScaleThatFits)
{
    VantrelProcessor p;
    VantrelEditor editor (p);
    auto& view = viewOf (editor);

    // Sizes a host may force, of any shape; the canvas is centred in what is
    // left. Below the smallest scale the canvas keeps it (and is cut off).
    struct Row { int width, height; float scale; float x, y; };
    // The scale is the smaller of width / 960 and height / 600, held between 0.75 and 2. For 1200
    // x 600 that is min (1.25, 1) = 1, leaving 240 pixels across, so x is 120. For 1000 x 1000 the
    // canvas is 625 high and half of the remaining 375 is 187.5, which is expected as the whole
    // pixel 188. At 600 x 375 the canvas is larger than the window and the offset stays 0 instead
    // of going negative.
    const Row rows[] {
        { 1200, 750, 1.25f, 0, 0 },      { 1440, 900, 1.5f, 0, 0 },        { 960, 600, 1.0f, 0, 0 },
        { 1000, 1000, 1000.0f / 960.0f, 0, 188 }, { 1200, 600, 1.0f, 120, 0 }, { 1800, 1000, 1000.0f / 600.0f, 100, 0 },
        { 2400, 1500, 2.0f, 240, 150 },  { 600, 375, 0.75f, 0, 0 },
    };
    for (const auto& row : rows)
    {
        editor.setSize (row.width, row.height);
        const auto& t = view.getTransform();
        EXPECT_FLOAT_EQ (p.editorScale.load(), row.scale) << row.width << " x " << row.height;
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 960, 600)) << row.width;
        EXPECT_FLOAT_EQ (t.mat00, row.scale) << row.width << " x " << row.height;
        EXPECT_FLOAT_EQ (t.mat11, row.scale) << row.width << " x " << row.height;
        EXPECT_FLOAT_EQ (t.mat02, row.x) << row.width << " x " << row.height;
        EXPECT_FLOAT_EQ (t.mat12, row.y) << row.width << " x " << row.height;
        // The row at the smallest scale is left out, since a 720 x 450 canvas cannot lie inside
        // 600 x 375. Unlike getBounds, getBoundsInParent includes the transform.
        if (row.scale > 0.75f)
        {
            EXPECT_TRUE (editor.getLocalBounds().contains (view.getBoundsInParent())) << row.width << " x " << row.height;
        }
    }

    // A drag with the pointer (the grip, the window's border) keeps the
    // ratio and the limits; a size a host sets, growing its own window
    // around the editor, is taken as it is.
    auto* constrainer = editor.getConstrainer();
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.6);
    juce::Rectangle<int> dragged (0, 0, 1300, 700), given = dragged;
    // The two calls differ only in this global modifier state, which is how a drag is told from a
    // size set by the host. It must be cleared before the second call, and would otherwise leak
    // into later tests as a held button. The last four arguments say that the bottom and right
    // edges are the ones moving.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    constrainer->checkBounds (dragged, { 0, 0, 960, 600 }, {}, false, false, true, true);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    constrainer->checkBounds (given, { 0, 0, 960, 600 }, {}, false, false, true, true);
    // Whole-pixel sizes cannot always hit 1.6 exactly, hence the tolerance. The size asked for,
    // 1300 x 700, has a ratio of about 1.86, well outside it.
    EXPECT_NEAR ((double) dragged.getWidth() / dragged.getHeight(), 1.6, 0.01);
    EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 1300, 700));

    // Neither the editor nor the view takes keyboard focus, by request or by a click, so key
    // presses stay with the host.
    EXPECT_FALSE (editor.getWantsKeyboardFocus());
    EXPECT_FALSE (view.getWantsKeyboardFocus());
    EXPECT_FALSE (editor.getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (view.getMouseClickGrabsKeyboardFocus());
    EXPECT_TRUE (editor.isResizable());
}

TEST (EditorWindow, ASavedScaleReopensTheWindowAtThatSize)
{
    VantrelProcessor source;
    {
        // Resizing to 1440 x 900 stores a scale of 1.5 in the processor. The inner scope destroys
        // the editor before the state is saved, so the size must survive without it.
        VantrelEditor editor (source);
        editor.setSize (1440, 900);
    }
    juce::MemoryBlock state;
    source.getStateInformation (state);

    VantrelProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    const std::unique_ptr<juce::AudioProcessorEditor> editor (reopened.createEditor());
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 900);
}

TEST (EditorWindow, OpeningAndClosingManyTimesDoesNotGrowMemory)
{
    auto openAndClose = [] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            VantrelProcessor p;
            // Alternates the themes, so the five warm-up rounds draw both of them and neither
            // fills a cache for the first time during the measured rounds.
            p.darkTheme = i % 2 == 1;
            // Declared after the processor so that it is destroyed first, as the editor refers to
            // the processor.
            const std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
            juce::Image image (juce::Image::ARGB, 960, 600, true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
    };

    openAndClose (5);   // the framework's caches fill once
    const auto before = vantrel::test::heapBytesInUse();
    openAndClose (40);
    const auto after = vantrel::test::heapBytesInUse();
    // Spread over 40 rounds the allowance is about 6.5 KB each, so a steady leak larger than that
    // fails while small one-off allocations pass.
    EXPECT_LT (after - before, 256.0 * 1024.0) << "bytes in use grew from " << before << " to " << after;
}

//==============================================================================
TEST (ViewModel, ARestoredStateWithFewerPointsClearsSelectionAndHoverWithinATick)
{
    // The pointer left on the last points: resting on point 6 after
    // selecting it (its tooltip showing), or pressing point 5.
    const auto sixPoints = pointsAt ({ 100, 200, 400, 800, 1600, 3200 });
    auto at = [&] (int k) { return vantrel::ui::layout::pointPosition (sixPoints.points[(size_t) k]); };
    const std::function<void (VantrelView&, TickClock&)> pointerStates[] {
        [&] (VantrelView& view, TickClock& clock) { click (view, at (5)); restOn (view, clock, at (5)); },
        [&] (VantrelView& view, TickClock&) { view.mouseDown (pointerEvent (view, at (4), leftButton())); },
    };
    for (const auto& leave : pointerStates)
    {
        VantrelProcessor p;
        p.setCurve (sixPoints);
        // Built after setCurve, so the view already holds six points and the pointer can act on
        // them before any tick.
        VantrelView view (p);
        TickClock clock;
        leave (view, clock);
        ASSERT_FALSE (view.getPointer().isIdle());
        // Index 5 or 4 is selected, depending on the row. Both lie past the end of the two-point
        // curve restored next, so a selection left in place would refer to a point that is gone.
        ASSERT_GE (view.getPointer().selected, 4);

        VantrelProcessor twoPoints;
        twoPoints.setCurve (pointsAt ({ 300, 3000 }));
        juce::MemoryBlock state;
        twoPoints.getStateInformation (state);
        p.setStateInformation (state.getData(), (int) state.getSize());

        clock.tick (view);
        EXPECT_EQ (view.getCurve().count, 2);
        EXPECT_EQ (view.getPointer().selected, -1);
        EXPECT_EQ (view.getPointer().hover, VantrelView::Target {});
        EXPECT_EQ (view.getPointer().pressed, VantrelView::Target {});
        EXPECT_EQ (view.getPointer().tip, VantrelView::Target {});
    }
}

TEST (ViewModel, AutomationRepaintsOnTheNextTickAndAnUnchangedValueDoesNot)
{
    VantrelProcessor p;
    VantrelView view (p);
    auto& repaints = recordRepaints (view);

    setParameter (p, vantrel::ids::amount, 64.0f);
    view.tick (1000.0, 1000);
    // takeWhole answers for the time since its last call, so each check covers just the tick
    // before it.
    EXPECT_TRUE (repaints.takeWhole());
    EXPECT_EQ (view.getState()[VantrelView::Control::amount], 64.0f);

    setParameter (p, vantrel::ids::amount, 64.0f);
    view.tick (1016.0, 1016);
    EXPECT_FALSE (repaints.takeWhole());

    p.darkTheme = true;
    view.tick (1032.0, 1032);
    EXPECT_TRUE (repaints.takeWhole()) << "the theme is part of the snapshot";
}

TEST (ViewModel, TheLiveDisplayCurveIsComputedOnSwitchingToLiveOnly)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 250 }));
    LinkSpy link (p);
    VantrelView view (link);
    // Returns the count and sets it back to zero. The bare call below discards the reads made
    // while the view was being built.
    auto reads = [&] { return std::exchange (link.displayCurveReads, 0); };
    reads();

    setParameter (p, vantrel::ids::quality, 0.0f);
    view.tick (1000.0, 1000);
    EXPECT_EQ (reads(), 1) << "HQ to Live computes it";

    view.tick (1016.0, 1016);
    EXPECT_EQ (reads(), 0) << "nothing changed, nothing computed";
    setParameter (p, vantrel::ids::amount, 70.0f);
    view.tick (1024.0, 1024);
    EXPECT_EQ (reads(), 0) << "another control changed: the curve did not";

    setParameter (p, vantrel::ids::quality, 1.0f);
    view.tick (1032.0, 1032);
    EXPECT_EQ (reads(), 0) << "Live to HQ computes nothing";
    EXPECT_EQ (view.getState().latencyMs, p.getLatencyMilliseconds());

    setParameter (p, vantrel::ids::quality, 0.0f);
    view.tick (1048.0, 1048);
    EXPECT_EQ (reads(), 1) << "back to Live computes it again";
    EXPECT_EQ (view.getState().latencyMs, 0);
}

TEST (ViewModel, APointsReadoutNeverCoversTheStateLineAndANoteShowsOverEveryState)
{
    // Each lasting state line, and points across the plot's top corner,
    // where a readout above the point would reach the line.
    struct State { const char* id; float value; const char* line; };
    const State states[] { { vantrel::ids::delta, 1.0f, "Delta: you hear only what's removed" },
                           { vantrel::ids::bypass, 1.0f, "Bypassed" },
                           { vantrel::ids::quality, 0.0f, "Live: the applied curve is smoothed" } };
    TickClock clock;
    for (const auto& row : states)
    {
        VantrelProcessor p;
        setParameter (p, row.id, row.value);
        VantrelView view (p);
        ASSERT_EQ (view.stateLine(), row.line);

        for (const double freq : { 20.0, 46.0, 120.0, 400.0, 2000.0 })
            for (const double amount : { 1.3, 1.5, 1.72, 1.9, 2.0 })
            {
                vantrel::Curve curve;
                curve.count = 1;
                curve.points[0] = { freq, amount, 1.0 };
                p.setCurve (curve);
                // The view needs this tick to pick up the new point before the click, whose
                // position comes from the view's own copy of the curve.
                clock.tick (view);
                click (view, vantrel::ui::layout::pointPosition (view.getCurve().points[0]));
                ASSERT_EQ (view.getPointer().selected, 0);
                EXPECT_FALSE (view.readoutArea (0).intersects (view.stateLineArea()))
                    << row.line << ": a point at " << freq << " Hz, " << amount * 100 << " %";
            }

        // The passing message answers the seventh point, whatever the lasting state.
        p.setCurve (pointsAt ({ 30, 60, 120, 240, 480, 960 }));
        clock.tick (view);
        const juce::Point<float> emptyPlot { 300, 300 };
        view.mouseDoubleClick (pointerEvent (view, emptyPlot, leftButton(), 2));
        EXPECT_EQ (view.stateLine(), "Six points is the most") << row.line;
    }
    VantrelProcessor p;
    EXPECT_TRUE (VantrelView (p).stateLine().isEmpty()) << "HQ, nothing on: no state line";
}

TEST (ViewModel, ScreenReadersHearOfThePointThatMovedAndOfNothingElse)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 100, 1000, 5000 }));
    VantrelView view (p);
    TickClock clock;
    auto tick = [&] { clock.tick (view); };
    // Slots 0 to 2 hold the change counts of the three points and slot 3 that of the group. A
    // missing region gives -1, which is ruled out first because two missing regions would
    // otherwise compare as unchanged.
    auto counts = [&]
    {
        std::array<int, 4> heard {};
        for (size_t i = 0; i < heard.size(); ++i)
        {
            const auto title = i < 3 ? "Curve point " + juce::String (i + 1) : juce::String ("Thinning curve");
            auto* region = regionTitled (view, title);
            heard[i] = region != nullptr ? region->getAnnouncedChanges() : -1;
        }
        return heard;
    };
    const auto before = counts();
    ASSERT_EQ (std::count (before.begin(), before.end(), -1), 0) << "every region found by its title";

    auto moved = p.getCurve();
    moved.points[1].amount = 1.5;
    p.setCurve (moved);
    tick();
    auto after = counts();
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[1], before[1] + 1) << "the moved point";
    EXPECT_EQ (after[2], before[2]);
    EXPECT_EQ (after[3], before[3]) << "the group: still three points";

    // This also puts the second point's amount back to 1.0, so that point may announce a change
    // too; only the group's count is compared.
    p.setCurve (pointsAt ({ 100, 1000 }));
    tick();
    EXPECT_EQ (counts()[3], after[3] + 1) << "one point fewer: the group";
}

TEST (ViewModel, TheNoteClearsAtItsDeadline)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 30, 60, 120, 240, 480, 960 }));
    VantrelView view (p);
    view.tick (1000.0, 1000);
    auto& repaints = recordRepaints (view);

    // A seventh point asks for the passing message; it shows for two seconds.
    const auto before = juce::Time::getMillisecondCounter();
    view.mouseDoubleClick (pointerEvent (view, { 300, 300 }, leftButton(), 2));
    const auto after = juce::Time::getMillisecondCounter();
    constexpr juce::uint32 shows = 2000;
    // Discards the repaints caused by the message appearing, so that the later checks see only
    // those made by the ticks.
    repaints.takeAreas();
    repaints.takeWhole();

    view.tick (1016.0, before + shows - 1);
    EXPECT_EQ (view.stateLine(), "Six points is the most");
    EXPECT_TRUE (repaints.takeAreas().isEmpty());

    view.tick (1032.0, after + shows);
    EXPECT_TRUE (view.stateLine().isEmpty());
    const auto areas = repaints.takeAreas();
    ASSERT_EQ (areas.size(), 1);
    EXPECT_EQ (areas[0], juce::Rectangle<int> (22, 70, 636, 372));
}

TEST (ViewModel, TheAnalyserAreaStopsRepaintingOneTickAfterSilence)
{
    VantrelProcessor p;
    p.prepareToPlay (48000, 512);
    VantrelView view (p);
    auto& repaints = recordRepaints (view);

    std::vector<double> tone (4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5 * std::sin (0.05 * (double) i);
    // The tone is pushed once and never again, so from here on the display can only fall.
    p.getAnalyser().push (tone.data(), tone.data(), (int) tone.size());

    const juce::Rectangle<int> analyserArea { 22, 70, 636, 372 };
    double now = 1000.0;
    int ticksRepainting = 0, ticksAfterSilence = -1;
    for (int tick = 0; tick < 600; ++tick)   // ten seconds of ticks, no more sound
    {
        now += 1000.0 / 60.0;
        view.tick (now, (juce::uint32) now);
        const bool repainted = repaints.takeAreas().contains (analyserArea);
        ticksRepainting += repainted ? 1 : 0;
        // The count stays at -1 while the analyser is audible and becomes 0 on the first silent
        // tick, which must still repaint to draw the final, empty display. From then on each tick
        // adds one and must leave the area alone.
        if (! p.getAnalyser().isAudible() && ticksAfterSilence < 0)
        {
            ticksAfterSilence = 0;
            EXPECT_TRUE (repainted) << "the tick that finds silence still repaints once";
        }
        else if (ticksAfterSilence >= 0)
        {
            ++ticksAfterSilence;
            EXPECT_FALSE (repainted) << ticksAfterSilence << " ticks after silence";
        }
    }
    EXPECT_GT (ticksRepainting, 60) << "while the display fell away, every tick repainted it";
    // Without this, a display that never fell silent within the loop would pass, as neither
    // silence check would have run.
    EXPECT_GE (ticksAfterSilence, 1);
}
