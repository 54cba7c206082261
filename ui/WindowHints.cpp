// The only source that needs the X11 declarations, which the framework's
// header gives on request; their macros (None, Bool, Status) stay here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowHints.h"

#include <cmath>

namespace vantrel::ui
{

void setMinimumWindowSize ([[maybe_unused]] juce::ComponentPeer& peer, [[maybe_unused]] int width, [[maybe_unused]] int height)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return;

    XSizeHints* hints = x11->xAllocSizeHints();
    if (hints == nullptr)
        return;
    // The framework's own hints (the size and place it asked for) matter to
    // a window manager placing a top-level window, not to an embedded one.
    hints->flags = PMinSize;
    hints->min_width = (int) std::ceil (width * peer.getPlatformScaleFactor());
    hints->min_height = (int) std::ceil (height * peer.getPlatformScaleFactor());
    x11->xSetWMNormalHints (display, window, hints);
    x11->xFree (hints);
   #endif
}

} // namespace vantrel::ui
