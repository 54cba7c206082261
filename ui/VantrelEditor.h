#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VantrelProcessor;

/** The plug-in window. For now a plain list of the ten parameters, drawn by
    the framework, so every setting can be seen and changed; the custom
    painted analyser and controls replace it without changing the processor. */
class VantrelEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit VantrelEditor (VantrelProcessor& owner);
};
