#include "platform/display/NXLostFinger.h"

#include <SDL.h>

// Last: with the X11 driver it brings Xlib and its macros.
#include <SDL_syswm.h>

namespace {

// What SDL does not pass on: the keyboard taken by another program, as a
// window switcher takes it (SDL drops the focus events a grab brings).
// Pointer grabs are no sign: SDL itself grabs the pointer while a button is
// down, and the crossing events that brings are the window's own.
bool grabbedAway(const SDL_SysWMmsg* msg)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = msg->msg.x11.event;
    return x.type == FocusOut && x.xfocus.mode == NotifyGrab;
#else
    (void)msg;
    return false;
#endif
}

}  // namespace

bool NXTakesTheFinger(const SDL_Event& e)
{
    if (e.type == SDL_SYSWMEVENT) return grabbedAway(e.syswm.msg);
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        return true;
    default:
        return false;
    }
}
