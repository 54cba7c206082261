#pragma once

#include "Curve.h"
#include "Parameters.h"

#include <array>
#include <span>
#include <string_view>

namespace vantrel
{

/** A named starting point for a job Vantrel is made for: a value for every
    parameter and the curve. The first is "Default", a new instance's
    settings. Hosts list them as the plug-in's programs (VST3) and presets
    (LV2); the renderer takes them by name. Bypass is off in every one. */
struct FactoryPreset
{
    const char* name;          // UTF-8, as hosts list it
    const char* description;   // one line: what it is for
    std::array<float, parameterTable.size()> values;   // plain values, in the parameter table's order
    Curve curve;

    /** The preset's plain value for a parameter identifier. */
    [[nodiscard]] float valueOf (std::string_view id) const noexcept;
};

/** Every factory preset, "Default" first. */
[[nodiscard]] std::span<const FactoryPreset> factoryPresets() noexcept;

/** The preset of that name, or null. Case is ignored, and a plain hyphen
    stands for the dash in a name, so that it can be typed. */
[[nodiscard]] const FactoryPreset* findFactoryPreset (std::string_view name);

} // namespace vantrel
