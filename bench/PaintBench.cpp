// The editor's paint on the framework's software renderer: the whole window
// and the analyser-only repaint its timer makes while sound plays, at 100 %
// and 200 %, with audible spectra and a six-point curve.

#include "tests/ui/Scenes.h"

#include <benchmark/benchmark.h>

namespace
{
    void paintAt (benchmark::State& state, bool analyserOnly)
    {
        const float scale = (float) state.range (0) / 100.0f;
        vantrel::test::SceneFixture scene;
        vantrel::Curve curve;
        curve.count = vantrel::Curve::maxPoints;
        for (int i = 0; i < curve.count; ++i)
            curve.points[(size_t) i] = { 50.0 * std::pow (2.5, i), 0.4 + 0.25 * i, 1.0 };
        scene.processor.setCurve (curve);
        scene.refresh();

        juce::Image image (juce::Image::RGB, juce::roundToInt (960.0f * scale), juce::roundToInt (600.0f * scale), true);
        const auto area = analyserOnly ? juce::Rectangle<int> (22, 70, 636, 372) : juce::Rectangle<int> (0, 0, 960, 600);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (area);
            scene.view.paintEntireComponent (g, true);
        }
    }

    void BM_PaintWhole (benchmark::State& state) { paintAt (state, false); }
    void BM_PaintAnalyserOnly (benchmark::State& state) { paintAt (state, true); }
}

BENCHMARK (BM_PaintWhole)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintAnalyserOnly)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
