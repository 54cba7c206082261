#pragma once

#include "VantrelView.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VantrelProcessor;

/** The plug-in window: a thin frame around the one view. Its corner grip
    resizes it between 75 % and 200 % at a fixed 1.6 ratio; a host may give
    it any size, and the view's 960 × 600 canvas is then scaled as a whole to
    the largest scale within those limits that fits, centred, the rest filled
    with the theme's ground. The scale is written to the processor, so a
    project reopens its window at the size it was left at. Never takes
    keyboard focus, so the host keeps its keys. */
class VantrelEditor : public juce::AudioProcessorEditor,
                      private juce::ComponentListener
{
public:
    explicit VantrelEditor (VantrelProcessor& owner);
    ~VantrelEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void setScaleFactor (float newScale) override;

    /** The canvas's scale in a window of this size. */
    [[nodiscard]] static float scaleToFit (juce::Rectangle<int> window) noexcept;

private:
    /** Keeps the ratio and the limits while the grip or the window's border
        is dragged with the pointer; a size a host sets is taken as it is,
        even where the framework passes it through here. */
    struct GripConstrainer : juce::ComponentBoundsConstrainer
    {
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                          bool stretchingTop, bool stretchingLeft, bool stretchingBottom, bool stretchingRight) override;
    };

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void setMinimumWindowSize();

    VantrelProcessor& processor;
    VantrelView view;
    GripConstrainer constrainer;
    juce::SharedResourcePointer<vantrel::ui::Theme> theme;
    juce::Component::SafePointer<juce::Component> window;   // the top-level component on the desktop, watched (LV2 only)
    juce::uint32 lastPaintAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelEditor)
};
