#pragma once

#include <juce_core/juce_core.h>

/** The texts of parameter values, one formatter per kind of parameter: the
    host shows them beside its controls and the editor on its own, and both
    must read the same for one value. */
namespace vantrel::texts
{

/** U+2212 MINUS SIGN, as typeset; never the ASCII hyphen. */
[[nodiscard]] juce::String minusSign();

/** A percentage: the value rounded to the nearest integer, ties to the even
    neighbour, then "%" with no space: "30%". */
[[nodiscard]] juce::String percent (double value);

/** A level in decibels: rounded to one decimal with halves away from zero,
    a "+" or a typeset minus in front (none at zero, so −0.04 reads
    "0.0 dB"), then " dB": "+2.3 dB". */
[[nodiscard]] juce::String decibels (float value);

} // namespace vantrel::texts
