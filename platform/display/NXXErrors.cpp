#include "platform/display/NXXErrors.h"

#include <SDL.h>

#include <string>

// Last: with the X11 driver it brings Xlib and its macros.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xproto.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
XErrorHandler sdlXErrorHandler = nullptr;

// SDL wakes its waiting event loop by sending the window an event over a
// connection of its own. A wake-up asked from a worker thread as the client
// closes can reach the server after the window went, which refuses it with
// BadWindow, and Xlib's default handler would end the client with status 1
// on its way out. Such a wake-up has nothing left to wake.
int ignoreAWakeUpTooLate(::Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return sdlXErrorHandler ? sdlXErrorHandler(display, error) : 0;
}
#endif

}  // namespace

void NXHandleLateXErrors()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11") sdlXErrorHandler = XSetErrorHandler(ignoreAWakeUpTooLate);
#endif
}
