#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantrel::ui
{

/** The part of the canvas that stays put from frame to frame (the
    analyser's ground, frame, grid and frequency labels), painted once per
    theme and pixel scale into a picture of the screen's resolution and
    copied from it on every later paint. It lies under everything else the
    view draws and takes no pointer or screen reader. */
class CanvasBackground : public juce::Component
{
public:
    using Painter = std::function<void (juce::Graphics&)>;

    explicit CanvasBackground (Painter painter);

    void paint (juce::Graphics& g) override;

    /** Paint afresh when next painted, as after a change of theme; safe
        to call from within a paint, before this component's turn. */
    void invalidate() noexcept { cache->valid = false; }

private:
    /** The picture, made at the screen's pixel scale: where the canvas
        falls on whole pixels (every scale on the quarter steps) it is copied
        pixel for pixel; elsewhere the nearest pixel is taken, so lines stay
        sharp rather than blurred by resampling. */
    struct PixelCache : juce::CachedComponentImage
    {
        explicit PixelCache (juce::Component& painted) : owner (painted) {}

        void paint (juce::Graphics& g) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>& area) override;
        void releaseResources() override { picture = {}; }

        juce::Component& owner;
        juce::Image picture;
        float scale = 0.0f;
        bool valid = false;
    };

    Painter painter;
    PixelCache* cache = nullptr;   // owned by the component
};

} // namespace vantrel::ui
