#pragma once

#include "dsp/Parameters.h"

#include <array>
#include <cstdint>
#include <string>

/** The parameters as LV2 input control ports, which every host knows
    (the framework would offer them as patch properties, which many hosts
    do not know and some list beside the ports): their ranges, defaults,
    units, toggles and choices, after the framework's own ports (two audio
    inputs and outputs, the atom input and output, latency, free-wheeling
    and enabled).

    Bypass is not among them: the framework's enabled port, which hosts take
    for their own bypass switch, already drives it. */
namespace vantrel::lv2
{
    /** The index of the first control port, one past the framework's. */
    inline constexpr std::uint32_t firstControlPort = 9;

    /** A port for every parameter of the table but Bypass. */
    inline constexpr std::uint32_t numControlPorts = (std::uint32_t) parameterTable.size() - 1;

    /** Where each control port's parameter stands in the table: the table's
        order without Bypass, so that a parameter added to the table adds
        the last port and every other port keeps its index. */
    inline constexpr auto tableIndexOfPort = []
    {
        std::array<size_t, numControlPorts> indices {};
        for (size_t t = 0, port = 0; t < parameterTable.size(); ++t)
            if (std::string_view (parameterTable[t].id) != ids::bypass)
                indices[port++] = t;
        return indices;
    }();

    /** The parameter of control port `i` (0 is the first control port). */
    [[nodiscard]] constexpr const ParameterInfo& controlPortParameter (std::uint32_t i) noexcept
    {
        return parameterTable[tableIndexOfPort[i]];
    }

    /** Whether a port index is one of the control ports. */
    [[nodiscard]] constexpr bool isControlPort (std::uint32_t port) noexcept
    {
        return port >= firstControlPort && port - firstControlPort < numControlPorts;
    }

    /** The plug-in's description as the framework wrote it, with the control
        ports added to its port list; empty where the description does not
        end its port list with index `firstControlPort − 1` as expected. */
    [[nodiscard]] std::string withControlPorts (const std::string& dspTurtle);

    /** The plug-in's description as the framework wrote it, asking of hosts
        only the URID map: the options and the bounded-block feature become
        optional (the entry point supplies what is missing), and the control
        atom ports may be left unconnected. Empty where the description is
        not as expected. */
    [[nodiscard]] std::string withOptionalHostFeatures (const std::string& dspTurtle);

    /** The plug-in's description as the framework wrote it, with the
        parameters only as the control ports: the patch properties the
        framework declares for them (and for Bypass, which the enabled port
        drives) are left out, so that a host lists each parameter once. The
        plug-in still takes the properties' messages, as sessions saved
        with them may send them. Empty where the description is not as
        expected. */
    [[nodiscard]] std::string withoutPatchProperties (const std::string& dspTurtle);

    /** The plug-in's description as the framework wrote it, with the
        host's own ports as every host takes them: free-wheeling is nothing
        to automate; enabled, on by default, is an integer rather than a
        switch, as GStreamer starts every switch port off, whatever its
        default, and would run the plug-in bypassed (hosts know the port by
        its designation). Empty where the description is not as expected. */
    [[nodiscard]] std::string withHostPortsForEveryHost (const std::string& dspTurtle);

    /** The bundle's manifest as the framework wrote it, each factory preset
        given its control ports' values beside the program its state names,
        so that a host loading it sets the ports as the state sets the
        parameters; empty where a preset is not found as expected. */
    [[nodiscard]] std::string withPresetPortValues (const std::string& manifestTurtle);
}
