#include "platform/display/NXDisplay.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/NXTouchScreen.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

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

const CGSize kScreen{320, 480};
// A second finger that moves further than this (points) before it lifts pinches.
constexpr CGFloat kTapSlop = 8;
// One notch of the wheel scrolls this far (points).
constexpr CGFloat kWheelStep = 40;

NXFramePacer::Nanoseconds realNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CGFloat distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What the wheel turns at a point: the nearest picker or scrolling scroll
// view the touch there would reach.
UIView* wheelTargetAt(UIWindow& window, CGPoint p)
{
    for (UIView* v = window.hitTest(p, nullptr); v; v = v->superview()) {
        if (dynamic_cast<UIPickerView*>(v)) return v;
        if (auto* sv = dynamic_cast<UIScrollView*>(v); sv && sv->scrollEnabled) return sv;
    }
    return nullptr;
}

// The second finger, as phone simulators place it: the first mirrored about
// the screen's centre.
CGPoint mirrored(CGPoint p) { return CGPointMake(kScreen.width - p.x, kScreen.height - p.y); }

// The left button as one finger on the window's touch screen: down, moves
// and up as the button goes, so that holds, drags, glides and double taps
// are the views' and recognisers' own, over the clock. Pressed with a second
// finger, a press moved pinches as it moves and a press released in place
// is a two-finger tap. Times are the events' (when the X server or SDL took
// them in), so a burst of events handled late keeps its pace.
class Finger {
public:
    void down(const std::shared_ptr<UIWindow>& window, CGPoint p, bool twoFingers, NSTimeInterval at)
    {
        if (!screen_ || screen_->window() != window.get()) screen_ = std::make_unique<NXTouchScreen>(window);
        start_ = p;
        pinching_ = false;
        twoFingers_ = twoFingers;
        pressed_ = true;
        if (!twoFingers) screen_->touchDown(p, at);
    }

    void move(CGPoint p, NSTimeInterval at)
    {
        if (!pressed_) return;
        if (!twoFingers_) {
            screen_->touchMove(p, at);
            return;
        }
        if (!pinching_ && distance(p, start_) <= kTapSlop) return;
        if (!pinching_) pinching_ = screen_->pinchDown({start_, mirrored(start_)});
        screen_->pinchMove({p, mirrored(p)});
    }

    void up(CGPoint p, NSTimeInterval at)
    {
        if (!pressed_) return;
        move(p, at);
        pressed_ = false;
        if (!twoFingers_)
            screen_->touchUp(at);
        else if (pinching_)
            screen_->pinchUp();
        else
            screen_->twoFingerTap(start_, mirrored(start_));
    }

private:
    std::unique_ptr<NXTouchScreen> screen_;
    CGPoint start_{};
    bool pressed_ = false, pinching_ = false, twoFingers_ = false;
};

UITextField* editedField()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? dynamic_cast<UITextField*>(window->firstResponder()) : nullptr;
}

// The controllers whose views are on screen, outermost first, and the views
// there that describe themselves (a description of their own).
void controllersOnScreen(UIView& v, std::string& names)
{
    if (v.hidden()) return;
    if (auto* vc = v.viewController()) names += " " + NSStringFromClass(*vc).str();
    if (const NSString own = v.description(); own != v.NSObject::description()) names += " " + own.str();
    for (const auto& sub : v.subviews()) controllersOnScreen(*sub, names);
}

