#pragma once

// Fixed scenes of the editor, painted headless into images: the pixel
// probes read them and the review screenshots are written from them.

#include "ViewTesting.h"
#include "tests/plugin/ProcessorFixture.h"
#include "dsp/Parameters.h"
#include "tests/common/Signals.h"

#include <functional>

namespace vantrel::test
{

/** A processor that has run a second of a sawtooth with noise, so its
    analyser holds audible spectra, and a view on it. */
struct SceneFixture
{
    SceneFixture()
    {
        // One picture whichever instance paints it: the spectrum HQ shows
        // depends on where its frames fall.
        processor.setGridPhase (0.0);
        processor.prepareToPlay (48000, 512);
        const auto saw = sawtooth (110, 48000, 48000, 0.3);
        const auto noise = whiteNoise (48000, 7, 0.02);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int start = 0; start + 512 <= 48000; start += 512)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, (float) (saw[(size_t) (start + i)] + noise[(size_t) (start + i)]));
            processor.processBlock (block, midi);
        }
        refresh();
    }

    /** After settings changed: the view reads them on its next tick. */
    void refresh() { clock.tick (view); }

    juce::Image paint (float scale = 1.0f)
    {
        juce::Image image (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (600.0f * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, true);
        return image;
    }

    VantrelProcessor processor;
    VantrelView view { processor };
    TickClock clock;
};

inline vantrel::Curve threePoints()
{
    vantrel::Curve curve;
    curve.count = 3;
    curve.points[0] = { 120, 1.6, 1.2 };
    curve.points[1] = { 1000, 0.4, 0.8 };
    curve.points[2] = { 6000, 1.3, 1.5 };
    return curve;
}

/** The scenes written for review, by name. */
struct Scene
{
    const char* name;
    float scale;
    std::function<void (SceneFixture&)> setUp;
};

inline std::vector<Scene> reviewScenes()
{
    return {
        { "default", 1.0f, [] (SceneFixture&) {} },
        { "dark", 1.0f, [] (SceneFixture& f) { f.processor.darkTheme = true; } },
        { "live-three-points-selected", 1.0f, [] (SceneFixture& f)
          {
              setParameter (f.processor, vantrel::ids::quality, 0.0f);
              f.processor.setCurve (threePoints());
              f.refresh();
              click (f.view, vantrel::ui::layout::pointPosition (threePoints().points[1]));
          } },
        { "delta", 1.0f, [] (SceneFixture& f) { setParameter (f.processor, vantrel::ids::delta, 1.0f); } },
        { "bypass", 1.0f, [] (SceneFixture& f) { setParameter (f.processor, vantrel::ids::bypass, 1.0f); } },
        { "tooltip", 1.0f, [] (SceneFixture& f)
          {
              restOn (f.view, f.clock, vantrel::ui::rowOf (VantrelView::Control::shape).hit.bounds().getCentre());
          } },
        { "scale-75", 0.75f, [] (SceneFixture&) {} },
        { "scale-200", 2.0f, [] (SceneFixture& f) { f.processor.setCurve (threePoints()); } },
    };
}

} // namespace vantrel::test
