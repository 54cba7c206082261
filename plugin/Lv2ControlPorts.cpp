/*
 * Rewrites the framework's Turtle descriptions by searching for exact pieces of text and
 * inserting, replacing or erasing around them. Each public function works on its own result and
 * returns an empty string when the wording, the port indices or the number of matches is not what
 * it expects, so a changed framework text gives no half-edited description. The added ports and
 * the preset values both go through the same port order, which keeps symbols, indices and values
 * in step.
 */
#include "Lv2ControlPorts.h"

#include "dsp/FactoryPresets.h"

#include <charconv>
#include <regex>

namespace vantrel::lv2
{

namespace
{
    /** A Turtle decimal: the float's shortest exact text, always with a
        point, as lv2:default and its neighbours want a float. */
    std::string decimal (float value)
    {
        char text[32];
        // Fixed notation keeps exponents out. The shortest text of a whole number has no point, so
        // 20 comes out as "20" and is returned as "20.0", while 0.5 stays "0.5".
        const auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed).ptr;
        std::string result (text, end);
        return result.find ('.') == std::string::npos ? result + ".0" : result;
    }

    std::string portTurtle (std::uint32_t index, const ParameterInfo& p)
    {
        std::string t = "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
                        "\t\tlv2:index " + std::to_string (index) + " ;\n"
                        "\t\tlv2:symbol \"" + p.id + "\" ;\n"
                        "\t\tlv2:name \"" + p.name + "\" ;\n"
                        "\t\tlv2:default " + decimal (p.defaultValue) + " ;\n"
                        "\t\tlv2:minimum " + decimal (p.low) + " ;\n"
                        "\t\tlv2:maximum " + decimal (p.high) + " ;\n";

        switch (p.kind)
        {
            case ParameterInfo::Kind::percent:
                t += "\t\tunits:unit units:pc ;\n";
                break;
            case ParameterInfo::Kind::decibels:
                t += "\t\tunits:unit units:db ;\n";
                break;
            case ParameterInfo::Kind::onOff:
                t += "\t\tlv2:portProperty lv2:toggled ;\n";
                break;
            case ParameterInfo::Kind::choice:
                t += "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";
                // The scale points form one list: the first carries the predicate, the others
                // follow a comma, and the semicolon after the loop ends it. A point's value is the
                // index of its choice, so the second choice gets 1.0.
                for (size_t i = 0; i < p.choices.size(); ++i)
                    t += std::string (i == 0 ? "\t\tlv2:scalePoint " : " , ") + "[ rdfs:label \"" + p.choices[i]
                       + "\" ; rdf:value " + decimal ((float) i) + " ]";
                t += " ;\n";
                break;
        }
        return t;
    }

    /** The highest lv2:index in a description, or −1. */
    long highestPortIndex (const std::string& turtle)
    {
        static const std::regex index ("lv2:index ([0-9]+)");
        long highest = -1;
        // Compared as numbers, so 10 ranks above 9, and the order of the ports in the text does
        // not matter.
        for (std::sregex_iterator it (turtle.begin(), turtle.end(), index), end; it != end; ++it)
            highest = std::max (highest, std::stol ((*it)[1]));
        return highest;
    }
}

std::string withControlPorts (const std::string& dspTurtle)
{
    // The framework ends its port list with the enabled port, then names the
    // options it supports.
    static const std::string listEnd = "\t] ;\n\topts:supportedOption";
    const auto at = dspTurtle.rfind (listEnd);
    // The new ports are numbered from firstControlPort on, so the existing ones must end exactly
    // one below it; otherwise indices would be skipped or used twice.
    if (at == std::string::npos || highestPortIndex (dspTurtle) != (long) firstControlPort - 1)
        return {};

    std::string ports;
    // Each piece closes the port before it and opens its own without closing it. The bracket at
    // the insertion point, which used to close the framework's last port, then closes the last new
    // one.
    for (std::uint32_t i = 0; i < numControlPorts; ++i)
        ports += "\t] , [\n" + portTurtle (firstControlPort + i, controlPortParameter (i));

    auto result = dspTurtle;
    result.insert (at, ports);
    return result;
}

std::string withOptionalHostFeatures (const std::string& dspTurtle)
{
    static const std::string required = "\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n";
    static const std::string atomPort = "\t\tlv2:designation lv2:control ;\n";
    auto result = dspTurtle;
    const auto at = result.find (required);
    if (at == std::string::npos)
        return {};
    result.replace (at, required.size(),
                    "\tlv2:requiredFeature\n\t\turid:map ;\n\tlv2:optionalFeature\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n");

    int atomPorts = 0;
    // The search resumes one character past the match, so the same line is not found twice; the
    // inserted line comes after it and does not contain the text searched for.
    for (auto port = result.find (atomPort); port != std::string::npos; port = result.find (atomPort, port + 1), ++atomPorts)
        result.insert (port + atomPort.size(), "\t\tlv2:portProperty lv2:connectionOptional ;\n");
    // Both atom ports, input and output, must have been marked; any other count means the
    // description is not laid out as expected.
    return atomPorts == 2 ? result : std::string();
}