class WindowDisplay : public NSRunLoopWaiter {
public:
    bool open()
    {
        const char* asked = std::getenv("NX_WINDOW_SCALE");
        const int scale = asked && std::string(asked) == "1" ? 1 : 2;
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the client's own end them (EndingSignals)
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("no display");
#if defined(SDL_VIDEO_DRIVER_X11)
        if (std::string(SDL_GetCurrentVideoDriver()) == "x11") sdlXErrorHandler = XSetErrorHandler(ignoreAWakeUpTooLate);
#endif
        // The input method's table is read (see NXWindowApplicationMain): the
        // splash's text needs the faces, and scanning the font files takes a
        // few milliseconds that making the window and the launch run beside.
        NXOpenFacesAhead();
        // Hidden until its renderer is made: a renderer may have to make the
        // window again (one for OpenGL), and the desktop should see only that one.
        window_ = SDL_CreateWindow("Parent", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(kScreen.width) * scale,
                                   static_cast<int>(kScreen.height) * scale, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!window_) return fail("no window");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return fail("no renderer");
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        frame_ = std::make_unique<NXFrame>(kScreen, pw / kScreen.width);
        placeFrame();
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame_->width(), frame_->height());
        if (!texture_) return fail("no texture");
        SDL_ShowWindow(window_);
        SDL_DisplayMode mode{};
        const int hz = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
        pacer_ = std::make_unique<NXFramePacer>(hz, realNanoseconds());
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        wakeEvent_ = SDL_RegisterEvents(1);
        // Text input stays on for the window's whole life: keys typed right
        // after the click that opens a field may be read from the display
        // before that click is handled, and must come as text then too.
        // Text reaches a field only while one edits.
        SDL_StartTextInput();
        if (const char* trace = std::getenv("NX_WINDOW_TRACE")) trace_ = trace;
        return true;
    }

    ~WindowDisplay() override
    {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    bool waitFor(NSTimeInterval seconds) override
    {
        seconds = pacer_->lookBeforeSleep(UIApplication::sharedApplication().keyWindow().get(), realNanoseconds(), seconds,
                                          [this](UIWindow& window) { return present(window); });
        SDL_Event event;
        bool handled = false;
        // Whole milliseconds, rounded up so that a timer is due on waking;
        // -1 waits without a time-out.
        const int ms = !std::isfinite(seconds) ? -1 : static_cast<int>(std::min(std::ceil(seconds * 1000), 1e9));
        const bool came = ms <= 0 && ms != -1 ? SDL_PollEvent(&event) == 1 : SDL_WaitEventTimeout(&event, ms) == 1;
        if (!came) return false;
        do handled |= handle(event);
        while (SDL_PollEvent(&event) == 1);
        return handled;
    }

    void wake() override
    {
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

private:
    bool fail(const char* what)
    {
        std::fprintf(stderr, "client: %s for the window (%s)\n", what, SDL_GetError());
        return false;
    }

    // Where the frame shows in the window's output: all of it at the size the
    // window was made; resized, the phone keeps its aspect, as large as fits,
    // centred between black bars. The pointer goes through the same
    // transform, so a click lands on what the picture shows there.
    void placeFrame()
    {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        SDL_GetWindowSize(window_, &ww, &wh);
        const double scale = std::min(static_cast<double>(pw) / frame_->width(), static_cast<double>(ph) / frame_->height());
        const int w = std::max(1, static_cast<int>(std::lround(frame_->width() * scale)));
        const int h = std::max(1, static_cast<int>(std::lround(frame_->height() * scale)));
        shown_ = SDL_Rect{(pw - w) / 2, (ph - h) / 2, w, h};
        letterboxed_ = w != pw || h != ph;
        outputPerWindowUnit_ = ww > 0 ? static_cast<double>(pw) / ww : 1;
    }
    CGPoint point(int x, int y) const
    {
        return CGPointMake((x * outputPerWindowUnit_ - shown_.x) * kScreen.width / shown_.w,
                           (y * outputPerWindowUnit_ - shown_.y) * kScreen.height / shown_.h);
    }
    // The last frame again, whole (the window was uncovered or resized).
    void showAgain()
    {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &shown_);
        SDL_RenderPresent(renderer_);
    }
    // A pointer event's time. SDL stamps an event when it reads it from the
    // display, so a click read after a busy frame would look later than it
    // was made (a double click two taps, a click a hold); the X server's own
    // time of the event, told just before it, is taken where there is one.
    NSTimeInterval seconds(uint32_t eventTimestamp) const { return (serverTime_ ? *serverTime_ : eventTimestamp) / 1000.0; }
    void noteServerTime(const SDL_SysWMmsg* msg)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
        const XEvent& x = msg->msg.x11.event;
        if (x.type == ButtonPress || x.type == ButtonRelease)
            serverTime_ = static_cast<uint32_t>(x.xbutton.time);
        else if (x.type == MotionNotify)
            serverTime_ = static_cast<uint32_t>(x.xmotion.time);
#endif
    }

    bool handle(const SDL_Event& e)
    {
        auto window = UIApplication::sharedApplication().keyWindow();
        switch (e.type) {
        case SDL_QUIT:
            NXApplicationWillTerminate();
            return true;
        case SDL_SYSWMEVENT:
            noteServerTime(e.syswm.msg);
            return false;
        // Each event is taken as it was when SDL took it in, not as things
        // are when it is handled: a burst handled late (after a busy frame)
        // keeps its order, its pace and where Alt and the pointer were.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || !window) return false;
            finger_.down(window, point(e.button.x, e.button.y), altHeld_, seconds(e.button.timestamp));
            return true;
        case SDL_MOUSEMOTION:
            if (!(e.motion.state & SDL_BUTTON_LMASK)) return false;
            finger_.move(point(e.motion.x, e.motion.y), seconds(e.motion.timestamp));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            finger_.up(point(e.button.x, e.button.y), seconds(e.button.timestamp));
            return true;
        case SDL_MOUSEWHEEL: {
            const CGPoint p = point(e.wheel.mouseX, e.wheel.mouseY);
            UIView* turned = window ? wheelTargetAt(*window, p) : nullptr;
            if (!turned) return false;
            // A notch away from the person shows what lies above: the content
            // comes down, a picker's earlier rows come into its band.
            const int way = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            if (auto* picker = dynamic_cast<UIPickerView*>(turned))
                picker->turnWheelAt(picker->convertPointFromView(p, nullptr), -way * e.wheel.y);
            else
                static_cast<UIScrollView*>(turned)->scrollBy(CGPointMake(-way * e.wheel.x * kWheelStep, way * e.wheel.y * kWheelStep));
            return true;
        }
        case SDL_TEXTINPUT:
            if (auto* field = editedField()) NXKeyboardType(*field, NSString(e.text.text));
            return true;
        case SDL_KEYUP:
            altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
            return false;
        case SDL_KEYDOWN:
            altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (auto* field = editedField()) {
                if (e.key.keysym.sym == SDLK_BACKSPACE) field->deleteBackward();
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) field->pressReturn();
            }
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) placeFrame();
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) showAgain();
            return false;
        default:
            return false;
        }
    }

    // Whether anything was drawn and presented.
    bool present(UIWindow& window)
    {
        const bool drawn = NXPresentFrame(*frame_, &window, renderer_, texture_, letterboxed_ ? &shown_ : nullptr);
        if (drawn) ++frames_;
        // A slide's end changes no pixel here, but the trace tells it.
        if (!trace_.empty() && (drawn || window.transitionRunning() != tracedTransition_)) writeTrace(window);
        return drawn;
    }

    void writeTrace(UIWindow& window)
    {
        const std::string picture = trace_ + ".png";
        NXSnapshotToPNG(&window, (picture + ".part").c_str(), frame_->width() / kScreen.width);
        std::filesystem::rename(picture + ".part", picture);
        std::string names;
        controllersOnScreen(window, names);
        if (auto alert = window.visibleAlert()) names += " " + NSStringFromClass(*alert).str();
        if (auto* field = editedField()) names += field->secureTextEntry ? " keyboard" : " keyboard editing:" + field->text().str();
        tracedTransition_ = window.transitionRunning();
        if (tracedTransition_) names += " transition";
        std::ofstream(trace_, std::ios::app) << "frame " << frames_ << names << "\n";
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<NXFrame> frame_;
    SDL_Rect shown_{};
    bool letterboxed_ = false;
    double outputPerWindowUnit_ = 1;
    std::unique_ptr<NXFramePacer> pacer_;
    uint32_t wakeEvent_ = 0;
    uint64_t frames_ = 0;
    std::string trace_;
    Finger finger_;
    bool altHeld_ = false;
    std::optional<uint32_t> serverTime_;  // milliseconds, of the last pointer event the X server told
    bool tracedTransition_ = false;
};

