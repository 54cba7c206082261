#pragma once

#include "AccessibleRegion.h"
#include "CanvasBackground.h"
#include "Controls.h"
#include "PointerState.h"
#include "Layout.h"
#include "Theme.h"
#include "dsp/Curve.h"
#include "dsp/Parameters.h"
#include "plugin/EditorLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

/** The editor's single component: the whole window, painted on a fixed
    960 × 600 canvas that the editor scales as a whole. It reads a snapshot
    of the processor on a 60 Hz timer (no listeners: automation and restored
    states arrive through that polling), keeps its own copy of the curve and,
    in Live, of the curve the thinner actually applies, and repaints only
    what changed. The pointer edits parameters in change gestures, as hosts
    record them, and the curve through the processor; invisible regions let
    screen readers do the same. It never takes keyboard focus. */
class VantrelView : public juce::Component,
                    private juce::Timer
{
public:
    using Control = vantrel::ui::Control;
    static constexpr int numControls = vantrel::ui::numControls;

    /** The snapshot the view paints from: each control's plain value (a
        button's 0 or 1, a switch's segment; the theme's 1 when dark). */
    struct State
    {
        std::array<float, numControls> values {};
        int latencyMs = 0;
        int curveGeneration = -1;

        [[nodiscard]] float operator[] (Control control) const noexcept { return values[(size_t) control]; }
        [[nodiscard]] float& operator[] (Control control) noexcept { return values[(size_t) control]; }
        [[nodiscard]] bool isOn (Control control) const noexcept { return (*this)[control] >= vantrel::switchThreshold; }
        [[nodiscard]] int segment (Control control) const noexcept { return (int) std::nearbyint ((*this)[control]); }

        /** Floats compared exactly: a NaN counts as a change. */
        [[nodiscard]] bool operator== (const State&) const = default;
    };

    /** A control and, for switches and points, which segment or point. */
    using Target = vantrel::ui::Target;

    static constexpr int displayCurvePoints = EditorLink::displayCurvePoints;

    explicit VantrelView (EditorLink& processor);
    ~VantrelView() override;

    /** The ground around the cached background; everything else is painted
        over it and its children. */
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** Everything over the analyser, then the tooltip: the last paint step. */
    void paintOverlay (juce::Graphics& g) const;

    void paintSmallKnob (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintSwitch (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintPill (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;

    /** The value shown under a knob or Shape: "30%", "+3.0 dB"; empty for others. */
    [[nodiscard]] juce::String valueText (Control control) const;

    /** The readout of curve point i: "140 Hz  100%  1.0 oct"; empty for no such point. */
    [[nodiscard]] juce::String pointText (int index) const;

    /** The tooltip of a target; empty for none. */
    [[nodiscard]] juce::String tipText (Target target) const;

    /** What lies under a position in view units: switches, Delta, Bypass,
        Amount, the small knobs, Auto gain, Shape, the theme switch, then in
        the plot the nearest curve point within reach or the empty plot. */
    [[nodiscard]] Target targetAt (juce::Point<float> position) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** One tick of the 60 Hz timer at the given high-resolution and 32-bit
        millisecond clocks: the timer passes the system's, tests their own. */
    void tick (double nowMs, juce::uint32 counterMs);

    // What the view shows, for reading only.
    [[nodiscard]] const State& getState() const noexcept { return state; }
    [[nodiscard]] const vantrel::Curve& getCurve() const noexcept { return curve; }
    [[nodiscard]] const vantrel::ui::PointerState& getPointer() const noexcept { return pointer; }

    /** The state line's text (empty when none shows) and where it shows. */
    [[nodiscard]] juce::String stateLine() const;
    [[nodiscard]] juce::Rectangle<float> stateLineArea() const { return stateLineArea (stateLine()); }

    /** Where point `index`'s readout shows: above the point, or below it
        where above would leave the plot or cover the state line. */
    [[nodiscard]] juce::Rectangle<float> readoutArea (int index) const;

private:
    // Steps of the paint, in the order they run.
    void paintBackground (juce::Graphics& g) const;
    void paintFrameAndGrid (juce::Graphics& g) const;
    void paintSpectra (juce::Graphics& g) const;
    void paintHeaderControlsAndFooter (juce::Graphics& g) const;
    void paintDial (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintControl (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintBypass (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintSlider (juce::Graphics& g, const vantrel::ui::ControlRow& row) const;
    void paintCredit (juce::Graphics& g) const;
    void paintLegend (juce::Graphics& g) const;
    void paintCurve (juce::Graphics& g) const;
    void paintScaleLabels (juce::Graphics& g) const;
    void paintStateLine (juce::Graphics& g) const;
    void paintPoints (juce::Graphics& g) const;
    void paintReadout (juce::Graphics& g) const;
    void paintTooltip (juce::Graphics& g) const;

    /** The width of every hairline: at least one view unit, and one
        physical pixel when the window is scaled below the display's density. */
    [[nodiscard]] float hairlineWidth() const noexcept { return std::max (physicalPixel, 1.0f); }
    /** How far a line's vertex may be left off it without a pixel showing
        the difference: a quarter of a physical pixel. */
    [[nodiscard]] float unseenDeviation() const noexcept { return physicalPixel / 4.0f; }
    [[nodiscard]] bool isActive (Control control) const noexcept { return pointer.hover.control == control || pointer.pressed.control == control; }
    [[nodiscard]] const juce::Path& curvePath() const;
    [[nodiscard]] std::optional<juce::Rectangle<float>> tooltipAnchor() const;

    [[nodiscard]] juce::Rectangle<float> stateLineArea (const juce::String& line) const;

    [[nodiscard]] State readState() const;

    // Edits, as a host must see them: values in change gestures.
    [[nodiscard]] juce::RangedAudioParameter* parameterOf (Control control) const;
    [[nodiscard]] float plainValue (Control control) const;
    void setPlain (Control control, float value);
    void setInOneGesture (Control control, float value);
    /** The chosen segment of a two-way switch, and choosing one. */
    [[nodiscard]] int segmentOf (Control control) const;
    void chooseSegment (Control control, int segment);
    void openGesture (Control control);
    void closeGesture();
    void updateCursor();

    // Accessibility: one invisible region per control, segment and point.
    void buildAccessibility();
    void syncAccessibility();
    vantrel::ui::AccessibleRegion& addRegion (juce::Component& parent, juce::Rectangle<float> bounds, const juce::String& title,
                                              const juce::String& help, vantrel::ui::AccessibleRegion::Model model);
    void addSlider (const vantrel::ui::ControlRow& row);
    void addToggle (const vantrel::ui::ControlRow& row);
    /** A switch's group and its two segments. */
    void addSwitch (const vantrel::ui::ControlRow& row);
    void addCurveRegions (const vantrel::ui::ControlRow& row);
    void writePointAmount (int index, double percent);

    // Pointer helpers.
    /** In the plot: the nearest curve point within reach, or the plot itself. */
    [[nodiscard]] Target pointOrPlotAt (juce::Point<float> position) const;
    void hoverOver (Target target, juce::Point<float> position, bool armTooltip);
    void editCurve (const vantrel::Curve& edited);
    void tellHostCurveChanged();
    void addPointAt (juce::Point<float> position);
    void removePoint (int index);
    void dragKnob (const juce::MouseEvent& e);
    void refreshCurve();
    void refreshAfterEdit();
    void timerCallback() override;

    EditorLink& link;
    juce::SharedResourcePointer<vantrel::ui::Theme> theme;
    State state;
    vantrel::ui::PointerState pointer;
    juce::String passingMessage;   // a word on what the user just did, shown for a moment
    vantrel::Curve curve;
    std::array<float, displayCurvePoints> displayCurve {};
    int displayGeneration = -1;
    int displayQuality = -1;
    const vantrel::ui::Palette* palette = nullptr;
    const vantrel::ui::Palette* backgroundPalette = nullptr;   // the palette the background was painted in
    float physicalPixel = 1.0f;   // one pixel of the screen, in view units
    juce::AudioProcessorParameter* gestureParameter = nullptr;
    juce::uint32 passingMessageUntil = 0;
    double lastTick = 0.0;
    bool wasAudible = false;

    std::vector<std::unique_ptr<vantrel::ui::AccessibleRegion>> regions;   // in creation order
    // A slot per curve point, then one per control.
    std::array<vantrel::ui::AccessibleRegion*, vantrel::Curve::maxPoints + numControls> regionFor {};
    std::array<float, numControls> announcedValues {};   // what screen readers were last told each control shows
    vantrel::Curve announcedCurve;   // the curve screen readers were last told of

    // Paths and bar lists rebuilt by every paint, kept so that their memory is.
    struct PaintScratch
    {
        juce::RectangleList<float> bars;
        juce::Path line, drawn, applied, dashes;
    };
    mutable PaintScratch scratch;

    vantrel::ui::CanvasBackground background { [this] (juce::Graphics& g) { paintBackground (g); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelView)
};
