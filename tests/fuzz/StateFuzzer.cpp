// libFuzzer target: any bytes handed to setStateInformation must leave every
// parameter finite and inside its range and a clamped curve, and whatever
// was restored must save and reopen exactly. A violation aborts, so the
// fuzzer keeps the input that caused it.

#include "tests/common/HostileStates.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    struct Processors
    {
        juce::ScopedJuceInitialiser_GUI framework;
        VantrelProcessor restored;
    };

    // Never destroyed: the framework's own statics go first at exit.
    Processors* processors = nullptr;

    void failIfBroken (const juce::String& what)
    {
        if (what.isEmpty())
            return;
        std::fprintf (stderr, "state fuzzer: %s\n", what.toRawUTF8());
        std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The theme preference goes to a throw-away home, never the real one.
    static std::string home = "/tmp/vantrel-fuzz-home-XXXXXX";
    if (mkdtemp (home.data()) == nullptr || setenv ("HOME", home.c_str(), 1) != 0)
        std::abort();
    processors = new Processors();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processors->restored;
    p.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));
    failIfBroken (vantrel::test::brokenInvariant (p));
    failIfBroken (vantrel::test::brokenRoundTrip (p));
    return 0;
}
