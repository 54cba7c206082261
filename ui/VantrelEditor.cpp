#include "VantrelEditor.h"

#include "plugin/VantrelProcessor.h"

VantrelEditor::VantrelEditor (VantrelProcessor& owner)
    : juce::GenericAudioProcessorEditor (owner)
{
}