// SIGTERM, SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal gone)
// end the client as closing its window does, on the main thread, whatever
// is on screen or on its way. A handler may do next to nothing, so it only
// writes the signal to a pipe; a thread of ours hands it to the main run
// loop. A second signal while the first is handled ends the client at once.
// The signals are heard from the start; the thread that hands them on starts
// once the window is open (handOn), and hands on what came before too.
class EndingSignals {
public:
    EndingSignals()
    {
        if (pipe2(fds_, O_CLOEXEC) != 0) return;
        writeEnd_ = fds_[1];
        struct sigaction action{};
        action.sa_handler = heard;
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, &before_[i]);
    }

    ~EndingSignals()
    {
        if (fds_[0] < 0) return;
        for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &before_[i], nullptr);
        writeEnd_ = -1;
        close(fds_[1]);  // the listener reads the end of the pipe and stops
        if (listener_.joinable()) listener_.join();
        close(fds_[0]);
    }

    void handOn()
    {
        if (fds_[0] < 0) return;
        listener_ = std::thread([this] { listen(); });
        pthread_setname_np(listener_.native_handle(), "NXEndingSignals");
    }

private:
    static constexpr int kCount = 3;
    static constexpr int kSignals[kCount] = {SIGTERM, SIGINT, SIGHUP};

    static void heard(int signal)
    {
        const int saved = errno;
        const char byte = static_cast<char>(signal);
        if (writeEnd_ >= 0) [[maybe_unused]] auto written = write(writeEnd_, &byte, 1);
        errno = saved;
    }

    void listen() const
    {
        char byte = 0;
        for (;;) {
            const ssize_t n = read(fds_[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) return;
            if (n == 1) NSThread::performBlockOnMainThread([] { NXApplicationWillTerminate(); }, false);
        }
    }

    static inline std::atomic<int> writeEnd_{-1};
    int fds_[2] = {-1, -1};
    struct sigaction before_[kCount]{};
    std::thread listener_;
};

}  // namespace

