#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantrel::ui
{

/** Tells the window system the smallest size a window may be given. A host that embeds the window (an LV2
    host through its UI library) reads it: without it, the size the window
    last asked for becomes its minimum, and a window once enlarged could
    not be made smaller again. The framework writes its own hints on every
    move or resize, so this is set again after each. Only for windows other
    programs embed: it replaces the framework's hints. Does nothing where
    there is no X window system. */
void setMinimumWindowSize (juce::ComponentPeer& peer, int width, int height);

} // namespace vantrel::ui
