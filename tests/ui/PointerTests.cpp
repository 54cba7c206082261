/*
 * Drives the editor's view with synthesised mouse events and clock ticks, then checks what reached
 * the processor, the host, the view's pointer state and the painted picture. The events go
 * straight to the view's mouse handlers, so each test must itself keep the order of press, drag
 * and release. Edits made in the view show at once, while a curve set on the processor reaches the
 * view only at the next tick. The wheel acts on a control only after a left click has armed it.
 * The later tests walk the table of controls and compare painted images, so the hit shapes and the
 * picture are held to the same places.
 */
#include "ViewTesting.h"
#include "Scenes.h"
#include "ui/VantrelEditor.h"
#include "ui/Painting.h"

#include <gtest/gtest.h>

#include <map>

using namespace vantrel::test;
using Control = VantrelView::Control;
namespace L = vantrel::ui::layout;

namespace
{
    /** What a host sees of the processor: values, gestures, display updates. */
    struct HostRecorder : juce::AudioProcessorListener
    {
        // Registers for the recorder's whole life, so the processor must outlive it.
        explicit HostRecorder (VantrelProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values.push_back ({ index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only a change that carries the state flag alone counts as a state change. The same
            // flag together with latency, parameter or program changes lands in otherChanges,
            // which the curve test expects to stay at 0.
            if (details.nonParameterStateChanged && ! details.latencyChanged && ! details.parameterInfoChanged && ! details.programChanged)
                ++stateChanges;
            else
                ++otherChanges;
        }
        // Begins are counted for each parameter, while open is one running total over all of them.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; ++open; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; --open; }

        // Comparing the maps catches what the total cannot: a begin on one parameter and an end on
        // another leave open at 0, but the maps differ.
        bool gesturesBalanced() const { return begins == ends && open == 0; }

        VantrelProcessor& processor;
        // Parameter index and value in the order they were sent. Tests remember the size and later
        // look only at what was added.
        std::vector<std::pair<int, float>> values;
        std::map<int, int> begins, ends;
        int open = 0, stateChanges = 0, otherChanges = 0;
    };

    /** A view in its editor at a window scale, driven by synthesised events. */
    struct Driver
    {
        // Builds a complete editor without showing a window; the scale is the factor between view
        // units and screen pixels.
        explicit Driver (float scale = 1.0f)
        {
            // Stored before the editor exists, so the scale is already in place when its
            // constructor runs.
            processor.editorScale = scale;
            editor = std::make_unique<VantrelEditor> (processor);
            // The view must be the editor's first child. Anything else there makes the cast give
            // null, which the event helpers dereference.
            view = dynamic_cast<VantrelView*> (editor->getChildComponent (0));
        }

        // Positions are in the view's own units, 960 by 600, whatever the window scale.
        juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1) const
        {
            return pointerEvent (*view, p, mods, clicks);
        }

        static juce::ModifierKeys left (bool shift = false) { return leftButton (shift); }

        /** The view reads what changed outside it on its next tick. */
        void tick() { clock.tick (*view); }

        void press (juce::Point<float> p, bool shift = false) { view->mouseDown (event (p, left (shift))); }
        void dragTo (juce::Point<float> p, bool shift = false) { view->mouseDrag (event (p, left (shift))); }
        void release (juce::Point<float> p) { view->mouseUp (event (p, {})); }
        void click (juce::Point<float> p) { press (p); release (p); }

        // The view gets two full presses as well as the double-click, so a control that acts on a
        // press acts twice. The click count goes only into the double-click event; 3 stands for a
        // triple click.
        void doubleClick (juce::Point<float> p, int clicks = 2)
        {
            click (p);
            press (p);
            view->mouseDoubleClick (event (p, left(), clicks));
            release (p);
        }

        void wheel (juce::Point<float> p, float deltaY, bool smooth = false)
        {
            // Only vertical movement is sent, neither reversed nor inertial. The smooth flag tells
            // trackpad-like scrolling from the notches of a wheel.
            juce::MouseWheelDetails details { 0.0f, deltaY, false, smooth, false };
            view->mouseWheelMove (event (p, {}), details);
        }

        // The value in the parameter's own units, such as 0 to 100, not the normalised 0 to 1.
        float plain (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }

        // The member order matters on destruction: the editor goes first, while the recorder still
        // listens, and the processor goes last because both refer to it.
        VantrelProcessor processor;
        HostRecorder host { processor };
        std::unique_ptr<VantrelEditor> editor;
        VantrelView* view = nullptr;
        TickClock clock;
    };

