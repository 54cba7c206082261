#include "CanvasBackground.h"

namespace vantrel::ui
{

CanvasBackground::CanvasBackground (Painter p)
    : painter (std::move (p))
{
    // Not marked opaque although it is: the framework would then skip the
    // parent's paint over it, where the parent sets up what this one uses.
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setWantsKeyboardFocus (false);
    cache = new PixelCache (*this);
    setCachedComponentImage (cache);
}

void CanvasBackground::paint (juce::Graphics& g)
{
    painter (g);
}

void CanvasBackground::PixelCache::paint (juce::Graphics& g)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto pixels = (bounds.toFloat() * pixelScale).getSmallestIntegerContainer();

    if (! valid || pixelScale != scale || picture.getBounds() != pixels.withZeroOrigin())
    {
        picture = juce::Image (juce::Image::RGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()), false);
        juce::Graphics pictureGraphics (picture);
        pictureGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
        owner.paintEntireComponent (pictureGraphics, true);
        scale = pixelScale;
        valid = true;
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / pixelScale));
}

bool CanvasBackground::PixelCache::invalidateAll()
{
    valid = false;
    return true;
}

bool CanvasBackground::PixelCache::invalidate (const juce::Rectangle<int>&)
{
    return invalidateAll();   // the picture is painted whole
}

} // namespace vantrel::ui
