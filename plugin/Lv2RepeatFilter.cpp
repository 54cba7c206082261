/*
 * Thins an output sequence in place: a patch:Set giving a float property the value last recorded
 * for it is dropped, anything else passes. The table `sent` carries those values from call to
 * call; filter compares and updates it through isRepeat, and readInput makes it forget on a
 * patch:Get. Input must therefore be read before the output that answers it is filtered, or the
 * answer could be dropped as a repeat.
 */
#include "Lv2RepeatFilter.h"

// The header's own macros declare with parentheses the warnings take for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>

#include <cstring>

namespace vantrel::lv2
{

RepeatFilter::RepeatFilter (const LV2_URID_Map& map)
{
    auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
    objectType = id (LV2_ATOM__Object);
    blankType = id (LV2_ATOM__Blank);
    floatType = id (LV2_ATOM__Float);
    urid = id (LV2_ATOM__URID);
    patchSet = id (LV2_PATCH__Set);
    patchGet = id (LV2_PATCH__Get);
    patchProperty = id (LV2_PATCH__property);
    patchValue = id (LV2_PATCH__value);
}

bool RepeatFilter::isObjectOf (const LV2_Atom& body, LV2_URID otype) const noexcept
{
    return (body.type == objectType || body.type == blankType) && body.size >= sizeof (LV2_Atom_Object_Body)
        && reinterpret_cast<const LV2_Atom_Object&> (body).body.otype == otype;
}

void RepeatFilter::readInput (const LV2_Atom_Sequence& input) noexcept
{
    // A patch:Get clears every known flag, whichever property it asks for. The slots keep their
    // properties, so the next float patch:Set of each passes and is recorded anew.
    for (auto* event = lv2_atom_sequence_begin (&input.body); ! lv2_atom_sequence_is_end (&input.body, input.atom.size, event);
         event = lv2_atom_sequence_next (event))
        if (isObjectOf (event->body, patchGet))
            for (auto& s : sent)
                s.known = false;
}

// Records as well as tests, so each event must be passed once and in order.
bool RepeatFilter::isRepeat (const LV2_Atom& body) noexcept
{
    if (! isObjectOf (body, patchSet))
        return false;

    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (reinterpret_cast<const LV2_Atom_Object*> (&body), patchProperty, &property, patchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != urid || value->type != floatType)
        return false;

    const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const auto now = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    for (auto& s : sent)
    {
        // Slots are claimed from the front and 0 marks a free one, so a property's own slot is met
        // before any free one.
        if (s.property != key && s.property != 0)
            continue;
        // For a new property, 0.5, 0.5, 0.6 gives pass, drop, pass. NaN equals nothing, so it
        // passes each time.
        const bool repeat = s.property == key && s.known && s.value == now;
        s = { key, now, true };
        return repeat;
    }
    return false;   // more properties than parameters: never ours to drop
}

void RepeatFilter::filter (LV2_Atom_Sequence& output) noexcept
{
    // The kept events move down over the dropped ones, in order.
    auto* const begin = reinterpret_cast<std::uint8_t*> (lv2_atom_sequence_begin (&output.body));
    auto* kept = begin;
    for (auto* event = lv2_atom_sequence_begin (&output.body); ! lv2_atom_sequence_is_end (&output.body, output.atom.size, event);)
    {
        auto* const next = lv2_atom_sequence_next (event);
        // Includes the padding to 8 bytes, so moved events stay aligned.
        const auto bytes = (std::size_t) (reinterpret_cast<std::uint8_t*> (next) - reinterpret_cast<std::uint8_t*> (event));
        if (! isRepeat (event->body))
        {
            if (kept != reinterpret_cast<std::uint8_t*> (event))
                std::memmove (kept, event, bytes);
            kept += bytes;
        }
        event = next;
    }
    output.atom.size = (std::uint32_t) (sizeof (LV2_Atom_Sequence_Body) + (std::size_t) (kept - begin));
}

} // namespace vantrel::lv2
