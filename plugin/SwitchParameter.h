#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** An on/off parameter whose value is exactly 0 or 1, whatever a host sets.

    The framework's own switch keeps the host's number as it came (0.3 for
    off) and reports it back; a restore that finds the switch already in the
    saved position then leaves that number alone, so the host reads back a
    value the saved state does not hold. Here a value of at least 0.5 is on,
    and the value read is the position. Texts are "On" and "Off"; hosts
    show it as a toggle (two steps, boolean). */
class SwitchParameter : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID& idToUse, const juce::String& nameToUse, bool defaultOn);

    [[nodiscard]] bool isOn() const noexcept { return on.load(); }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float value, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    const bool defaultOn;
    std::atomic<bool> on;
};
