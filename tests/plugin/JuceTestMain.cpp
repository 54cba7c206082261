// Test entry for everything that links the plug-in: the framework's message
// manager must exist before a processor is built, and the per-user theme
// preference never touches the real one.
//
// On Linux it goes to a fresh home folder, one for each test program (CTest
// runs every case as a program of its own). Windows keeps it in the user's
// AppData, which no variable moves: there the program runs in a Wine prefix
// of its own, and every case starts without the file, as on Linux.

#include "plugin/VantrelProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
#if JUCE_WINDOWS
    class FreshPreferences : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override { VantrelProcessor::preferenceFile().deleteFile(); }
    };
#endif
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if JUCE_WINDOWS
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshPreferences);
#else
    std::string home = "/tmp/vantrel-test-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr || setenv ("HOME", home.c_str(), 1) != 0)
        return 1;
#endif

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }

#if ! JUCE_WINDOWS
    juce::File (home).deleteRecursively();
#endif
    return result;
}
