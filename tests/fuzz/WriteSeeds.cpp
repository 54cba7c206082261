// Writes the hostile states into a folder, as the fuzz target's first corpus.

#include "tests/common/HostileStates.h"

// Returns 2 for wrong usage and 1 when the folder or a seed cannot be written.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
        return 1;

    int index = 0;
    // Seeds are numbered in list order from seed-000, so a second run overwrites the files of the
    // first.
    for (const auto& state : vantrel::test::hostileStates())
        if (! folder.getChildFile ("seed-" + juce::String (index++).paddedLeft ('0', 3)).replaceWithData (state.bytes.getData(), state.bytes.getSize()))
            return 1;
    return 0;
}
