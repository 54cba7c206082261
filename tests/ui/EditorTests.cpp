#include "ui/VantrelEditor.h"
#include "ViewProbe.h"
#include "tests/plugin/ProcessorFixture.h"
#include "dsp/Parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <malloc.h>

using vantrel::test::setParameter;

namespace
{
    VantrelView& viewOf (VantrelEditor& editor)
    {
        return *dynamic_cast<VantrelView*> (editor.getChildComponent (0));
    }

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
        p.editorScale = row.scale;
        VantrelEditor editor (p);
        EXPECT_EQ (editor.getWidth(), row.width) << row.scale;
        EXPECT_EQ (editor.getHeight(), row.height) << row.scale;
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
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    constrainer->checkBounds (dragged, { 0, 0, 960, 600 }, {}, false, false, true, true);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    constrainer->checkBounds (given, { 0, 0, 960, 600 }, {}, false, false, true, true);
    EXPECT_NEAR ((double) dragged.getWidth() / dragged.getHeight(), 1.6, 0.01);
    EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 1300, 700));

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
            p.darkTheme = i % 2 == 1;
            const std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
            juce::Image image (juce::Image::ARGB, 960, 600, true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
    };

    openAndClose (5);   // the framework's caches fill once
    const auto before = mallinfo2().uordblks;
    openAndClose (40);
    const auto after = mallinfo2().uordblks;
    EXPECT_LT ((double) after - (double) before, 256.0 * 1024.0) << "bytes in use grew from " << before << " to " << after;
}

//==============================================================================
TEST (ViewModel, ARestoredStateWithFewerPointsClearsSelectionAndHoverWithinATick)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 100, 200, 400, 800, 1600, 3200 }));
    VantrelView view (p);
    VantrelViewProbe probe { view };
    probe.selected() = 5;
    probe.hover() = { VantrelView::Control::point, 5 };
    probe.pressed() = { VantrelView::Control::point, 4 };
    probe.tip() = { VantrelView::Control::point, 5 };

    VantrelProcessor twoPoints;
    twoPoints.setCurve (pointsAt ({ 300, 3000 }));
    juce::MemoryBlock state;
    twoPoints.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());

    probe.tick (1000.0, 1000);
    EXPECT_EQ (probe.curve().count, 2);
    EXPECT_EQ (probe.selected(), -1);
    EXPECT_EQ (probe.hover(), VantrelView::Target {});
    EXPECT_EQ (probe.pressed(), VantrelView::Target {});
    EXPECT_EQ (probe.tip(), VantrelView::Target {});
}

TEST (ViewModel, AutomationRepaintsOnTheNextTickAndAnUnchangedValueDoesNot)
{
    VantrelProcessor p;
    VantrelView view (p);
    VantrelViewProbe probe { view };
    auto& repaints = vantrel::test::recordRepaints (view);

    setParameter (p, vantrel::ids::amount, 64.0f);
    probe.tick (1000.0, 1000);
    EXPECT_TRUE (repaints.takeWhole());
    EXPECT_EQ (probe.state()[VantrelView::Control::amount], 64.0f);

    setParameter (p, vantrel::ids::amount, 64.0f);
    probe.tick (1016.0, 1016);
    EXPECT_FALSE (repaints.takeWhole());

    p.darkTheme = true;
    probe.tick (1032.0, 1032);
    EXPECT_TRUE (repaints.takeWhole()) << "the theme is part of the snapshot";
}

TEST (ViewModel, TheLiveDisplayCurveIsComputedOnSwitchingToLiveOnly)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 250 }));
    VantrelView view (p);
    VantrelViewProbe probe { view };
    auto& display = probe.displayCurve();
    const float untouched = -7.0f;

    display.fill (untouched);
    setParameter (p, vantrel::ids::quality, 0.0f);
    probe.tick (1000.0, 1000);
    EXPECT_EQ (display, p.getDisplayCurve()) << "HQ to Live computes it";

    display.fill (untouched);
    probe.tick (1016.0, 1016);
    EXPECT_EQ (display[0], untouched) << "nothing changed, nothing computed";

    setParameter (p, vantrel::ids::quality, 1.0f);
    probe.tick (1032.0, 1032);
    EXPECT_EQ (display[0], untouched) << "Live to HQ computes nothing";
    EXPECT_EQ (probe.state().latencyMs, p.getLatencyMilliseconds());

    setParameter (p, vantrel::ids::quality, 0.0f);
    probe.tick (1048.0, 1048);
    EXPECT_EQ (display, p.getDisplayCurve()) << "back to Live computes it again";
    EXPECT_EQ (probe.state().latencyMs, 0);
}

