#pragma once

#include "dsp/Parameters.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

namespace vantrel::lv2
{

/** Keeps the plug-in's messages to the host to changes. The framework
    announces a parameter as changed whenever it is set, and it sets the
    bypass from the host's enabled port at every block, so without this a
    host hears the same value again and again (Ardour logs each one). Here a
    patch:Set that repeats the value last sent for its property leaves the
    output sequence. After a host asks for the values (patch:Get), all are
    sent again. Runs on the audio thread: no allocation, no lock. */
class RepeatFilter
{
public:
    explicit RepeatFilter (const LV2_URID_Map& map);

    /** Before the plug-in reads `input`: a patch:Get there makes every
        value new again. */
    void readInput (const LV2_Atom_Sequence& input) noexcept;

    /** After the plug-in wrote `output`: drops its repeated values. */
    void filter (LV2_Atom_Sequence& output) noexcept;

private:
    LV2_URID objectType, blankType, floatType, urid, patchSet, patchGet, patchProperty, patchValue;

    struct Sent
    {
        LV2_URID property = 0;
        float value = 0.0f;
        bool known = false;
    };
    std::array<Sent, parameterTable.size()> sent {};

    [[nodiscard]] bool isRepeat (const LV2_Atom& body) noexcept;
    [[nodiscard]] bool isObjectOf (const LV2_Atom& body, LV2_URID otype) const noexcept;
};

} // namespace vantrel::lv2
