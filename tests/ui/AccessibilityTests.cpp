// The editor as an assistive client sees it: through the framework's
// accessibility handlers, starting at the editor's own, on a real window.
// The framework creates handlers only for components on a window, so this
// executable runs in a virtual display.

#include "Scenes.h"
#include "ui/VantrelEditor.h"

#include <gtest/gtest.h>

// Xlib's error handler hook, declared here: its header's macros clash with
// the test framework's names.
extern "C"
{
    using XErrorHandlerFunction = int (*) (void* display, void* event);
    // The two void pointers stand in for Xlib's own display and event types. This still links
    // because a C symbol's name carries no parameter types.
    XErrorHandlerFunction XSetErrorHandler (XErrorHandlerFunction);
}

using namespace vantrel::test;

namespace
{
    // Outside an application the framework installs no X error handler, and
    // a bare virtual display lacks some window-manager atoms: errors about
    // those must not end the process.
    struct ForgivingXErrors : ::testing::Environment
    {
        // The handler is process-wide, and Xlib's default one prints the error and exits. Xlib
        // ignores the return value, so 0 only means carry on. SetUp runs once, before the first
        // test opens a window.
        void SetUp() override { XSetErrorHandler ([] (void*, void*) { return 0; }); }
    };
    // The initialiser registers the environment before main runs, so it is in place before the
    // tests start. GoogleTest takes ownership of the object and deletes it, so nothing here may.
    const auto* const xErrors = ::testing::AddGlobalTestEnvironment (new ForgivingXErrors());

    // The typographic minus sign, not the ASCII hyphen. It goes through fromUTF8 because
    // juce::String's plain char constructor expects ASCII.
    const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

    struct Window
    {
        Window()
        {
            editor = std::make_unique<VantrelEditor> (processor);
            // The editor must be on the desktop before a test asks for handlers:
            // getAccessibilityHandler returns null for a component without a window.
            editor->addToDesktop (0);
            editor->setVisible (true);
            // Relies on the view being the editor's first child. With another component at index 0
            // the cast gives null, and tick would have no view to drive.
            view = dynamic_cast<VantrelView*> (editor->getChildComponent (0));
        }

        // Takes the window down while the editor and processor are still whole; the members are
        // destroyed only after this body.
        ~Window() { editor->removeFromDesktop(); }

        /** The first handler below the editor's with this title. */
        juce::AccessibilityHandler* find (const juce::String& title, juce::AccessibilityHandler* from = nullptr)
        {
            // Null marks the outer call. Recursive calls pass a child, so they never restart from
            // the editor.
            if (from == nullptr)
                from = editor->getAccessibilityHandler();
            // Depth first: a child's title, then its whole subtree, then the next sibling. With
            // duplicate titles the first in that order wins, and the starting handler itself is
            // never matched.
            for (auto* child : from->getChildren())
            {
                if (child->getTitle() == title)
                    return child;
                if (auto* found = find (title, child))
                    return found;
            }
            return nullptr;
        }

        juce::AccessibilityHandler& get (const juce::String& title)
        {
            auto* handler = find (title);
            EXPECT_NE (handler, nullptr) << title;
            return *handler;
        }

        // The raw value is in the parameter's own units, not the host's 0 to 1 range, so tests
        // compare Output directly in decibels.
        float plain (const char* id) { return processor.getParameterTree().getRawParameterValue (id)->load(); }

        // Goes through the component, not the handler tree, so the count can still be read for a
        // region that find no longer reaches, such as a hidden curve point.
        int announcements (const juce::String& title) { return vantrel::test::regionTitled (*editor, title)->getAnnouncedChanges(); }

        // Advances the view by hand. A test that changes the processor directly calls this before
        // reading what the regions then show or announce.
        void tick() { clock.tick (*view); }

        // Declared before the editor, which refers to it: members are destroyed in reverse order,
        // so the processor outlives the editor.
        VantrelProcessor processor;
        std::unique_ptr<VantrelEditor> editor;
        VantrelView* view = nullptr;
        vantrel::test::TickClock clock;
    };

    // Counts gesture begins and ends, so a test can tell that an accessible edit reaches the host
    // as one complete gesture.
    struct Gestures : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0;
    };
}

