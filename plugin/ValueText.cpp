/*
 * Rounds parameter values before building their text, so sign and digits agree.
 */
#include "ValueText.h"

#include <cmath>

namespace vantrel::texts
{

juce::String minusSign()
{
    return juce::String::charToString ((juce::juce_wchar) 0x2212);
}

juce::String percent (double value)
{
    return juce::String ((long long) std::nearbyint (value)) + "%";
}

juce::String decibels (float value)
{
    // For −2.25, −22.5 rounds to −23 and r is −2.3; std::abs then leaves the minus to minusSign().
    const float r = std::round (value * 10.0f) / 10.0f;
    const juce::String sign = r > 0.0f ? juce::String ("+") : (r < 0.0f ? minusSign() : juce::String());
    return sign + juce::String (std::abs (r), 1) + " dB";
}

} // namespace vantrel::texts
