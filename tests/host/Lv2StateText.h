#pragma once

#include <string>

namespace vantrel::test
{
    // An LV2 host keeps a state as text: the ports' values, and the
    // plug-in's own state as one string property, encoded as the framework
    // encodes binary data.
    inline const std::string lv2StateKey = std::string ("<") + VANTREL_LV2_URI + ":StateString> \"";

    /** The plug-in's own state inside a host's LV2 state; empty if none. */
    inline std::string pluginStateOf (const std::string& turtle)
    {
        const auto start = turtle.find (lv2StateKey);
        if (start == std::string::npos)
            return {};
        const auto begin = start + lv2StateKey.size();
        return turtle.substr (begin, turtle.find ('"', begin) - begin);
    }

    /** The host's LV2 state with the plug-in's own state replaced. */
    inline std::string withPluginState (std::string turtle, const std::string& pluginState)
    {
        const auto begin = turtle.find (lv2StateKey) + lv2StateKey.size();
        return turtle.replace (begin, turtle.find ('"', begin) - begin, pluginState);
    }
}