TEST (Accessibility, EveryRegionHasItsRoleTitleAndHelp)
{
    Window w;
    vantrel::Curve six;
    six.count = 6;
    // Places the points an octave apart: 50, 100, 200, 400, 800 and 1600. All six are needed for
    // the "Curve point 6" row below to have a region.
    for (int i = 0; i < 6; ++i)
        six.points[(size_t) i] = { 50.0 * std::pow (2.0, i), 1.0, 1.0 };
    w.processor.setCurve (six);
    w.tick();
    ASSERT_NE (w.editor->getAccessibilityHandler(), nullptr) << "the editor is on a window";

    using Role = juce::AccessibilityRole;
    // Each region's help is its control's tooltip (a switch's group: the
    // tooltip of the segment that speaks for it).
    using vantrel::ui::Control, vantrel::ui::tipOf;
    struct Row { const char* title; Role role; juce::String help; };
    const Row rows[] {
        { "Amount", Role::slider, tipOf (Control::amount, 0) },
        { "Shape", Role::slider, tipOf (Control::shape, 0) },
        { "Restore", Role::slider, tipOf (Control::restore, 0) },
        { "Mix", Role::slider, tipOf (Control::mix, 0) },
        { "Output", Role::slider, tipOf (Control::output, 0) },
        { "Auto gain", Role::toggleButton, tipOf (Control::autoGain, 0) },
        { "Delta", Role::toggleButton, tipOf (Control::delta, 0) },
        { "Character", Role::group, tipOf (Control::character, 0) },
        { "Quality", Role::group, tipOf (Control::quality, 0) },
        { "Bypass", Role::toggleButton, tipOf (Control::bypass, 0) },
        { "Thinning curve", Role::group, tipOf (Control::plot, 0) },
        { "Curve point 1", Role::slider, tipOf (Control::point, 0) },
        { "Curve point 6", Role::slider, tipOf (Control::point, 5) },
        { "Theme", Role::group, tipOf (Control::theme, 1) },
        { "Clean", Role::radioButton, tipOf (Control::character, 0) },
        { "HQ", Role::radioButton, tipOf (Control::quality, 1) },
        { "Light", Role::radioButton, tipOf (Control::theme, 0) },
        { "Dark", Role::radioButton, tipOf (Control::theme, 1) },
    };
    for (const auto& row : rows)
    {
        auto* handler = w.find (row.title);
        // Fatal, unlike the checks after it, because they dereference the handler.
        ASSERT_NE (handler, nullptr) << row.title;
        EXPECT_EQ (handler->getRole(), row.role) << row.title;
        EXPECT_EQ (handler->getHelp(), row.help) << row.title;

        auto& region = handler->getComponent();
        // Both start as true so that the check below passes only if the region really reports
        // false for itself and its children. Clicks then fall through to what lies beneath.
        bool self = true, children = true;
        region.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << row.title;
        EXPECT_FALSE (region.getWantsKeyboardFocus()) << row.title;
    }
    EXPECT_EQ (w.get ("Amount").getComponent().getBounds(), juce::Rectangle<int> (702, 116, 212, 212));
    EXPECT_EQ (w.get ("Bypass").getComponent().getBounds(), juce::Rectangle<int> (902, 10, 36, 36));
}