std::string withoutPatchProperties (const std::string& dspTurtle)
{
    auto result = dspTurtle;

    // Each parameter's definition: a paragraph of its own.
    static const std::string parameterType = "\n\ta lv2:Parameter ;\n";
    size_t definitions = 0;
    // Each erasure removes the match itself, so starting again from the top finds the next
    // definition, and the loop ends when none is left.
    for (auto at = result.find (parameterType); at != std::string::npos; at = result.find (parameterType), ++definitions)
    {
        const auto begin = result.rfind ("\n\n", at);
        const auto end = result.find ("\n\n", at);
        if (begin == std::string::npos || end == std::string::npos)
            return {};
        // The blank line before the paragraph goes with it and the one after stays, so its
        // neighbours remain separated.
        result.erase (begin, end - begin);
    }

    // The plug-in's lists of them, one property a line.
    auto eraseList = [&result] (const std::string& predicate)
    {
        const auto begin = result.find ("\t" + predicate + "\n");
        const auto end = begin == std::string::npos ? begin : result.find (" ;\n", begin);
        if (end == std::string::npos)
            return false;
        result.erase (begin, end + 3 - begin);
        return true;
    };
    // One definition must have gone for each entry of the parameter table, and both lists with
    // them, or the plug-in would still refer to properties that are no longer defined.
    if (definitions != parameterTable.size() || ! eraseList ("patch:writable") || ! eraseList ("patch:readable"))
        return {};
    return result;
}

std::string withHostPortsForEveryHost (const std::string& dspTurtle)
{
    auto result = dspTurtle;
    // The framework writes both as switches the host's window leaves out.
    static const std::string switchType = "lv2:toggled", otherProperties = " , lv2:connectionOptional , pprop:notOnGUI";
    auto changeHostPort = [&result] (const std::string& designation, const std::string& type, const std::string& added)
    {
        const auto written = "\t\tlv2:portProperty " + switchType + otherProperties + " ;";
        const auto port = result.find ("\t\tlv2:designation lv2:" + designation + " ;\n");
        const auto at = port == std::string::npos ? port : result.find (written, port);
        // The property text is the same for both ports, so a match beyond the next port's opening
        // bracket belongs to another port and must not be changed.
        if (at == std::string::npos || result.find ("] , [", port) < at)
            return false;
        result.replace (at, written.size(), "\t\tlv2:portProperty " + type + otherProperties + added + " ;");
        return true;
    };
    // The free-wheeling port stays a switch and is only marked as not for automation; the enabled
    // port becomes an integer instead of a switch. The second change runs only if the first
    // succeeded.
    return changeHostPort ("freeWheeling", switchType, " , pprop:notAutomatic") && changeHostPort ("enabled", "lv2:integer", "")
               ? result
               : std::string();
}

std::string withPresetPortValues (const std::string& manifestTurtle)
{
    // The framework's presets hold only the program in their state.
    static const std::regex programState ("\tstate:state \\[ <[^>]*:Program> \"([0-9]+)\"\\^\\^xsd:int ; \\]");
    const auto presets = factoryPresets();

    std::string result;
    size_t copied = 0, found = 0;
    for (std::sregex_iterator it (manifestTurtle.begin(), manifestTurtle.end(), programState), end; it != end; ++it, ++found)
    {
        const auto program = std::stoul ((*it)[1]);
        // The program number indexes the factory presets, so one past the end has no values to
        // write.
        if (program >= presets.size())
            return {};

        std::string ports = "\tlv2:port ";
        // Ports have their own order, so tableIndexOfPort maps each to its place in the preset's
        // values, which follow the parameter table.
        for (std::uint32_t i = 0; i < numControlPorts; ++i)
            ports += std::string (i == 0 ? "" : " ,\n\t\t") + "[ lv2:symbol \"" + controlPortParameter (i).id
                   + "\" ; pset:value " + decimal (presets[program].values[tableIndexOfPort[i]]) + " ]";
        ports += " ;\n";

        // The port values go in just before the state they match. `copied` stays at the start of
        // that state, so the next round, or the last line, copies the state itself unchanged.
        const auto at = (size_t) it->position();
        result += manifestTurtle.substr (copied, at - copied) + ports;
        copied = at;
    }
    // Fewer or more states than factory presets means that the pattern missed some or matched
    // something else.
    if (found != presets.size())
        return {};
    return result + manifestTurtle.substr (copied);
}

} // namespace vantrel::lv2