    // Places in view units: on the amount knob, on a part of the plot without a point, and on a
    // spot where a click changes none of the values checked here.
    const juce::Point<float> amountRing { 808, 222 }, emptyPlot { 300, 300 }, neutral { 500, 560 };

    // Reads the view's current curve, so call it again after a point has moved, been added or been
    // removed.
    juce::Point<float> pointPosition (const Driver& d, int i) { return L::pointPosition (d.view->getCurve().points[(size_t) i]); }
}

TEST (Pointer, KnobDragsCoverTheRangeIn240ScreenPixelsAtEveryScale)
{
    // Shift makes the drag five times finer: 240 pixels cover 20 instead of 100, and the full
    // range takes 1200. A negative distance drags downwards.
    struct Row { float scale; bool shift; float screenPixels; float from, to; };
    const Row rows[] {
        { 0.75f, false, 240, 0, 100 }, { 1.0f, false, 240, 0, 100 }, { 2.0f, false, 240, 0, 100 },
        { 1.0f, true, 1200, 0, 100 },  { 1.0f, true, 240, 0, 20 },   { 2.0f, false, -120, 100, 50 },
    };
    for (const auto& row : rows)
    {
        Driver d (row.scale);
        setParameter (d.processor, vantrel::ids::amount, row.from);
        d.press (amountRing, row.shift);
        // The drag is measured in screen pixels but events carry view units: 240 pixels are 120
        // units at scale 2 and 320 at 0.75. In the latter case the pointer ends at y = 222 - 320 =
        // -98, above the view, and the drag must still count.
        const float viewUnits = row.screenPixels / row.scale;
        // Eight partial drags instead of one jump, so the sum of the movements has to come out
        // right too.
        for (int step = 1; step <= 8; ++step)
            d.dragTo ({ amountRing.x, amountRing.y - viewUnits * (float) step / 8.0f }, row.shift);
        d.release (amountRing);
        // The tolerance is just over one 0.01 interval of the parameter.
        EXPECT_NEAR (d.plain (vantrel::ids::amount), row.to, 0.011f) << row.scale << (row.shift ? " with Shift" : "") << ", " << row.screenPixels << " px";
        EXPECT_TRUE (d.host.gesturesBalanced());
        EXPECT_EQ (d.host.begins.size(), 1u) << "one gesture for the whole drag";
    }
}

TEST (Pointer, OvershootBuildsNoDebtAndTinyMovesAccumulate)
{
    Driver d;
    setParameter (d.processor, vantrel::ids::amount, 30);
    d.press (amountRing);
    // From 30 the bottom is 72 pixels away, so 228 of these 300 go past the end. They must be
    // dropped; if they were kept, the next upward pixel would still leave the value at 0.
    d.dragTo ({ amountRing.x, amountRing.y + 300 });
    EXPECT_EQ (d.plain (vantrel::ids::amount), 0.0f);
    d.dragTo ({ amountRing.x, amountRing.y + 299 });
    EXPECT_NEAR (d.plain (vantrel::ids::amount), 100.0f / 240.0f, 0.006f) << "the first pixel up raises at once";

    // Counted after the knob has reported the previous pixel, so only what the two tiny moves send
    // is compared.
    const auto sent = d.host.values.size();
    d.dragTo ({ amountRing.x, amountRing.y + 298.99f });   // 0.004 % of movement: below half the 0.01 interval
    EXPECT_EQ (d.host.values.size(), sent) << "nothing sent";
    d.dragTo ({ amountRing.x, amountRing.y + 298.98f });   // together 0.008 %: now it rounds to a new value
    EXPECT_EQ (d.host.values.size(), sent + 1) << "the small movements added up";
    d.release (amountRing);
    EXPECT_TRUE (d.host.gesturesBalanced());
}

TEST (Pointer, ShapeButtonsAndSwitches)
{
    Driver d;
    struct Row { float x; float shape; };
    // The track runs from x = 110 to 570, so 340 is its middle: (340 - 110) / 460 = 0.5. The value
    // is checked before the release because the press alone must set it.
    for (const auto& row : { Row { 340, 50 }, Row { 110, 0 }, Row { 570, 100 } })
    {
        d.press ({ row.x, 514 });
        EXPECT_NEAR (d.plain (vantrel::ids::shape), row.shape, 1e-4f) << row.x;
        d.release ({ row.x, 514 });
    }

    const juce::Point<float> delta { 850, 28 }, bypass { 920, 28 }, live { 670, 28 }, character { 580, 28 };
    d.click (delta);
    EXPECT_EQ (d.plain (vantrel::ids::delta), 1.0f);
    d.doubleClick (delta);
    EXPECT_EQ (d.plain (vantrel::ids::delta), 1.0f) << "a double-click toggles twice";
    d.click (bypass);
    EXPECT_EQ (d.plain (vantrel::ids::bypass), 1.0f);
    d.doubleClick (live);
    EXPECT_EQ (d.plain (vantrel::ids::quality), 0.0f) << "the segment stays chosen";
    d.click (character);
    EXPECT_EQ (d.plain (vantrel::ids::character), 1.0f);
    d.click ({ 910, 574 });
    // The theme is a field of the processor and not a parameter, so it is read directly.
    EXPECT_TRUE (d.processor.darkTheme.load());

    // The two presses of a double-click must not disturb the reset that follows them.
    d.doubleClick (amountRing);
    EXPECT_EQ (d.plain (vantrel::ids::amount), 30.0f) << "reset to the default";
    EXPECT_TRUE (d.host.gesturesBalanced());

    // With true the check also covers focus held by a child component, so no click so far may have
    // taken the keyboard.
    EXPECT_FALSE (d.view->hasKeyboardFocus (true));
    EXPECT_FALSE (d.editor->hasKeyboardFocus (true));
}

TEST (Pointer, WheelStepsLandOnTheirGrid)
{
    const juce::Point<float> mix { 808, 428 }, output { 892, 428 };
    // A start off the grid must end on it: output goes from -1.3 to -1.0, and mix at 99.6 stops at
    // its upper limit of 100.
    struct Row { const char* id; juce::Point<float> at; float from, delta, to; };
    const Row rows[] {
        { vantrel::ids::output, output, -1.3f, 1.0f, -1.0f },
        { vantrel::ids::mix, mix, 99.6f, 1.0f, 100.0f },
        { vantrel::ids::mix, mix, 50.0f, -3.0f, 49.0f },   // one notch however large the delta
    };
    for (const auto& row : rows)
    {
        // A new driver for each row, because the wheel has to start unarmed and the parameters at
        // their defaults.
        Driver d;
        setParameter (d.processor, row.id, row.from);
        d.click (neutral);   // a click arms the wheel
        d.wheel (row.at, row.delta);
        EXPECT_NEAR (d.plain (row.id), row.to, 1e-4f) << row.id << " from " << row.from;
        EXPECT_TRUE (d.host.gesturesBalanced());
    }

    Driver d;
    setParameter (d.processor, vantrel::ids::mix, 100.0f);
    d.click (neutral);
    const auto sent = d.host.values.size();
    d.wheel (mix, 1.0f);
    EXPECT_EQ (d.host.values.size(), sent) << "at 100 nothing is sent";
}

TEST (Pointer, SmoothScrollingAccumulatesUntilATargetChange)
{
    const juce::Point<float> mix { 808, 428 };
    Driver d;
    setParameter (d.processor, vantrel::ids::mix, 50.0f);
    d.click (neutral);
    // Makes mix the target before any scrolling is counted, so that the only later change of
    // target is the deliberate one below.
    d.view->mouseMove (d.event (mix, {}));
    // Each smooth 0.1 is worth about 0.43 of a notch: two make 0.85, which moves nothing, and
    // three make 1.28, which moves one step and leaves 0.28.
    d.wheel (mix, 0.1f, true);
    d.wheel (mix, 0.1f, true);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 50.0f);
    d.wheel (mix, 0.1f, true);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 51.0f) << "three tenths make a notch";

    d.wheel (mix, 0.1f, true);   // 0.28 left over, now 0.71 of a notch
    EXPECT_EQ (d.plain (vantrel::ids::mix), 51.0f);
    // Away to another control and back: the pointer ends where it was, so only the change of
    // target can explain a lost remainder.
    d.view->mouseMove (d.event (amountRing, {}));
    d.view->mouseMove (d.event (mix, {}));
    d.wheel (mix, 0.1f, true);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 51.0f) << "a change of target cleared the remainder (else 1.13 notches)";
}

