#pragma once

#include <array>
#include <string_view>

namespace vantrel
{

/** The parameter identifiers. Hosts automate and projects save the
    parameters under these exact, case-sensitive strings: never change them. */
namespace ids
{
    inline constexpr const char* amount = "amount";
    inline constexpr const char* shape = "shape";
    inline constexpr const char* restore = "restore";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* output = "output";
    inline constexpr const char* autoGain = "autoGain";
    inline constexpr const char* delta = "delta";
    inline constexpr const char* character = "character";
    inline constexpr const char* quality = "quality";
    inline constexpr const char* bypass = "bypass";
}

/** One automatable parameter, as the plug-in, the engine and the renderer
    all know it. Values are plain: percent, dB, 0 or 1 for switches, the
    choice index for choices. */
struct ParameterInfo
{
    enum class Kind { percent, decibels, onOff, choice };

    const char* id;
    const char* name;
    Kind kind;
    float low, high;
    float defaultValue;
    const char* unit;                      // shown after the value: "%", "dB" or nothing
    const char* optionWord;                // the renderer's option, also its automation name
    std::array<const char*, 2> choices;    // a choice's two names, as hosts show them
    std::array<const char*, 2> words;      // what the renderer takes for 0 and 1

    [[nodiscard]] constexpr bool isNumber() const noexcept { return kind == Kind::percent || kind == Kind::decibels; }
};

/** Every parameter, in the order they are created and hosts list them. */
inline constexpr auto parameterTable = std::to_array<ParameterInfo> ({
    { .id = ids::amount, .name = "Amount", .kind = ParameterInfo::Kind::percent, .low = 0.0f, .high = 100.0f,
      .defaultValue = 30.0f, .unit = "%", .optionWord = "amount", .choices = {}, .words = {} },
    { .id = ids::shape, .name = "Shape", .kind = ParameterInfo::Kind::percent, .low = 0.0f, .high = 100.0f,
      .defaultValue = 50.0f, .unit = "%", .optionWord = "shape", .choices = {}, .words = {} },
    { .id = ids::restore, .name = "Restore", .kind = ParameterInfo::Kind::percent, .low = 0.0f, .high = 100.0f,
      .defaultValue = 0.0f, .unit = "%", .optionWord = "restore", .choices = {}, .words = {} },
    { .id = ids::mix, .name = "Mix", .kind = ParameterInfo::Kind::percent, .low = 0.0f, .high = 100.0f,
      .defaultValue = 100.0f, .unit = "%", .optionWord = "mix", .choices = {}, .words = {} },
    { .id = ids::output, .name = "Output", .kind = ParameterInfo::Kind::decibels, .low = -24.0f, .high = 36.0f,
      .defaultValue = 0.0f, .unit = "dB", .optionWord = "output-db", .choices = {}, .words = {} },
    { .id = ids::autoGain, .name = "Auto gain", .kind = ParameterInfo::Kind::onOff, .low = 0.0f, .high = 1.0f,
      .defaultValue = 1.0f, .unit = "", .optionWord = "auto-gain", .choices = {}, .words = { "off", "on" } },
    { .id = ids::delta, .name = "Delta", .kind = ParameterInfo::Kind::onOff, .low = 0.0f, .high = 1.0f,
      .defaultValue = 0.0f, .unit = "", .optionWord = "delta", .choices = {}, .words = { "off", "on" } },
    { .id = ids::character, .name = "Character", .kind = ParameterInfo::Kind::choice, .low = 0.0f, .high = 1.0f,
      .defaultValue = 0.0f, .unit = "", .optionWord = "character", .choices = { "Clean", "Character" }, .words = { "clean", "character" } },
    { .id = ids::quality, .name = "Quality", .kind = ParameterInfo::Kind::choice, .low = 0.0f, .high = 1.0f,
      .defaultValue = 1.0f, .unit = "", .optionWord = "quality", .choices = { "Live", "HQ" }, .words = { "live", "hq" } },
    { .id = ids::bypass, .name = "Bypass", .kind = ParameterInfo::Kind::onOff, .low = 0.0f, .high = 1.0f,
      .defaultValue = 0.0f, .unit = "", .optionWord = "bypass", .choices = {}, .words = { "off", "on" } },
});

/** The identifiers alone, in the table's order. */
inline constexpr auto parameterIds = []
{
    std::array<const char*, parameterTable.size()> result {};
    for (size_t i = 0; i < parameterTable.size(); ++i)
        result[i] = parameterTable[i].id;
    return result;
}();

/** The table's entry for an identifier (the first entry for an unknown one,
    which a compile-time use turns into an error). */
[[nodiscard]] constexpr const ParameterInfo& parameterInfo (std::string_view id) noexcept
{
    for (const auto& info : parameterTable)
        if (id == info.id)
            return info;
    return parameterTable.front();
}

/** Where a parameter stands in the table (the first place for an unknown one). */
[[nodiscard]] constexpr size_t parameterIndex (std::string_view id) noexcept
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return i;
    return 0;
}

/** A parameter's default, for the engine's own settings. */
[[nodiscard]] constexpr double defaultOf (std::string_view id) noexcept { return parameterInfo (id).defaultValue; }

/** Switches and choices are on, or take their second choice, from 0.5. */
inline constexpr float switchThreshold = 0.5f;

[[nodiscard]] constexpr bool defaultIsOn (std::string_view id) noexcept { return parameterInfo (id).defaultValue >= switchThreshold; }

} // namespace vantrel
