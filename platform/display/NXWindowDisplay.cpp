#include "platform/display/NXWindowDisplay.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/display/NXAbsentSessionBus.h"
#include "platform/display/NXDesktopClipboard.h"
#include "platform/display/NXLostFinger.h"
#include "platform/display/NXPhoneScreen.h"
#include "platform/display/NXWheel.h"
#include "platform/display/NXWindowScale.h"
#include "platform/display/NXXErrors.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

NXFramePacer::Nanoseconds realNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool NXWindowDisplay::open()
{
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the client's own end them (NXEndingSignals)
    // A phone takes every touch: the click that gives the window back its
    // focus presses what it lands on (SDL drops it otherwise, even one read
    // late with the focus that came well before it).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    NXWindowSurface::withoutRenderer();
    {
        // SDL looks for the session bus while its video starts, and only then.
        const NXAbsentSessionBus bus;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("no display");
    }
    NXUseDesktopClipboard();
    NXHandleLateXErrors();
    // The input method's table is read (see NXWindowApplicationMain): the
    // splash's text needs the faces, and scanning the font files takes a
    // few milliseconds that making the window and the launch run beside.
    NXOpenFacesAhead();
    // Hidden until it has its size and its surface: the desktop sees the
    // window once it can be drawn. Resizable, so that a window manager can
    // fit it to a screen smaller than the phone's at any scale.
    const int width = static_cast<int>(kNXPhoneScreen.width), height = static_cast<int>(kNXPhoneScreen.height);
    window_ = SDL_CreateWindow("Parent", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) return fail("no window");
    x_ = NXXConnection(window_);
    const int scale = NXWindowScale(window_, x_);
    SDL_SetWindowSize(window_, width * scale, height * scale);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Smaller than half the phone's points, its buttons could no longer be hit.
    SDL_SetWindowMinimumSize(window_, width / 2, height / 2);
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    frame_ = std::make_unique<NXFrame>(kNXPhoneScreen, pw / kNXPhoneScreen.width);
    // The screen's pixels a point are the window's: pictures of screens (a
    // slide's) are taken at them and show as sharp as the views they stand for.
    UIScreen::mainScreen().setNativeScale(pw / kNXPhoneScreen.width);
    surface_ = std::make_unique<NXWindowSurface>(window_);
    if (!surface_->take()) return fail("no surface");
    // Nothing writes either before the run loop's first wait, after the
    // launch (see NXPagesAhead).
    const NXPagesAhead::Buffer frame{const_cast<uint32_t*>(frame_->pixels()),
                                     static_cast<size_t>(frame_->stride()) * static_cast<size_t>(frame_->height())};
    pagesAhead_ = std::make_unique<NXPagesAhead>(std::vector<NXPagesAhead::Buffer>{frame, surface_->buffer()});
    placeFrame();
    SDL_ShowWindow(window_);
    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    pacer_ = std::make_unique<NXFramePacer>(hz, realNanoseconds());
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (x_.open()) {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return fail("no wake-up descriptor");
    } else {
        wakeEvent_ = SDL_RegisterEvents(1);
    }
    // Text input stays on for the window's whole life: keys typed right
    // after the click that opens a field may be read from the display
    // before that click is handled, and must come as text then too.
    // Text reaches a field only while one edits.
    SDL_StartTextInput();
    return true;
}

NXWindowDisplay::~NXWindowDisplay()
{
    pagesAhead_.reset();
    if (wakeFd_ >= 0) close(wakeFd_);
    surface_.reset();
    if (window_) SDL_DestroyWindow(window_);
    NXLeaveDesktopClipboard();
    SDL_Quit();
}

bool NXWindowDisplay::waitFor(NSTimeInterval seconds)
{
    pagesAhead_.reset();
    seconds = pacer_->lookBeforeSleep(UIApplication::sharedApplication().keyWindow().get(), realNanoseconds(), seconds,
                                      [this](UIWindow& window) { return present(window); });
    // Whole milliseconds, rounded up so that a timer is due on waking;
    // -1 waits without a time-out.
    const int ms = !std::isfinite(seconds) ? -1 : static_cast<int>(std::min(std::ceil(seconds * 1000), 1e9));
    if (!x_.open()) return waitInSDL(ms);
    // Events already read wait in SDL's queue or in Xlib's, where a sleep on
    // the socket would not see them. The socket is read once a wake, and
    // only when the server sent something.
    const bool waiting = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    if (x_.eventsQueued() || sleepOnServer(waiting ? 0 : ms)) SDL_PumpEvents();
    SDL_Event event;
    bool handled = false;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        handled |= handle(event);
        requestsMayWait_ = true;
    }
    return handled;
}

