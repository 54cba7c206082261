#pragma once

/** The ten parameter identifiers. Hosts automate and projects save the
    parameters under these exact, case-sensitive strings: never change them. */
namespace vantrel::ids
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

    /** In the order the parameters are created and hosts list them. */
    inline constexpr const char* all[] { amount, shape, restore, mix, output,
                                         autoGain, delta, character, quality, bypass };
}
