/*
 * Builds the table of factory presets once, as static data that is constant afterwards, and
 * answers lookups on it. Each entry starts from the parameter table's defaults and then takes its
 * own values and curve points, so a preset states only what differs. Values are stored by
 * parameter table index, and identifiers are resolved to that index by comparing text. Name lookup
 * brings both the wanted name and each preset's name to one comparable form. The spans and
 * pointers handed out refer to the table itself, so callers own nothing and must free nothing.
 */
#include "FactoryPresets.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>

namespace vantrel
{

namespace
{
    using Values = std::initializer_list<std::pair<const char*, float>>;

    /** A preset: the defaults, with the values given and up to six points. */
    FactoryPreset preset (const char* name, const char* description, Values values, std::initializer_list<CurvePoint> points = {})
    {
        FactoryPreset p { name, description, {}, {} };
        for (size_t i = 0; i < parameterTable.size(); ++i)
            p.values[i] = parameterTable[i].defaultValue;
        // Identifiers are matched by their characters, not by pointer. One that is not in the
        // table changes nothing, and if one is given twice the later value stays. "Voice – less
        // box" thus gets Amount 55 and Shape 85 over the defaults.
        for (const auto& [id, value] : values)
            for (size_t i = 0; i < parameterTable.size(); ++i)
                if (std::string_view (parameterTable[i].id) == id)
                    p.values[i] = value;
        // Points are appended in the order given, so the list must fit `curve.points`. Without
        // points the curve stays as default-constructed.
        for (const auto& point : points)
            p.curve.points[(size_t) p.curve.count++] = point;
        return p;
    }

    // Switches and choices are written as floats too, because a preset holds one float per
    // parameter.
    constexpr float on = 1.0f;
    constexpr float live = 0.0f;   // Quality's first choice
    constexpr float character = 1.0f;

    // The dash in the names is U+2013, as hosts show it.
    const std::array presets {
        preset ("Default", "A new instance's settings: moderate thinning, balanced between overtones and body.", {}),
        preset ("Voice \xe2\x80\x93 less box", "Takes the boxy, cardboard ring out of a voice (300 to 600 Hz).",
                { { ids::amount, 55.0f }, { ids::shape, 85.0f } }, { { 450.0, 1.8, 1.0 } }),
        preset ("Voice \xe2\x80\x93 less boom", "Takes the boom of close-miked or proximity-heavy speech and singing (100 to 250 Hz).",
                { { ids::amount, 55.0f }, { ids::shape, 95.0f } }, { { 160.0, 1.8, 1.2 } }),
        preset ("Guitar or piano \xe2\x80\x93 less body", "Slims an acoustic guitar or piano whose body fills the low mids (150 to 400 Hz).",
                { { ids::amount, 55.0f }, { ids::shape, 90.0f } }, { { 250.0, 1.6, 1.5 } }),
        preset ("Pads and synths \xe2\x80\x93 make room", "Thins the dense fill between a pad's partials, so that it sits behind the mix.",
                { { ids::amount, 75.0f }, { ids::shape, 15.0f } }),
        preset ("Drum room \xe2\x80\x93 tighter", "Takes the low-mid bloom out of room and ambience mics (200 to 500 Hz).",
                { { ids::amount, 50.0f }, { ids::shape, 60.0f } }, { { 320.0, 1.8, 1.2 } }),
        preset ("Overheads \xe2\x80\x93 less wash", "Thins the dense cymbal wash of overheads, above 3 kHz.",
                { { ids::amount, 50.0f }, { ids::shape, 15.0f } }, { { 5000.0, 1.6, 1.5 } }),
        preset ("Mix bus \xe2\x80\x93 air", "Gently clears the low mids of a full mix or bus, mixed in parallel, for air.",
                { { ids::amount, 45.0f }, { ids::shape, 80.0f }, { ids::mix, 85.0f } }, { { 320.0, 1.8, 2.0 } }),
        preset ("Master \xe2\x80\x93 restore clipped peaks", "Undoes the soft clipping of an over-limited or saturated master, without thinning.",
                { { ids::amount, 0.0f }, { ids::restore, 100.0f } }),
        preset ("Master \xe2\x80\x93 restore and thin", "Undoes soft clipping and thins a little: for a dense, saturated master.",
                { { ids::amount, 20.0f }, { ids::restore, 100.0f } }),
        preset ("Live \xe2\x80\x93 tracking", "No latency, for recording and live monitoring: moderate thinning of body.",
                { { ids::quality, live }, { ids::amount, 45.0f }, { ids::shape, 60.0f } }),
        preset ("Live \xe2\x80\x93 vocal monitor", "No latency: takes the box out of a vocal in the performer's monitor.",
                { { ids::quality, live }, { ids::amount, 50.0f }, { ids::shape, 85.0f } }, { { 450.0, 1.6, 1.2 } }),
        preset ("Character \xe2\x80\x93 bold and thin", "The Character mode at high Amount: a thin, forward sound for effect.",
                { { ids::character, character }, { ids::amount, 75.0f } }),
        preset ("Delta \xe2\x80\x93 hear what is removed", "Plays only what the thinning takes away, to judge Amount and the curve.",
                { { ids::delta, on }, { ids::amount, 60.0f } }),
    };

    /** The name as it is compared: lower case, the dash as a hyphen. */
    std::string comparable (std::string_view name)
    {
        std::string text;
        for (size_t i = 0; i < name.size(); ++i)
        {
            // The dash is three bytes in UTF-8. Near the end of the name `substr` returns fewer
            // bytes, which simply compare unequal.
            if (name.substr (i, 3) == "\xe2\x80\x93")
            {
                text += '-';
                // Skips two of the dash's bytes; the loop's own increment passes the third.
                i += 2;
            }
            else
            {
                // The cast is needed because `tolower` is undefined for negative values, which
                // bytes above 127 become where `char` is signed.
                text += (char) std::tolower ((unsigned char) name[i]);
            }
        }
        return text;
    }
}

// Searches the parameter table for the index. An unknown identifier gives 0, which can't be told
// from a parameter whose value is 0.
float FactoryPreset::valueOf (std::string_view id) const noexcept
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return values[i];
    return 0.0f;
}

std::span<const FactoryPreset> factoryPresets() noexcept
{
    return presets;
}

// Spaces still count: "voice - less box" finds the preset, "voice-less box" doesn't. Every
// comparison builds strings, which may allocate, so this is no call for the audio thread.
const FactoryPreset* findFactoryPreset (std::string_view name)
{
    const auto wanted = comparable (name);
    const auto found = std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return comparable (p.name) == wanted; });
    return found != presets.end() ? &*found : nullptr;
}

} // namespace vantrel