bool NXWindowDisplay::sleepOnServer(int ms)
{
    // Only after what may have left a request unsent or read events on the
    // way (an event handled, a frame shown and its reply awaited): the flush
    // reads the socket too, and events read then would wait unseen.
    if (requestsMayWait_) {
        requestsMayWait_ = false;
        if (x_.flushAndLook()) return true;
    }
    pollfd fds[2] = {{x_.descriptor(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // A signal ends the sleep as a wake-up does.
    const int ready = poll(fds, 2, ms);
    if (fds[1].revents & POLLIN) {
        uint64_t wakes = 0;
        [[maybe_unused]] auto taken = read(wakeFd_, &wakes, sizeof wakes);
    }
    return ready > 0 && fds[0].revents != 0;
}

bool NXWindowDisplay::waitInSDL(int ms)
{
    SDL_Event event;
    bool handled = false;
    const bool came = ms == 0 ? SDL_PollEvent(&event) == 1 : SDL_WaitEventTimeout(&event, ms) == 1;
    if (!came) return false;
    do handled |= handle(event);
    while (SDL_PollEvent(&event) == 1);
    return handled;
}

void NXWindowDisplay::wake()
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
        return;
    }
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

bool NXWindowDisplay::fail(const char* what)
{
    std::fprintf(stderr, "client: %s for the window (%s)\n", what, SDL_GetError());
    return false;
}

void NXWindowDisplay::placeFrame()
{
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    letterbox_.place(pw, ph, ww, frame_->width(), frame_->height());
}

bool NXWindowDisplay::handle(const SDL_Event& e)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    switch (e.type) {
    case SDL_QUIT:
        NXApplicationWillTerminate();
        return true;
    case SDL_SYSWMEVENT:
        serverTime_.note(e.syswm.msg);
        return NXTakesTheFinger(e) && loseFinger();
    // Each event is taken as it was when SDL took it in, not as things
    // are when it is handled: a burst handled late (after a busy frame)
    // keeps its order, its pace and where Alt and the pointer were.
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || !window) return false;
        finger_.down(window, letterbox_.point(e.button.x, e.button.y), keys_.altHeld(), serverTime_.seconds(e.button.timestamp));
        return true;
    case SDL_MOUSEMOTION:
        if (!(e.motion.state & SDL_BUTTON_LMASK)) return false;
        finger_.move(letterbox_.point(e.motion.x, e.motion.y), serverTime_.seconds(e.motion.timestamp));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        finger_.up(letterbox_.point(e.button.x, e.button.y), serverTime_.seconds(e.button.timestamp));
        return true;
    case SDL_MOUSEWHEEL:
        return window && NXTurnWheel(*window, letterbox_.point(e.wheel.mouseX, e.wheel.mouseY), e.wheel);
    case SDL_TEXTINPUT:
    case SDL_KEYUP:
    case SDL_KEYDOWN:
        return keys_.handle(e);
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            surface_->take();
            placeFrame();
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            surface_->showAgain(*frame_, letterbox_);
        return NXTakesTheFinger(e) && loseFinger();
    default:
        return false;
    }
}

bool NXWindowDisplay::loseFinger()
{
    // SDL counts a button down from its press to its release, and drops a
    // press of a button it counts down. A window hidden under the press (or
    // left for another) may never hear the release: the server sends it
    // elsewhere, and the next click on the window would do nothing. SDL
    // reads the release here instead; a real one coming later changes
    // nothing, and the finger, cancelled, takes neither.
    int x = 0, y = 0;
    if (SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK) x_.putBackRelease(SDL_BUTTON_LEFT, x, y);
    return finger_.cancel();
}

bool NXWindowDisplay::present(UIWindow& window)
{
    const bool drawn = surface_->present(*frame_, window, letterbox_);
    requestsMayWait_ |= drawn;
    trace_.looked(window, drawn, frame_->width() / kNXPhoneScreen.width);
    return drawn;
}
