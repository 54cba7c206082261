#pragma once

#include "VantrelView.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VantrelProcessor;

/** The plug-in window: a thin frame around the one view. Resizable by the
    host and by its corner grip between 75 % and 200 % at a fixed 1.6 ratio;
    the view keeps its 960 × 600 canvas and is scaled as a whole. The scale
    is written to the processor, so a project reopens its window at the size
    it was left at. Never takes keyboard focus, so the host keeps its keys. */
class VantrelEditor : public juce::AudioProcessorEditor
{
public:
    explicit VantrelEditor (VantrelProcessor& owner);
    ~VantrelEditor() override;

    void resized() override;

private:
    VantrelProcessor& processor;
    VantrelView view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelEditor)
};
