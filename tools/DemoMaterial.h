#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vantrel::render
{

/** Six seconds of stereo material that shows every part of the thinner: a
    pitched chord rich in overtones, a body-heavy low-mid passage, and a
    softly clipped drum pattern. Generated, so no file is needed. */
juce::AudioBuffer<double> demoMaterial (double sampleRate);

} // namespace vantrel::render