TEST (Accessibility, OutputTakesNumbersAndSpokenText)
{
    Window w;
    Gestures gestures;
    w.processor.addListener (&gestures);
    auto* value = w.get ("Output").getValueInterface();
    ASSERT_NE (value, nullptr);

    // The interval checked below is 0.5, yet -3.2 is kept as it is: the interval does not round a
    // value set directly.
    value->setValue (-3.2);
    EXPECT_NEAR (w.plain (vantrel::ids::output), -3.2f, 1e-5f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (value->getCurrentValueAsString(), minus + "3.2 dB");

    struct Row { juce::String text; float expected; };
    // Order matters. 50 is held at the maximum of 36, the typographic minus is parsed, and the
    // unit in "3 dB" is accepted. "loud" is no number, so the 3.0 of the row before it must
    // remain.
    for (const auto& row : { Row { "50", 36.0f }, Row { minus + "6", -6.0f }, Row { "3 dB", 3.0f }, Row { "loud", 3.0f } })
    {
        // This row takes the numeric path, so the limit is tested on setValue and not on text
        // parsing.
        if (row.text == "50")
            value->setValue (50.0);
        else
            value->setValueAsString (row.text);
        EXPECT_NEAR (w.plain (vantrel::ids::output), row.expected, 1e-5f) << row.text;
    }
    EXPECT_EQ (value->getRange().getMinimumValue(), -24.0);
    EXPECT_EQ (value->getRange().getInterval(), 0.5);
    // The processor keeps only a pointer, and gestures is destroyed before w, so it must be
    // detached here.
    w.processor.removeListener (&gestures);
}

TEST (Accessibility, TogglesAndSwitchesPressAsThePointerDoes)
{
    Window w;
    auto& autoGain = w.get ("Auto gain");
    EXPECT_TRUE (autoGain.getCurrentState().isCheckable());
    EXPECT_TRUE (autoGain.getCurrentState().isChecked());
    EXPECT_TRUE (autoGain.getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_EQ (w.plain (vantrel::ids::autoGain), 0.0f);
    // Read again with no tick in between: the checked state must follow the parameter at once.
    EXPECT_FALSE (autoGain.getCurrentState().isChecked());

    auto& quality = w.get ("Quality");
    EXPECT_EQ (quality.getValueInterface()->getCurrentValueAsString(), "HQ");
    EXPECT_TRUE (w.get ("HQ").getCurrentState().isChecked());
    EXPECT_FALSE (w.get ("Live").getCurrentState().isChecked());
    EXPECT_TRUE (w.get ("Live").getActions().invoke (juce::AccessibilityActionType::press));
    // The parameter holds the segment's index, so Live is 0. The group's value text must follow
    // the same press.
    EXPECT_EQ (w.plain (vantrel::ids::quality), 0.0f);
    EXPECT_EQ (quality.getValueInterface()->getCurrentValueAsString(), "Live");
}

TEST (Accessibility, TheCurveAndItsPoints)
{
    Window w;
    auto& group = w.get ("Thinning curve");
    EXPECT_EQ (group.getValueInterface()->getCurrentValueAsString(), "0 points");
    EXPECT_EQ (w.find ("Curve point 1"), nullptr) << "no point, no region an assistive client could find";

    vantrel::Curve curve;
    curve.count = 1;
    curve.points[0] = { 1000, 1, 1 };
    w.processor.setCurve (curve);
    w.tick();
    EXPECT_EQ (group.getValueInterface()->getCurrentValueAsString(), "1 point");

    w.processor.setCurve (threePoints());
    w.tick();
    EXPECT_EQ (group.getValueInterface()->getCurrentValueAsString(), "3 points");
    for (int k = 0; k < 6; ++k)
    {
        auto* handler = w.find ("Curve point " + juce::String (k + 1));
        // Runs past the curve's end on purpose: points 1 to 3 must have a handler, 4 to 6 must
        // not.
        EXPECT_EQ (handler != nullptr, k < 3) << k;
        if (handler != nullptr)
        {
            // The region's bounds are relative to the plot, while pointPosition is not, so the
            // plot's origin is added. Bounds are whole pixels, hence the tolerance of one pixel.
            const auto centre = handler->getComponent().getBounds().toFloat().getCentre() + vantrel::ui::layout::plot.getPosition();
            EXPECT_LT (centre.getDistanceFrom (vantrel::ui::layout::pointPosition (threePoints().points[(size_t) k])), 1.0f) << k;
        }
    }

    // Titles count from 1 and the array from 0, so point 2 is points[1]. The 250 does not reach
    // the curve as given: the amount ends at 2.0.
    w.get ("Curve point 2").getValueInterface()->setValue (250.0);
    EXPECT_EQ (w.processor.getCurve().points[1].amount, 2.0);
    const auto before = w.processor.getCurve();
    auto* fifth = vantrel::test::regionTitled (*w.editor, "Curve point 5");
    ASSERT_NE (fifth, nullptr);
    // The region is not in the handler tree, so a handler is made for it directly, as if a client
    // still held one for a point that has gone.
    fifth->createAccessibilityHandler()->getValueInterface()->setValue (50.0);
    EXPECT_TRUE (w.processor.getCurve().sameAs (before)) << "no fifth point: nothing changes";
}

TEST (Accessibility, ChangesAreAnnouncedOnce)
{
    Window w;
    auto* mix = w.processor.getParameterTree().getParameter (vantrel::ids::mix);

    // Counts are compared with a baseline, so announcements made while the window was set up do
    // not matter.
    const int mixBefore = w.announcements ("Mix");
    mix->setValueNotifyingHost (0.5f);
    w.tick();
    EXPECT_EQ (w.announcements ("Mix"), mixBefore + 1);
    w.tick();
    EXPECT_EQ (w.announcements ("Mix"), mixBefore + 1) << "once";

    // Floats near 0.5 lie about 6e-8 apart, so this sum rounds back to 0.5f.
    mix->setValueNotifyingHost (0.5f + 1e-9f);
    w.tick();
    EXPECT_EQ (w.announcements ("Mix"), mixBefore + 1) << "below the float tolerance";

    w.processor.setCurve (threePoints());
    // Lets the three new points be announced before the baselines are taken; otherwise those would
    // be counted with the removal.
    w.tick();
    const int groupBefore = w.announcements ("Thinning curve");
    const int firstBefore = w.announcements ("Curve point 1");
    const int secondBefore = w.announcements ("Curve point 2");
    const int thirdBefore = w.announcements ("Curve point 3");

    // Remove the second point by double-clicking it.
    const auto at = vantrel::ui::layout::pointPosition (threePoints().points[1]);
    const auto time = juce::Time::getCurrentTime();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The press position equals the current position and the dragged flag is false, so the events
    // read as clicks in place. Only the click count varies.
    auto event = [&] (int clicks) { return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, left, 1.0f, 0, 0, 0, 0,
                                                             w.view, w.view, time, at, time, clicks, false); };
    w.view->mouseDown (event (1));
    w.view->mouseDoubleClick (event (2));
    w.view->mouseUp (event (2));
    EXPECT_EQ (w.processor.getCurve().count, 2);
    // No tick runs between the double-click and these checks, so the removal itself must update
    // and announce the regions.
    EXPECT_EQ (w.announcements ("Thinning curve"), groupBefore + 1) << "one point fewer";
    EXPECT_EQ (w.announcements ("Curve point 1"), firstBefore) << "unchanged: not announced";
    // Regions belong to positions in the curve, not to particular points: the old third point
    // moves into the second region, whose value therefore changes.
    EXPECT_EQ (w.announcements ("Curve point 2"), secondBefore + 1) << "now the third point";
    EXPECT_EQ (w.find ("Curve point 3"), nullptr);
    EXPECT_EQ (w.announcements ("Curve point 3"), thirdBefore) << "hidden: not announced";
    EXPECT_FALSE (w.view->hasKeyboardFocus (true));
}
