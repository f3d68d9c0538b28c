/*
 * Takes the Xlib display and window out of SDL and works on them directly. Off the X11 driver
 * display_ stays null, so open is false and the queries give neutral answers. descriptor,
 * eventsQueued and flushAndLook need an open connection, so open is asked first; putBackRelease
 * and resourceDots check for it themselves.
 */
#include "platform/display/NXXConnection.h"

#include <SDL.h>

// Last: with the X11 driver it brings Xlib and its macros.
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xresource.h>
#endif

#include <cstdlib>

NXXConnection::NXXConnection(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before it fills info, so it must be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        display_ = info.info.x11.display;
        window_ = info.info.x11.window;
    }
#else
    (void)window;
#endif
}

int NXXConnection::descriptor() const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    return ConnectionNumber(display_);
#else
    return -1;
#endif
}

bool NXXConnection::eventsQueued() const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    return XEventsQueued(display_, QueuedAlready) > 0;
#else
    return false;
#endif
}

bool NXXConnection::flushAndLook() const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    return XEventsQueued(display_, QueuedAfterFlush) > 0;
#else
    return false;
#endif
}

void NXXConnection::putBackRelease(unsigned button, int x, int y) const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!display_) return;
    XEvent release{};
    release.xbutton.type = ButtonRelease;
    release.xbutton.display = display_;
    release.xbutton.window = window_;
    release.xbutton.root = DefaultRootWindow(display_);
    release.xbutton.time = CurrentTime;
    release.xbutton.x = x;
    release.xbutton.y = y;
    release.xbutton.button = button;
    release.xbutton.same_screen = True;
    // Xlib queues a copy, so the event can live on the stack.
    XPutBackEvent(display_, &release);
#else
    (void)button, (void)x, (void)y;
#endif
}

std::optional<double> NXXConnection::resourceDots() const
{
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* resources = display_ ? XResourceManagerString(display_) : nullptr;
    if (!resources) return std::nullopt;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    std::optional<double> dots;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr) {
        // value.addr points into the database, so the number is read before the database is
        // destroyed. Text that is no number reads as 0 and leaves dots unset.
        const double read = std::strtod(value.addr, nullptr);
        if (read > 0) dots = read;
    }
    XrmDestroyDatabase(database);
    return dots;
#else
    return std::nullopt;
#endif
}
