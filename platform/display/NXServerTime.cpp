#include "platform/display/NXServerTime.h"

#include <SDL.h>

// Last: with the X11 driver it brings Xlib and its macros.
#include <SDL_syswm.h>

void NXServerTime::note(const SDL_SysWMmsg* msg)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    if (x.type == ButtonPress || x.type == ButtonRelease)
        serverTime_ = static_cast<uint32_t>(x.xbutton.time);
    else if (x.type == MotionNotify)
        serverTime_ = static_cast<uint32_t>(x.xmotion.time);
#else
    (void)msg;
#endif
}