TEST (ViewModel, APointsReadoutNeverCoversTheStateLineAndANoteShowsOverEveryState)
{
    VantrelProcessor p;
    VantrelView view (p);
    VantrelViewProbe probe { view };

    // Each lasting state line, and points across the plot's top corner,
    // where a readout above the point would reach the line.
    struct State { const char* id; float value; const char* line; };
    const State states[] { { vantrel::ids::delta, 1.0f, "Delta: you hear only what's removed" },
                           { vantrel::ids::bypass, 1.0f, "Bypassed" },
                           { vantrel::ids::quality, 0.0f, "Live: the applied curve is smoothed" } };
    for (const auto& row : states)
    {
        VantrelProcessor fresh;
        setParameter (fresh, row.id, row.value);
        VantrelView v (fresh);
        VantrelViewProbe pr { v };
        pr.refreshAfterEdit();
        ASSERT_EQ (pr.stateLine(), row.line);

        for (const double freq : { 20.0, 46.0, 120.0, 400.0, 2000.0 })
            for (const double amount : { 1.3, 1.5, 1.72, 1.9, 2.0 })
            {
                vantrel::Curve curve;
                curve.count = 1;
                curve.points[0] = { freq, amount, 1.0 };
                fresh.setCurve (curve);
                pr.refreshAfterEdit();
                pr.selected() = 0;
                EXPECT_FALSE (pr.readoutArea (0).intersects (pr.stateLineArea()))
                    << row.line << ": a point at " << freq << " Hz, " << amount * 100 << " %";
            }

        // The note answers the seventh point, whatever the lasting state.
        pr.note() = "Six points is the most";
        EXPECT_EQ (pr.stateLine(), "Six points is the most") << row.line;
    }
    EXPECT_TRUE (probe.stateLine().isEmpty()) << "HQ, nothing on: no state line";
}

TEST (ViewModel, ScreenReadersHearOfThePointThatMovedAndOfNothingElse)
{
    VantrelProcessor p;
    p.setCurve (pointsAt ({ 100, 1000, 5000 }));
    VantrelView view (p);
    VantrelViewProbe probe { view };
    constexpr size_t group = vantrel::Curve::maxPoints + (size_t) VantrelView::Control::plot;
    auto counts = [&] { return std::array { probe.announcements (0), probe.announcements (1), probe.announcements (2), probe.announcements (group) }; };
    const auto before = counts();

    auto moved = p.getCurve();
    moved.points[1].amount = 1.5;
    p.setCurve (moved);
    probe.refreshAfterEdit();
    auto after = counts();
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[1], before[1] + 1) << "the moved point";
    EXPECT_EQ (after[2], before[2]);
    EXPECT_EQ (after[3], before[3]) << "the group: still three points";

    p.setCurve (pointsAt ({ 100, 1000 }));
    probe.refreshAfterEdit();
    EXPECT_EQ (counts()[3], after[3] + 1) << "one point fewer: the group";
}

TEST (ViewModel, TheNoteClearsAtItsDeadline)
{
    VantrelProcessor p;
    VantrelView view (p);
    VantrelViewProbe probe { view };
    auto& repaints = vantrel::test::recordRepaints (view);

    probe.note() = "Six points is the most";
    probe.noteUntil() = 10000 + 2000;
    probe.tick (11999.0, 11999);
    EXPECT_EQ (probe.note(), "Six points is the most");
    EXPECT_TRUE (repaints.takeAreas().isEmpty());

    probe.tick (12000.0, 12000);
    EXPECT_TRUE (probe.note().isEmpty());
    EXPECT_EQ (probe.noteUntil(), 0u);
    const auto areas = repaints.takeAreas();
    ASSERT_EQ (areas.size(), 1);
    EXPECT_EQ (areas[0], juce::Rectangle<int> (22, 70, 636, 372));
}

TEST (ViewModel, TheAnalyserAreaStopsRepaintingOneTickAfterSilence)
{
    VantrelProcessor p;
    p.prepareToPlay (48000, 512);
    VantrelView view (p);
    VantrelViewProbe probe { view };
    auto& repaints = vantrel::test::recordRepaints (view);

    std::vector<double> tone (4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5 * std::sin (0.05 * (double) i);
    p.getAnalyser().push (tone.data(), tone.data(), (int) tone.size());

    const juce::Rectangle<int> analyserArea { 22, 70, 636, 372 };
    double now = 1000.0;
    int ticksRepainting = 0, ticksAfterSilence = -1;
    for (int tick = 0; tick < 600; ++tick)   // ten seconds of ticks, no more sound
    {
        now += 1000.0 / 60.0;
        probe.tick (now, (juce::uint32) now);
        const bool repainted = repaints.takeAreas().contains (analyserArea);
        ticksRepainting += repainted ? 1 : 0;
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
    EXPECT_GE (ticksAfterSilence, 1);
}
