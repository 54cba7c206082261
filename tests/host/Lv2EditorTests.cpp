// The LV2's own editor, opened as LV2 hosts with instance access open it, in
// a program of its own without the plug-in framework: the bundle brings its
// own copy of the framework, and one copy per process is what hosts have.

#include "tests/host/Lv2Host.h"

#include <gtest/gtest.h>

using vantrel::test::Lv2Host;

TEST (Lv2Editor, WritesParameterChangesToTheirPorts)
{
    if (! Lv2Host::Editor::prepareDisplay())
        GTEST_SKIP() << "no display";

    // Amount changes as a property, as automation through properties or a
    // state changes it: its port does not know.
    Lv2Host host (VANTREL_LV2_BUNDLE, VANTREL_LV2_URI, 48000, 512);
    ASSERT_TRUE (host.loaded());
    host.setParameter ("amount", 64.0f);
    std::vector<std::vector<float>> block (2, std::vector<float> (512));
    host.process (block, [] { return 512; });

    Lv2Host::Editor editor (host);
    ASSERT_TRUE (editor.opened());
    editor.idleFor (500);
    EXPECT_EQ (editor.written ("amount"), 64.0f);
    EXPECT_FALSE (editor.written ("shape").has_value()) << "a port that holds its parameter's value is not written";
}
