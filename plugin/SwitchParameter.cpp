/*
 * Keeps the switch as one atomic flag: a host's number is reduced to on or off when it is set, and
 * reading turns the flag back into exactly 1 or 0. Values and texts go through the same threshold.
 */
#include "SwitchParameter.h"

#include "dsp/Parameters.h"

SwitchParameter::SwitchParameter (const juce::ParameterID& idToUse, const juce::String& nameToUse, bool defaultOnToUse)
    : RangedAudioParameter (idToUse, nameToUse), defaultOn (defaultOnToUse), on (defaultOnToUse)
{
}

float SwitchParameter::getValue() const { return on.load() ? 1.0f : 0.0f; }
void SwitchParameter::setValue (float newValue) { on = newValue >= vantrel::switchThreshold; }
float SwitchParameter::getDefaultValue() const { return defaultOn ? 1.0f : 0.0f; }
int SwitchParameter::getNumSteps() const { return 2; }
bool SwitchParameter::isDiscrete() const { return true; }
bool SwitchParameter::isBoolean() const { return true; }

juce::String SwitchParameter::getText (float value, int) const
{
    return value >= vantrel::switchThreshold ? "On" : "Off";
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    const auto word = text.trim().toLowerCase();
    for (const char* onWord : { "on", "yes", "true" })
        if (word == onWord)
            return 1.0f;
    // Other text is read as a number, so "0.7" is on, while "off" has no digits, reads as 0 and is
    // off.
    return word.getFloatValue() >= vantrel::switchThreshold ? 1.0f : 0.0f;
}
