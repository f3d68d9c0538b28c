#pragma once
// The desktop window as the main run loop's waiter: the loop sleeps on the X
// server's socket until its next timer, an event or a wake-up from another
// thread, so a client at rest takes no CPU, and reads the socket once a
// wake; before each sleep a frame is shown when one is due on the display's
// refresh, and the events that came are handed on: the pointer to the
// finger, the wheel, the keys, a close to the application.

#include <cstdint>
#include <memory>

#include "platform/display/NXFinger.h"
#include "platform/display/NXKeys.h"
#include "platform/display/NXLetterbox.h"
#include "platform/display/NXPagesAhead.h"
#include "platform/display/NXServerTime.h"
#include "platform/display/NXWindowSurface.h"
#include "platform/display/NXWindowTrace.h"
#include "platform/display/NXXConnection.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/NXFrame.h"

struct SDL_Window;
union SDL_Event;

class NXWindowDisplay : public NSRunLoopWaiter {
public:
    // The window opened and shown; false, with a line on stderr, when it cannot be.
    bool open();
    ~NXWindowDisplay() override;

    bool waitFor(NSTimeInterval seconds) override;
    void wake() override;

private:
    bool fail(const char* what);
    void placeFrame();
    // Sleeps on the X server's socket at most `ms` (-1: without a time-out)
    // until it has something to read or a wake-up comes; whether it has (or
    // Xlib has events queued).
    bool sleepOnServer(int ms);
    // Off X11: the sleep in SDL's own event queue, woken by an event of ours.
    bool waitInSDL(int ms);
    bool handle(const SDL_Event& e);
    // The system took the finger: it ends, and SDL counts the left button up.
    bool loseFinger();
    // Whether anything was drawn and presented.
    bool present(UIWindow& window);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<NXWindowSurface> surface_;
    NXXConnection x_;
    int wakeFd_ = -1;  // on X11: a wake-up from another thread
    bool requestsMayWait_ = true;  // Xlib may hold requests not yet sent
    std::unique_ptr<NXFrame> frame_;
    // Until the first wait: the frame's and the surface's first touches.
    std::unique_ptr<NXPagesAhead> pagesAhead_;
    NXLetterbox letterbox_;
    std::unique_ptr<NXFramePacer> pacer_;
    uint32_t wakeEvent_ = 0;  // off X11
    NXWindowTrace trace_;
    NXFinger finger_;
    NXKeys keys_;
    NXServerTime serverTime_;
};
