// vantrel-render: the plug-in's own processor over audio files, driven in
// host blocks exactly as a host drives it.

#include "Batch.h"
#include "Messages.h"
#include "Console.h"
#include "SignalStop.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace vantrel::render;

namespace
{
    constexpr const char* version = JucePlugin_VersionString;

    int run (const RenderOptions& options, Console& console)
    {
        if (options.help)
            console.summary (usage());
        else if (options.listPresets)
            console.summary (presetList (true));
        else if (options.version)
            console.summary (std::string ("vantrel-render ") + version + "\n");
        else
            return runBatch (options, console);
        return 0;
    }
}

int main (int argc, char** argv)
{
    // First, before any thread starts, so that every thread inherits it.
    const SignalStop signalStop;
    Console console;

    const auto parsed = parseOptions (std::vector<std::string> (argv + 1, argv + argc));
    if (! parsed.options)
    {
        console.message (parsed.error);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        return run (*parsed.options, console);
    }
    catch (const Failure& failure)
    {
        console.message (failure.message);
    }
    catch (const std::exception& unexpected)
    {
        console.message (std::string ("unexpected error: ") + unexpected.what());
    }
    return 1;
}