TEST (Pointer, TheWheelBelongsToTheHostUntilAClickAndTheRightButtonDoesNothing)
{
    // Stands in for the host's window and counts the wheel events that the view hands on to its
    // parent.
    struct Parent : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;

    Driver d;
    // The view leaves its editor for the counting parent, though the editor still refers to it; it
    // is put back at the end of the test.
    d.editor->removeChildComponent (d.view);
    parent.addAndMakeVisible (d.view);
    setParameter (d.processor, vantrel::ids::mix, 50.0f);

    // No click has happened yet, so the view must leave this event to its parent.
    d.wheel ({ 808, 428 }, 1.0f);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 50.0f);
    EXPECT_EQ (parent.wheels, 1) << "passed on";

    d.view->mouseDown (d.event ({ 808, 428 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    d.wheel ({ 808, 428 }, 1.0f);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 50.0f) << "the right button arms nothing";
    EXPECT_EQ (parent.wheels, 2);
    // No parameter has begun a gesture up to here, neither by the wheel nor by the right button.
    EXPECT_TRUE (d.host.begins.empty());

    d.click (neutral);
    // The wheel is armed by now, but this spot lies on the Shape track, so the event still goes to
    // the parent.
    d.wheel ({ 500, 514 }, 1.0f);
    EXPECT_EQ (parent.wheels, 3) << "Shape does not take the wheel";
    d.wheel ({ 808, 428 }, 1.0f);
    EXPECT_EQ (d.plain (vantrel::ids::mix), 51.0f);
    d.view->mouseExit (d.event ({ 0, 0 }, {}));
    d.wheel ({ 808, 428 }, 1.0f);
    EXPECT_EQ (parent.wheels, 4) << "leaving the window disarms it";
    // Hands the view back to the editor before either of them is destroyed.
    parent.removeChildComponent (d.view);
    d.editor->addAndMakeVisible (d.view);
}

TEST (Pointer, CurvePointsAreAddedDraggedWidenedAndRemoved)
{
    Driver d;
    // A double-click on an empty part of the plot adds a point, which is then both selected and
    // hovered without a further mouse move.
    d.doubleClick (emptyPlot);
    ASSERT_EQ (d.view->getCurve().count, 1);
    EXPECT_EQ (d.view->getPointer().selected, 0);
    EXPECT_EQ (d.view->getPointer().hover, (VantrelView::Target { Control::point, 0 }));
    EXPECT_EQ (d.view->getCurve().points[0].width, 1.0);
    EXPECT_EQ (d.host.stateChanges, 1);

    d.doubleClick ({ 500, 150 }, 3);
    EXPECT_EQ (d.view->getCurve().count, 1) << "a triple click adds nothing more";

    // Press without movement: nothing for the host; a drag tells it once.
    d.click (pointPosition (d, 0));
    EXPECT_EQ (d.host.stateChanges, 1);
    d.press (pointPosition (d, 0));
    // The top left corner asks for the lowest frequency and the highest amount. The next drag goes
    // beyond the view and must stay at the same limits, which is why exact comparisons work below.
    d.dragTo ({ 0, 0 });
    d.dragTo ({ -50, -80 });
    EXPECT_EQ (d.host.stateChanges, 1) << "not while dragging";
    d.release ({ -50, -80 });
    EXPECT_EQ (d.host.stateChanges, 2) << "once at the release";
    EXPECT_EQ (d.view->getCurve().points[0].freq, 20.0);
    EXPECT_EQ (d.view->getCurve().points[0].amount, 2.0);
    EXPECT_EQ (d.view->getCurve().points[0].width, 1.0) << "a drag never changes the width";

    // Width by the wheel, on its 0.1 grid and within 0.3 … 4.
    struct Row { double width; float delta; double expected; };
    // The expected widths are those of rounding to the grid first and stepping afterwards: 1.04
    // becomes 1.0, then 1.1 or 0.9. The last two rows start at a limit and must stay there.
    for (const auto& row : { Row { 1.04, 1, 1.1 }, Row { 1.04, -1, 0.9 }, Row { 4.0, 1, 4.0 }, Row { 0.3, -1, 0.3 } })
    {
        vantrel::Curve curve;
        curve.count = 1;
        curve.points[0] = { 1000, 1, row.width };
        // This bypasses the view, so the tick has to come before the point's position is asked
        // for; otherwise the wheel would aim at the old curve.
        d.processor.setCurve (curve);
        d.tick();
        // No click is needed here: the earlier ones armed the wheel and the pointer has not left
        // the view since.
        d.wheel (pointPosition (d, 0), row.delta);
        EXPECT_NEAR (d.view->getCurve().points[0].width, row.expected, 1e-12) << row.width << " by " << row.delta;
    }

    // Up to six, then the passing message and the normal cursor; removal keeps the order.
    d.processor.setCurve ({});
    d.tick();
    // The spots are 90 units apart, from x = 60 to 510, so that each double-click meets empty
    // plot. On an existing point it would remove that point instead.
    for (int i = 0; i < 6; ++i)
        d.doubleClick ({ 60.0f + 90.0f * (float) i, 200 });
    ASSERT_EQ (d.view->getCurve().count, 6);
    EXPECT_EQ (d.view->getPointer().selected, 5);
    // A seventh point is refused: the count stays at six and the state line says why.
    d.doubleClick ({ 100, 380 });
    EXPECT_EQ (d.view->getCurve().count, 6);
    EXPECT_EQ (d.view->stateLine(), "Six points is the most");
    // The cursor is read after a move over the empty plot, where six points leave no room for
    // another.
    d.view->mouseMove (d.event ({ 100, 380 }, {}));
    EXPECT_EQ (d.view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // The frequency at index 3 is kept because removing index 2 must shift exactly this point into
    // its place.
    const double third = d.view->getCurve().points[3].freq;
    d.doubleClick (pointPosition (d, 2));
    EXPECT_EQ (d.view->getCurve().count, 5);
    EXPECT_EQ (d.view->getCurve().points[2].freq, third) << "the rest keep their order";
    EXPECT_EQ (d.view->getPointer().selected, -1);
    d.view->mouseMove (d.event ({ 100, 380 }, {}));
    d.view->mouseMove (d.event ({ 120, 390 }, {}));
    // With five points left there is room again, so the empty plot offers the crosshair.
    EXPECT_EQ (d.view->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    EXPECT_EQ (d.host.otherChanges, 0) << "only the non-parameter-state flag is ever sent";
}

TEST (Pointer, ClosingTheWindowMidDragEndsTheGestureOnce)
{
    Driver d;
    d.press (amountRing);
    d.dragTo ({ amountRing.x, amountRing.y - 40 });
    EXPECT_EQ (d.host.open, 1);
    // Destroys the editor and its view without a mouseUp, so ending the gesture is left to them.
    // From here on view dangles and only the processor and the recorder may be used.
    d.editor.reset();
    EXPECT_EQ (d.host.open, 0);
    EXPECT_TRUE (d.host.gesturesBalanced());
}

TEST (Pointer, ATooltipShowsAfterTheDelayAndAPressHidesIt)
{
    Driver d;
    d.view->mouseMove (d.event (amountRing, {}));
    // Read after the move, so the hover began at this count or slightly earlier; 100 ms later is
    // too soon and 700 ms is past the delay of 600.
    const auto armed = juce::Time::getMillisecondCounter();
    // Calls the view directly rather than through the driver's clock, so that the test chooses the
    // counter the delay is measured with.
    d.view->tick (1000.0, armed + 100);
    EXPECT_EQ (d.view->getPointer().tip, VantrelView::Target {}) << "not yet";
    d.view->tick (1016.0, armed + 700);
    EXPECT_EQ (d.view->getPointer().tip, (VantrelView::Target { Control::amount, 0 })) << "after 600 ms";

    d.view->mouseMove (d.event ({ amountRing.x + 5, amountRing.y }, {}));
    EXPECT_EQ (d.view->getPointer().tip, (VantrelView::Target { Control::amount, 0 })) << "moving within the target keeps it";
    d.press (amountRing);
    EXPECT_EQ (d.view->getPointer().tip, VantrelView::Target {}) << "a press hides it";
    d.release (amountRing);
}

namespace
{
    // Paints without a display at one pixel per view unit, so pixel positions can be compared
    // directly with hit shapes and layout coordinates.
    juce::Image paintView (VantrelView& view)
    {
        juce::Image image (juce::Image::RGB, 960, 600, true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        return image;
    }

    /** The smallest rectangle around the pixels two pictures differ in. */
    juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b)
    {
        // Stays empty when the pictures are equal. Differences at (3, 4) and (10, 6) give a
        // rectangle at (3, 4), 8 wide and 3 high. Both images should have the same size, since the
        // loops follow the first.
        juce::Rectangle<int> area;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }

    /** What pressing segment or control `c` must change: its parameter, or the theme. */
    float shownValue (Driver& d, const vantrel::ui::ControlRow& row)
    {
        // The theme row has no parameter id. Dark counts as 1 and light as 0, so the result can be
        // compared with a segment's index just as for a parameter.
        return row.parameterId != nullptr ? d.plain (row.parameterId) : (d.processor.darkTheme.load() ? 1.0f : 0.0f);
    }
}

// Every control takes the pointer where it is painted: at the centre of its
// hit shape (of each segment, for switches) the pointer finds that control,
// hovering it changes the picture only around it, and pressing (and
// dragging) there changes its own parameter and no other.
TEST (Pointer, EveryControlTakesThePointerWhereItIsPainted)
{
    using vantrel::ui::ControlKind;
    // Hovering darkens a knob's ticks and edges just outside its hit shape,
    // and shows its value's readout up to 40 units below it.
    constexpr int besideHit = 8, belowHit = 40;

    for (const auto& row : vantrel::ui::controlTable())
    {
        // Points and the plot edit the curve and have no parameter of their own to compare; the
        // curve test covers them.
        if (row.kind == ControlKind::point || row.kind == ControlKind::plot)
            continue;
        const int segments = row.kind == ControlKind::twoWay ? 2 : 1;
        for (int segment = 0; segment < segments; ++segment)
        {
            Driver d;
            // A segment number gives that half of a switch, and -1 the whole hit shape.
            const auto centre = row.hit.bounds (segments == 2 ? segment : -1).getCentre();
            const auto what = juce::String (row.title()) + " segment " + juce::String (segment);

            // Switches hover only their unchosen segment visibly: choose the other one first.
            if (segments == 2)
            {
                d.click (row.hit.bounds (1 - segment).getCentre());
                d.release (neutral);
                // The pointer rests away from the control before the first picture; a highlight
                // left over from the click would otherwise count as a change.
                d.view->mouseMove (d.event (neutral, {}));
            }
            const auto before = paintView (*d.view);
            d.view->mouseMove (d.event (centre, {}));
            ASSERT_EQ (d.view->getPointer().hover, (VantrelView::Target { row.control, segment })) << what;
            const auto changed = changedArea (before, paintView (*d.view));
            // The negative trim enlarges the rectangle, so the picture may change up to 8 units
            // around the hit shape and 48 below it.
            const auto allowed = row.hit.bounds().toNearestIntEdges().expanded (besideHit).withTrimmedBottom (-belowHit);
            EXPECT_FALSE (changed.isEmpty()) << what << ": hovering shows nothing";
            EXPECT_TRUE (allowed.contains (changed)) << what << ": hovering changed " << changed.toString() << ", outside " << allowed.toString();

            const float before0 = shownValue (d, row);
            // Taken after the preparing click, so that its own parameter change is not examined
            // below.
            const auto sentBefore = d.host.values.size();
            auto* own = row.parameterId != nullptr ? d.processor.getParameterTree().getParameter (row.parameterId) : nullptr;
            // Drags away from the nearer limit, since a control already at its end could not
            // change any further.
            const float towardsTheMiddle = own != nullptr && own->getValue() > 0.5f ? -1.0f : 1.0f;
            d.press (centre);
            // Upwards is a smaller y, hence the subtraction. 60 units are a quarter of a knob's
            // 240, so amount goes from 30 to 55. A slider also needs a drag, because pressing its
            // centre changes nothing if it already stands there.
            if (row.kind == ControlKind::dial || row.kind == ControlKind::knob)
                d.dragTo (centre - juce::Point<float> (0.0f, 60.0f * towardsTheMiddle));
            else if (row.kind == ControlKind::slider)
                d.dragTo (centre + juce::Point<float> (100.0f * towardsTheMiddle, 0.0f));
            d.release (centre);

            const float after = shownValue (d, row);
            // A switch must end on the pressed segment; for other controls it is enough that the
            // value moved.
            if (segments == 2)
                EXPECT_EQ (after, (float) segment) << what;
            else
                EXPECT_NE (after, before0) << what;

            // The theme has no parameter, so it expects index -1, which no parameter has: anything
            // sent while pressing it fails.
            for (size_t i = sentBefore; i < d.host.values.size(); ++i)
                EXPECT_EQ (d.host.values[i].first, own != nullptr ? own->getParameterIndex() : -1)
                    << what << ": pressing it changed parameter " << d.host.values[i].first;
        }
    }
}

// The switches' segments read as they are labelled, without a display: the
// segment a screen reader reads as "Dark" chooses the dark theme, and so on.
TEST (Pointer, EverySwitchSegmentDoesWhatItsLabelSays)
{
    struct Row { const char* label; vantrel::ui::Control control; float chosen; };
    const Row rows[] {
        { "Clean", Control::character, 0 }, { "Character", Control::character, 1 },
        { "Live", Control::quality, 0 },    { "HQ", Control::quality, 1 },
        { "Light", Control::theme, 0 },     { "Dark", Control::theme, 1 },
    };
    for (const auto& row : rows)
    {
        Driver d;
        const auto& tableRow = vantrel::ui::rowOf (row.control);
        // Finds the segment by its label, so the test does not depend on the order of the table;
        // -1 means neither label matches.
        const int index = tableRow.segmentLabel (0) == row.label ? 0 : tableRow.segmentLabel (1) == row.label ? 1 : -1;
        ASSERT_GE (index, 0) << row.label << " is no segment of " << tableRow.title();

        // Choose the other segment, then this one by its label's place.
        d.click (tableRow.hit.bounds (1 - index).getCentre());
        d.click (tableRow.hit.bounds (index).getCentre());
        EXPECT_EQ (shownValue (d, tableRow), row.chosen) << row.label;

        // The screen reader's region of that name does the same.
        juce::Component* region = nullptr;
        // A std::function, so that the lambda can call itself for the children. The parent's title
        // must match as well, which ties the region to this control and not just to a label of the
        // same name.
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (child->getTitle() == row.label && child->getParentComponent()->getTitle() == tableRow.title())
                    region = child;
                find (*child);
            }
        };
        find (*d.view);
        ASSERT_NE (region, nullptr) << row.label;
        // Back to the other segment, so that the screen reader's press has something to change.
        d.click (tableRow.hit.bounds (1 - index).getCentre());
        auto* accessible = dynamic_cast<vantrel::ui::AccessibleRegion*> (region);
        ASSERT_NE (accessible, nullptr) << row.label;
        // The handler is a temporary that lives until the end of this statement, long enough to
        // run its press action without a screen reader.
        accessible->createAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
        EXPECT_EQ (shownValue (d, tableRow), row.chosen) << row.label << " pressed by a screen reader";
    }
}

// Every control, segment, curve point and the plot has its own tooltip:
// resting on it shows that one, in a box beside the pointer that stays on
// the canvas and leaves the spot under the pointer clear, and its text
// wraps into short, even lines with every word kept.
TEST (Pointer, EveryTargetShowsItsOwnTooltipBesideIt)
{
    using vantrel::ui::ControlKind;
    constexpr float reach = 64.0f;   // from the control (or the pointer, in the plot) to the box, at most
    std::map<juce::String, juce::String> seen;   // text → what showed it

    for (const auto& row : vantrel::ui::controlTable())
    {
        const int segments = row.kind == ControlKind::twoWay ? 2 : 1;
        for (int segment = 0; segment < segments; ++segment)
        {
            Driver d;
            auto spot = row.hit.bounds (segments == 2 ? segment : -1).getCentre();
            if (row.kind == ControlKind::point)
            {
                // A point's place depends on the curve, so one is set at 1000 Hz and the view
                // ticked before its position is read.
                vantrel::Curve curve;
                curve.count = 1;
                curve.points[0] = { 1000, 1.0, 1.0 };
                d.processor.setCurve (curve);
                d.tick();
                spot = pointPosition (d, 0);
            }
            else if (row.kind == ControlKind::plot)
            {
                // A known empty spot, so that nothing else in the plot takes the pointer.
                spot = emptyPlot;
            }
            const auto what = juce::String (row.title()) + " segment " + juce::String (segment);

            d.view->mouseMove (d.event (spot, {}));
            // Painted after the move but before the delay is over: the hover highlight is in both
            // pictures, and only the tooltip's box differs.
            const auto before = paintView (*d.view);
            // The counter is read after the move, so adding the delay and one millisecond is
            // enough to bring the tooltip up without waiting.
            d.clock.tick (*d.view, juce::Time::getMillisecondCounter() + vantrel::ui::PointerState::tooltipDelayMs + 1);
            const VantrelView::Target expected { row.control, segment };
            ASSERT_EQ (d.view->getPointer().tip, expected) << what;

            const auto text = d.view->tipText (expected);
            EXPECT_TRUE (text.isNotEmpty()) << what;
            // emplace keeps the existing entry when the text is already known, so the message can
            // name the target that showed it first.
            const auto [other, isNew] = seen.emplace (text, what);
            EXPECT_TRUE (isNew) << what << " shows the tooltip of " << other->second;

            const auto box = changedArea (before, paintView (*d.view)).toFloat();
            EXPECT_TRUE (juce::Rectangle<float> (960, 600).contains (box)) << what << ": " << box.toString();
            EXPECT_FALSE (box.contains (spot)) << what << ": the box covers the pointer";
            // A point or the plot is measured from the pointer itself, as a rectangle without
            // size, and other controls from the edge of their hit shape.
            const auto near = row.kind == ControlKind::point || row.kind == ControlKind::plot
                                ? juce::Rectangle<float> (spot, spot) : row.hit.bounds();
            // The gap is 0 where the two overlap along an axis. A box 30 units to the right and 40
            // below gives hypot (30, 40) = 50, which is within reach.
            const float across = std::max ({ 0.0f, box.getX() - near.getRight(), near.getX() - box.getRight() });
            const float down = std::max ({ 0.0f, box.getY() - near.getBottom(), near.getY() - box.getBottom() });
            EXPECT_LE (std::hypot (across, down), reach) << what << ": the box at " << box.toString() << " is far from it";

            const auto wrapped = vantrel::ui::tooltipLines (text);
            // Joining the lines with single spaces must give back the text, so wrapping may break
            // only at spaces and lose nothing.
            EXPECT_EQ (wrapped.joinIntoString (" "), text) << what;
            for (const auto& line : wrapped)
                EXPECT_LE (line.length(), 32) << what << ": " << line;
            // A text on one line may be a single word; a wrapped one must not leave a lone word at
            // its end.
            if (wrapped.size() > 1)
            {
                EXPECT_TRUE (wrapped[wrapped.size() - 1].containsChar (' ')) << what << " ends on one word: " << wrapped.joinIntoString (" | ");
            }
        }
    }
    EXPECT_EQ (juce::String(), Driver().view->tipText ({})) << "nothing under the pointer, no tooltip";
}

// The Live curve spans the whole plot: its first and last values are drawn
// at the plot's left and right edges.
TEST (Pointer, TheLiveCurveReachesBothEdgesOfThePlot)
{
    VantrelProcessor processor;
    // The spy supplies the live curve in place of the running processor, so the values at both
    // ends are known exactly.
    LinkSpy link (processor);
    // The live curve is optional and must exist before the loop writes into it.
    link.liveCurve.emplace();
    for (size_t i = 0; i < link.liveCurve->size(); ++i)
        (*link.liveCurve)[i] = i < link.liveCurve->size() / 2 ? 1.6f : 0.4f;   // flat at each end, away from the drawn curve at 100 %
    // 0 chooses Live, and it is set before the view is built.
    setParameter (processor, vantrel::ids::quality, 0.0f);
    VantrelView view (link);
    const auto image = paintView (view);

    // Looks for a strongly blue pixel with little red in one column. A row above and below is
    // accepted too, since the line need not fall exactly on a pixel row.
    auto handAt = [&] (float x, double value)
    {
        const int y = (int) std::floor (L::yOfCurveValue (value));
        for (int dy = -1; dy <= 1; ++dy)
            if (image.getPixelAt ((int) std::floor (x), y + dy).getBlue() > 200 && image.getPixelAt ((int) std::floor (x), y + dy).getRed() < 120)
                return true;
        return false;
    };
    // Half a unit inside each edge picks the outermost pixel column of the plot; the right edge
    // itself is already the column after it.
    EXPECT_TRUE (handAt (L::plot.getX() + 0.5f, 1.6)) << "the left end";
    EXPECT_TRUE (handAt (L::plot.getRight() - 0.5f, 0.4)) << "the right end";
}
