#include "DemoMaterial.h"

#include <cmath>
#include <numbers>
#include <random>

namespace vantrel::render
{

namespace
{
    constexpr double sectionSeconds = 2.0;
    constexpr double twoPi = 2.0 * std::numbers::pi;

    // A band-limited sawtooth, summed harmonic by harmonic.
    double sawtooth (double freq, double t, double sampleRate)
    {
        double v = 0.0;
        for (int n = 1; n * freq < 0.45 * sampleRate && n <= 60; ++n)
            v += std::sin (twoPi * n * freq * t) / n;
        return v;
    }

    // Gentle fade in and out of each section, so sections do not click.
    double edges (double t, double length)
    {
        constexpr double fade = 0.02;
        return std::min ({ 1.0, t / fade, (length - t) / fade });
    }
}

juce::AudioBuffer<double> demoMaterial (double sampleRate)
{
    const int section = (int) (sectionSeconds * sampleRate);
    juce::AudioBuffer<double> audio (2, 3 * section);
    audio.clear();

    std::mt19937 rng (7);
    std::normal_distribution<double> noise (0.0, 1.0);

    const double chord[] { 220.0, 277.18, 329.63, 440.0 };
    double lowpassed = 0.0;
    const double lowpassCoef = 1.0 - std::exp (-twoPi * 400.0 / sampleRate);

    for (int i = 0; i < section; ++i)
    {
        const double t = i / sampleRate;
        const double fade = edges (t, sectionSeconds);

        // A pitched chord with overtones, spread across the stereo field.
        double left = 0.0, right = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            const double v = sawtooth (chord[n], t, sampleRate);
            left += v * (n % 2 == 0 ? 0.09 : 0.05);
            right += v * (n % 2 == 0 ? 0.05 : 0.09);
        }
        audio.setSample (0, i, left * fade);
        audio.setSample (1, i, right * fade);

        // Low-mid weight: a bass line, a 260 Hz hum and dark noise.
        lowpassed += (noise (rng) - lowpassed) * lowpassCoef;
        const double bass = 0.35 * std::sin (twoPi * (t < 1.0 ? 98.0 : 131.0) * t)
                          + 0.2 * std::sin (twoPi * 260.0 * t) + 0.5 * lowpassed;
        audio.setSample (0, section + i, bass * fade);
        audio.setSample (1, section + i, bass * fade);

        // Drums, softly clipped: a kick on every beat, noise hits between.
        const double beat = std::fmod (t, 0.5), offbeat = std::fmod (t + 0.25, 0.5);
        const double kick = std::sin (twoPi * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat) * std::exp (-beat * 8.0);
        const double snare = noise (rng) * 0.5 * std::exp (-offbeat * 25.0);
        const double drums = std::tanh (2.5 * (kick + snare)) / std::tanh (2.5) * 0.8;
        audio.setSample (0, 2 * section + i, drums * fade);
        audio.setSample (1, 2 * section + i, drums * fade);
    }

    return audio;
}

} // namespace vantrel::render
