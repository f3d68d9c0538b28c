#pragma once
// The desktop window as the main run loop's waiter: the loop sleeps in the
// window's event queue until its next timer or an event, so a client at rest
// takes no CPU; before each sleep a frame is shown when one is due on the
// display's refresh, and the events that came are handed on: the pointer to
// the finger, the wheel, the keys, a close to the application.

#include <cstdint>
#include <memory>

#include "platform/display/NXFinger.h"
#include "platform/display/NXKeys.h"
#include "platform/display/NXLetterbox.h"
#include "platform/display/NXServerTime.h"
#include "platform/display/NXWindowSurface.h"
#include "platform/display/NXWindowTrace.h"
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
    bool handle(const SDL_Event& e);
    // Whether anything was drawn and presented.
    bool present(UIWindow& window);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<NXWindowSurface> surface_;
    std::unique_ptr<NXFrame> frame_;
    NXLetterbox letterbox_;
    std::unique_ptr<NXFramePacer> pacer_;
    uint32_t wakeEvent_ = 0;
    NXWindowTrace trace_;
    NXFinger finger_;
    NXKeys keys_;
    NXServerTime serverTime_;
};
