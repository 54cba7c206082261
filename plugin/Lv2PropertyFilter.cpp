/*
 * Removes patch:Set messages from an output sequence in place, in one pass. The constructor maps
 * the URIs once, so that filter compares integers alone. filter walks the events, asks isPatchSet
 * about each, closes the gaps and then writes the new size.
 */
#include "Lv2PropertyFilter.h"

// The header's own macros declare with parentheses the warnings take for a mistake.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>

#include <cstdint>
#include <cstring>

namespace vantrel::lv2
{

PropertyFilter::PropertyFilter (const LV2_URID_Map& map)
{
    auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
    objectType = id (LV2_ATOM__Object);
    blankType = id (LV2_ATOM__Blank);
    patchSet = id (LV2_PATCH__Set);
}

bool PropertyFilter::isPatchSet (const LV2_Atom& body) const noexcept
{
    // The size is checked before otype is read, as a shorter body holds none.
    return (body.type == objectType || body.type == blankType) && body.size >= sizeof (LV2_Atom_Object_Body)
        && reinterpret_cast<const LV2_Atom_Object&> (body).body.otype == patchSet;
}

void PropertyFilter::filter (LV2_Atom_Sequence& output) const noexcept
{
    // The kept events move down over the dropped ones, in order.
    auto* const begin = reinterpret_cast<std::uint8_t*> (lv2_atom_sequence_begin (&output.body));
    auto* kept = begin;
    for (auto* event = lv2_atom_sequence_begin (&output.body); ! lv2_atom_sequence_is_end (&output.body, output.atom.size, event);)
    {
        // Found before the move, which may overwrite this event's header when the gap is smaller
        // than the event.
        auto* const next = lv2_atom_sequence_next (event);
        const auto bytes = (std::size_t) (reinterpret_cast<std::uint8_t*> (next) - reinterpret_cast<std::uint8_t*> (event));
        if (! isPatchSet (event->body))
        {
            if (kept != reinterpret_cast<std::uint8_t*> (event))
                std::memmove (kept, event, bytes);
            kept += bytes;
        }
        event = next;
    }
    // The atom's size leaves out its own header; with nothing kept it is 8, an empty sequence.
    output.atom.size = (std::uint32_t) (sizeof (LV2_Atom_Sequence_Body) + (std::size_t) (kept - begin));
}

} // namespace vantrel::lv2
