#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace vantrel::lv2
{

/** Keeps the parameters' patch:Set messages from the host. The framework
    announces every parameter it sets as a property, at every change, and it
    sets the bypass from the host's enabled port at every block; but the
    bundle declares no properties (each parameter is a control port, which
    the host owns), so to a host each such message is one for a property it
    does not know (Ardour logs each one). The editor's edits reach the host
    as port writes instead. What else the plug-in sends (a state changed)
    passes. Runs on the audio thread: no allocation, no lock. */
class PropertyFilter
{
public:
    explicit PropertyFilter (const LV2_URID_Map& map);

    /** After the plug-in wrote `output`: drops its patch:Set messages. */
    void filter (LV2_Atom_Sequence& output) const noexcept;

private:
    LV2_URID objectType, blankType, patchSet;

    [[nodiscard]] bool isPatchSet (const LV2_Atom& body) const noexcept;
};

} // namespace vantrel::lv2