bool NXUpdateFrameTexture(NXFrame& frame, UIWindow* window, SDL_Texture* texture)
{
    const NXFrame::Rect r = frame.draw(window);
    if (r.empty()) return false;
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    const auto* first = reinterpret_cast<const uint8_t*>(frame.pixels()) + static_cast<size_t>(r.y) * frame.stride() + r.x * 4;
    SDL_UpdateTexture(texture, &rect, first, frame.stride());
    return true;
}

bool NXPresentFrame(NXFrame& frame, UIWindow* window, SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* letterbox)
{
    if (!NXUpdateFrameTexture(frame, window, texture)) return false;
    if (letterbox) SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, letterbox);
    SDL_RenderPresent(renderer);
    return true;
}

int NXWindowApplicationMain(int argc, char** argv)
{
    EndingSignals signals;
    auto display = std::make_shared<WindowDisplay>();
    if (!display->open()) return 1;
    // Only now a second thread: in a process that has one, every character
    // stdio reads takes a lock, and opening the window reads the input
    // method's Compose table (half a megabyte) a character at a time.
    signals.handOn();
    auto loop = NSRunLoop::mainRunLoop();
    loop->setWaiter(display);
    const int status = UIApplicationMain(argc, argv, NSString(), NSString());
    loop->setWaiter(nullptr);
    return status;
}
