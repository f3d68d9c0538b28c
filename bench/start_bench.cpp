// From a program's start to what its window shows, as the X server holds it,
// the client (in a home folder of its own) against a bare SDL window of the
// same size that presents one white frame (bare-window). Both are launched as
// processes the same way, on an X server the benchmark starts (Xvfb, its root
// black so that a window shows black until its program draws), with SDL's
// software renderer as the window tests use it; a round launches each once,
// the side that goes first alternating. A start is timed from the fork; the
// window is read back from the server every millisecond.
//
// BM_StartToFirstPicture: to the first time the window's middle row or
// column holds a pixel that is not black (the client's splash). Reported:
// the median start of each side and the median of the rounds' ratios
// (client / bare window); goal 1.5x or less.
//
// BM_StartToFirstUsableScreen: to the moment the screen after the splash
// takes a click: the login (of a home where the help was seen once) shows
// its account field, a click there (xdotool, as a person's) and the field
// shows its caret. The splash stays 3 s by design from its first picture;
// what counts is the time past it (past_splash_ms), goal 1 s or less,
// reported beside the bare window's start of the same rounds (and their
// ratio).
//
// BM_TapToFirstChangedPixels: the client logged in against the service
// double (started in the benchmark's process), on its device chooser; a
// click on the study PC's row, from the press to the first change of the
// window's middle row or column (read back every 0.1 ms), then, once the PC's
// tab set has come to rest, its Device button back to the chooser. Beside
// the client's window, the bare window answers a click with a whole frame of
// another shade: its click to changed pixels is the reference, the two
// interleaved round by round. Reported: the median and the 95th percentile
// of each; goals 16.7 ms (a frame at 60 Hz) at the median, 33 ms at the
// 95th percentile.
//
// BM_DragFramesASecond: the client logged in likewise, with forty phones
// more on its chooser's list; a finger held on the list and moved along it
// (XTest), and the frames the X server shows meanwhile counted by the
// window's middle column changing. Reported: the median and the least of
// ten drags' frames a second; goal 58 or more (the display's 60 Hz is the
// most a window can show).
//
// Without Xvfb the benchmarks are skipped with a message.

// Before Xlib, whose macros (None, Bool) would rename what they declare.
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/DeviceList.h"
#include "tools/service-double/ServiceDouble.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/Interleaved.h"

namespace {

using Clock = std::chrono::steady_clock;

// The client's window: 320 x 480 points at scale 2.
constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kStartBoundSeconds = 60;
// The splash shows this long from its first picture, by design.
constexpr double kSplashSeconds = 3.0;

// In a child just forked: what the program tells (Xvfb on the display
// number it takes, SDL and the client on their start) stays out of the
// figures.
void quiet()
{
    const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (none >= 0) dup2(none, STDERR_FILENO);
}

// Xvfb on a free display number (it reports the number it took).
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            quiet();
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-br", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
        if (!display_.empty()) connection_ = XOpenDisplay(display_.c_str());
    }
    ~XServer()
    {
        if (connection_) XCloseDisplay(connection_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return display_; }
    bool up() const { return connection_ != nullptr; }

    // The shown top-level window of the client's size (other than the one
    // excepted), if there is one.
    std::optional<Window> shownWindow(Window except = None) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count)) return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(connection_, children[i], &a) && a.map_state == IsViewable && a.width == kWidth &&
                a.height == kHeight && children[i] != except)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // Whether the window's middle row or column holds a pixel that is not black.
    bool drawnOn(Window window) const
    {
        auto lit = [](std::uint32_t pixel) { return pixel != 0; };
        return std::ranges::any_of(pixels(window, kWidth / 2, 0, 1, kHeight), lit) ||
               std::ranges::any_of(pixels(window, 0, kHeight / 2, kWidth, 1), lit);
    }
    // The window's pixels in a rectangle, row by row, as 0xRRGGBB; empty when
    // it cannot be read.
    std::vector<std::uint32_t> pixels(Window window, int x, int y, int width, int height) const
    {
        XImage* image = XGetImage(connection_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                                  ZPixmap);
        if (!image) return {};
        std::vector<std::uint32_t> read;
        read.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                read.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
        XDestroyImage(image);
        return read;
    }
    // A click of the first button at a point of the window, in pixels, as
    // the X server's own input (XTest), as a person's would come.
    bool click(Window window, int x, int y) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        if (!XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), x, y, &rootX, &rootY, &child)) return false;
        const bool sent = XTestFakeMotionEvent(connection_, DefaultScreen(connection_), rootX, rootY, CurrentTime) &&
                          XTestFakeButtonEvent(connection_, 1, True, CurrentTime) &&
                          XTestFakeButtonEvent(connection_, 1, False, CurrentTime);
        XSync(connection_, False);
        return sent;
    }
    // The first button pressed, the pointer moved, the button let go: a
    // finger's drag in steps, as the X server's own input (XTest).
    bool press(Window window, int x, int y) const { return moveTo(window, x, y) && button(True); }
    bool moveTo(Window window, int x, int y) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        if (!XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), x, y, &rootX, &rootY, &child)) return false;
        const bool sent = XTestFakeMotionEvent(connection_, DefaultScreen(connection_), rootX, rootY, CurrentTime);
        XFlush(connection_);
        return sent;
    }
    bool release() const { return button(False); }
    // The text typed into the window (letters and digits), then Return if
    // asked, as presses of the server's own keyboard (XTest), a key every
    // 30 ms as a quick typist's.
    bool type(Window window, const std::string& text, bool thenReturn) const
    {
        XSetInputFocus(connection_, window, RevertToParent, CurrentTime);
        std::vector<KeySym> keys;
        for (const char c : text) keys.push_back(XStringToKeysym(std::string(1, c).c_str()));
        if (thenReturn) keys.push_back(XK_Return);
        for (const KeySym key : keys) {
            const KeyCode code = XKeysymToKeycode(connection_, key);
            if (code == 0 || !XTestFakeKeyEvent(connection_, code, True, CurrentTime) ||
                !XTestFakeKeyEvent(connection_, code, False, CurrentTime))
                return false;
            XSync(connection_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return true;
    }
    // Moves the window's top left corner to a point of the screen, as a
    // person dragging it there would.
    void place(Window window, int x, int y) const
    {
        XMoveWindow(connection_, window, x, y);
        XSync(connection_, False);
    }
    // The window's pixels in a rectangle as the server gives them, for
    // telling whether they changed.
    std::string image(Window window, int x, int y, int width, int height) const
    {
        XImage* image = XGetImage(connection_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                                  ZPixmap);
        if (!image) return {};
        std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height));
        XDestroyImage(image);
        return bytes;
    }

private:
    bool button(Bool down) const
    {
        const bool sent = XTestFakeButtonEvent(connection_, 1, down, CurrentTime);
        XSync(connection_, False);
        return sent;
    }

    pid_t pid_ = -1;
    std::string display_;
    Display* connection_ = nullptr;
};

// A window that goes while it is read back is no failure: the next reading
// looks again.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// A program launched on the server, beside another program's window if
// one is named; ended (as a window manager closing it would, then for good)
// when it goes, which waits until every window of the client's size but that
// one has gone.
class Launched {
public:
    Launched(const XServer& x, const char* program, const std::map<std::string, std::string>& environment, Window beside = None)
        : x_(x), beside_(beside), start_(Clock::now())
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            quiet();
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Launched()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
            if (waited == 10000) kill(pid_, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (x_.shownWindow(beside_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    // Seconds from the start until the program's shown window meets the
    // condition (read back every millisecond), within the bound counted
    // from the start; nullopt past it.
    std::optional<double> until(const std::function<bool(Window)>& met) const
    {
        while (Clock::now() - start_ < std::chrono::duration<double>(kStartBoundSeconds)) {
            if (const std::optional<Window> window = x_.shownWindow(); window && met(*window))
                return std::chrono::duration<double>(Clock::now() - start_).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    std::optional<double> untilFirstPicture() const
    {
        return until([this](Window w) { return x_.drawnOn(w); });
    }

private:
    const XServer& x_;
    Window beside_;
    Clock::time_point start_;
    pid_t pid_ = -1;
};

// The login's account field (points 100, 78, 200 x 31 under the 20-point
// status bar), in the window's pixels: the row through its middle, the
// field's inside (clear of its rounded corners) white, the screen's blue
// left of it, and the caret a click there shows.
constexpr int kFieldRow = (20 + 78 + 15) * 2;
constexpr int kFieldLeft = 110 * 2, kFieldRight = 290 * 2;
constexpr int kLoginBlueAt = 10 * 2;
constexpr std::uint32_t kLoginBlue = 0x214d80;  // 0.13, 0.30, 0.50
constexpr std::uint32_t kCaretBlue = 0x426bf2;  // 0.26, 0.42, 0.95
// "Show me" of the help offer.
constexpr int kShowMeX = 92 * 2, kShowMeY = 285 * 2;
// A click is given again when what it brings has not shown this long after
// it: the window takes none while a screen slides in, and one given just
// before the slide's end is dropped. A click taken while the program is busy
// is answered late, and a second one on the same field changes nothing.
constexpr auto kClickAgainAfter = std::chrono::milliseconds(20);

bool near(std::uint32_t pixel, std::uint32_t colour)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 3) return false;
    return true;
}

bool loginShown(const XServer& x, Window w)
{
    const std::vector<std::uint32_t> row = x.pixels(w, 0, kFieldRow, kWidth, 1);
    return !row.empty() && near(row[kLoginBlueAt], kLoginBlue) &&
           std::all_of(row.begin() + kFieldLeft, row.begin() + kFieldRight, [](std::uint32_t p) { return p == 0xFFFFFF; });
}

bool caretShown(const XServer& x, Window w)
{
    const std::vector<std::uint32_t> row = x.pixels(w, kFieldLeft - 20, kFieldRow, kFieldRight - kFieldLeft, 1);
    return std::ranges::any_of(row, [](std::uint32_t p) { return near(p, kCaretBlue); });
}

// Clicks at the point until the window meets the condition; seconds from the
// start.
std::optional<double> clickUntil(const XServer& x, const Launched& program, int px, int py, const std::function<bool(Window)>& met)
{
    for (;;) {
        const std::optional<Window> window = x.shownWindow();
        if (!window || !x.click(*window, px, py)) return std::nullopt;
        const Clock::time_point clicked = Clock::now();
        const std::optional<double> done = program.until([&](Window w) { return met(w) || Clock::now() - clicked > kClickAgainAfter; });
        if (!done) return std::nullopt;
        if (const std::optional<Window> now = x.shownWindow(); now && met(*now)) return done;
    }
}

// The first picture's time and the time the login took a click, from the
// start.
struct UsableStart {
    double firstPicture;
    double usable;
};

std::optional<UsableStart> startToLoginTakingAClick(const XServer& x, const Launched& client)
{
    const std::optional<double> first = client.untilFirstPicture();
    if (!first || !client.until([&](Window w) { return loginShown(x, w); })) return std::nullopt;
    const std::optional<double> usable =
        clickUntil(x, client, (kFieldLeft + kFieldRight) / 2, kFieldRow, [&](Window w) { return caretShown(x, w); });
    if (!usable) return std::nullopt;
    return UsableStart{*first, *usable};
}

// A home folder of the benchmark's own, and the environment both programs
// start in.
class Home {
public:
    explicit Home(const XServer& x, const char* name)
        : path_(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_);
        environment_ = {{"DISPLAY", x.name()},
                        {"NX_APP_HOME", path_.string()},
                        {"NX_WINDOW_SCALE", "2"},
                        {"SDL_RENDER_DRIVER", "software"},
                        {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
    }
    ~Home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const std::map<std::string, std::string>& environment() const { return environment_; }

private:
    std::filesystem::path path_;
    std::map<std::string, std::string> environment_;
};

// Untimed, a first start in the home: the help offered over the login is
// taken (its "Show me"), so that later starts show the login alone, as they
// do once a parent has seen the help.
bool helpSeen(const XServer& x, const Home& home)
{
    const Launched client(x, NX_CLIENT_PROGRAM, home.environment());
    return client.until([&](Window w) { return loginShown(x, w); }) &&
           clickUntil(x, client, kShowMeX, kShowMeY, [&](Window w) { return !loginShown(x, w); });
}

// Whether the benchmark's X server came up (else the benchmark is skipped
// with the reason); from then on a window that goes while it is read back is
// no failure.
bool serverUp(benchmark::State& state, const XServer& x)
{
    if (!x.up()) {
        state.SkipWithError("Xvfb did not start (is it installed? scripts/setup installs it)");
        return false;
    }
    XSetErrorHandler(ignoreXError);
    return true;
}

// Rounds of both sides, the side going first alternating; false when a side
// failed (the benchmark is then skipped with the reason).
template <typename Ours, typename Reference>
bool interleave(benchmark::State& state, Ours ours, Reference reference)
{
    bool oursFirst = true;
    for (auto _ : state) {
        const bool done = oursFirst ? ours() && reference() : reference() && ours();
        oursFirst = !oursFirst;
        if (!done) {
            state.SkipWithError("a program did not show what was awaited");
            return false;
        }
    }
    return true;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    XServer x;
    if (!serverUp(state, x)) return;
    const Home home(x, "bench-start");
    auto firstPicture = [&](const char* program) { return Launched(x, program, home.environment()).untilFirstPicture(); };
    // Once each untimed: the first start fills the home folder and the
    // system's caches.
    if (!firstPicture(NX_CLIENT_PROGRAM) || !firstPicture(NX_BARE_WINDOW_PROGRAM)) {
        state.SkipWithError("a program showed no picture");
        return;
    }
    std::vector<double> ours, reference, ratios;
    auto client = [&] {
        const std::optional<double> s = firstPicture(NX_CLIENT_PROGRAM);
        if (s) ours.push_back(*s);
        return s.has_value();
    };
    auto bare = [&] {
        const std::optional<double> s = firstPicture(NX_BARE_WINDOW_PROGRAM);
        if (s) reference.push_back(*s);
        return s.has_value();
    };
    if (!interleave(state, client, bare)) return;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / reference[i]);
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["client_ms"] = bench::Median(ours) * 1e3;
    state.counters["bare_window_ms"] = bench::Median(reference) * 1e3;
}
BENCHMARK(BM_StartToFirstPicture)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToFirstUsableScreen(benchmark::State& state)
{
    XServer x;
    if (!serverUp(state, x)) return;
    const Home home(x, "bench-usable");
    if (!helpSeen(x, home)) {
        state.SkipWithError("the client showed no login taking a click");
        return;
    }
    std::vector<double> pastSplash, usable, reference, ratios;
    auto client = [&] {
        const Launched launched(x, NX_CLIENT_PROGRAM, home.environment());
        const std::optional<UsableStart> s = startToLoginTakingAClick(x, launched);
        if (!s) return false;
        usable.push_back(s->usable);
        pastSplash.push_back(s->usable - s->firstPicture - kSplashSeconds);
        return true;
    };
    auto bare = [&] {
        const std::optional<double> s = Launched(x, NX_BARE_WINDOW_PROGRAM, home.environment()).untilFirstPicture();
        if (s) reference.push_back(*s);
        return s.has_value();
    };
    if (!interleave(state, client, bare)) return;
    for (size_t i = 0; i < usable.size(); ++i) ratios.push_back(pastSplash[i] / reference[i]);
    state.counters["past_splash_ms"] = bench::Median(pastSplash) * 1e3;
    state.counters["usable_ms"] = bench::Median(usable) * 1e3;
    state.counters["bare_window_ms"] = bench::Median(reference) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
}
BENCHMARK(BM_StartToFirstUsableScreen)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Points past the login, in the window's pixels: the password field, the
// Log in button, the device chooser's first device (the study PC) and the
// PC's tab set's Device button, which goes back to the chooser.
constexpr int kPasswordX = 200 * 2, kPasswordY = 155 * 2;
constexpr int kLogInX = 87 * 2, kLogInY = 240 * 2;
constexpr int kStudyPCX = 160 * 2, kStudyPCY = 200 * 2;
constexpr int kDeviceX = 30 * 2, kDeviceY = 42 * 2;
// The status bar, whose clock turns with the minute, is left out of what is
// compared.
constexpr int kStatusBarHeight = 20 * 2;
constexpr double kScreenBoundSeconds = 30;

std::string belowStatusBar(const XServer& x, Window w) { return x.image(w, 0, kStatusBarHeight, kWidth, kHeight - kStatusBarHeight); }

// The window's picture once it has held still for a quarter of a second
// (read every 25 ms), within the bound; nullopt past it.
std::optional<std::string> settled(const XServer& x, Window w)
{
    const Clock::time_point start = Clock::now();
    std::string last = belowStatusBar(x, w);
    Clock::time_point still = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(kScreenBoundSeconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::string now = belowStatusBar(x, w);
        if (now != last) {
            last = std::move(now);
            still = Clock::now();
        } else if (Clock::now() - still >= std::chrono::milliseconds(250)) {
            return last;
        }
    }
    return std::nullopt;
}

// The device chooser lists the study PC: its name in its row shows in the
// green of a device online.
bool chooserListed(const XServer& x, Window w)
{
    return std::ranges::any_of(x.pixels(w, 110, 362, 250, 28), [](std::uint32_t p) {
        return ((p >> 8) & 0xFF) > 200 && (p >> 16) < 80 && (p & 0xFF) < 80;
    });
}

// The window's middle column, below the status bar.
std::string middleColumn(const XServer& x, Window w) { return x.image(w, kWidth / 2, kStatusBarHeight, 1, kHeight - kStatusBarHeight); }

// The window's middle column and middle row.
std::string middleLines(const XServer& x, Window w) { return middleColumn(x, w) + x.image(w, 0, kHeight / 2, kWidth, 1); }

// Seconds from a click's press until the window's middle row or column
// changes (read back every 0.1 ms), within a second; nullopt past it.
std::optional<double> clickToChangedPixels(const XServer& x, Window w, int px, int py)
{
    const std::string before = middleLines(x, w);
    const Clock::time_point pressed = Clock::now();
    if (!x.click(w, px, py)) return std::nullopt;
    while (Clock::now() - pressed < std::chrono::seconds(1)) {
        if (middleLines(x, w) != before) return std::chrono::duration<double>(Clock::now() - pressed).count();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return std::nullopt;
}

// The demo account logged in from the login as a person types it; the
// device chooser's picture once it lists the devices and rests, nullopt when
// it did not come.
std::optional<std::string> logIn(const XServer& x, const Launched& client, Window w)
{
    const bool typed = clickUntil(x, client, (kFieldLeft + kFieldRight) / 2, kFieldRow, [&](Window c) { return caretShown(x, c); }) &&
                       x.type(w, "13800138000", false) && settled(x, w) && x.click(w, kPasswordX, kPasswordY) &&
                       settled(x, w) && x.type(w, "demo2012", true) && settled(x, w) && x.click(w, kLogInX, kLogInY);
    if (!typed || !client.until([&](Window c) { return chooserListed(x, c); })) return std::nullopt;
    return settled(x, w);
}

// A home's environment with the service double's address.
std::map<std::string, std::string> servedEnvironment(const Home& home, const servicedouble::ServiceDouble& service)
{
    std::map<std::string, std::string> environment = home.environment();
    environment["NX_SERVICE_HOST"] = "127.0.0.1";
    environment["NX_SERVICE_PORT"] = std::to_string(service.port());
    return environment;
}

// The client's window once logged in from its login to its device chooser,
// and the chooser's picture; nullopt, the benchmark told why, when it did
// not come.
std::optional<std::pair<Window, std::string>> loggedIn(benchmark::State& state, const XServer& x, const Launched& client)
{
    const std::optional<Window> w = client.until([&](Window c) { return loginShown(x, c); }) ? x.shownWindow() : std::nullopt;
    const std::optional<std::string> chooser = w ? logIn(x, client, *w) : std::nullopt;
    if (!chooser) {
        state.SkipWithError("the client did not log in to its device chooser");
        return std::nullopt;
    }
    return std::pair{*w, *chooser};
}

double percentile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

void BM_TapToFirstChangedPixels(benchmark::State& state)
{
    XServer x;
    if (!serverUp(state, x)) return;
    servicedouble::ServiceDouble service;
    servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
    const Home home(x, "bench-tap");
    const std::map<std::string, std::string> environment = servedEnvironment(home, service);
    if (!helpSeen(x, home)) {
        state.SkipWithError("the client showed no login taking a click");
        return;
    }
    Launched client(x, NX_CLIENT_PROGRAM, environment);
    const auto loggedInTo = loggedIn(state, x, client);
    if (!loggedInTo) return;
    const Window clientWindow = loggedInTo->first;
    const std::string& chooser = loggedInTo->second;
    Launched bare(x, NX_BARE_WINDOW_PROGRAM, environment, clientWindow);
    const std::optional<double> bareShown = bare.until([&](Window) {
        const std::optional<Window> w = x.shownWindow(clientWindow);
        return w && x.drawnOn(*w);
    });
    if (!bareShown) {
        state.SkipWithError("the bare window showed no picture");
        return;
    }
    const Window bareWindow = *x.shownWindow(clientWindow);
    // Side by side on the 1280-pixel screen, so that neither covers the other.
    x.place(bareWindow, 0, 0);
    x.place(clientWindow, kWidth, 0);
    if (settled(x, clientWindow) != chooser) {
        state.SkipWithError("the device chooser did not show again once placed");
        return;
    }
    std::vector<double> ours, reference;
    auto tap = [&] {
        const std::optional<double> answered = clickToChangedPixels(x, clientWindow, kStudyPCX, kStudyPCY);
        if (!answered || !settled(x, clientWindow) || chooserListed(x, clientWindow) ||
            !x.click(clientWindow, kDeviceX, kDeviceY) || settled(x, clientWindow) != chooser)
            return false;
        ours.push_back(*answered);
        return true;
    };
    auto click = [&] {
        const std::optional<double> answered = clickToChangedPixels(x, bareWindow, kWidth / 2, kHeight / 2);
        if (!answered || !settled(x, bareWindow)) return false;
        reference.push_back(*answered);
        return true;
    };
    if (!interleave(state, tap, click)) return;
    state.counters["client_p50_ms"] = percentile(ours, 0.5) * 1e3;
    state.counters["client_p95_ms"] = percentile(ours, 0.95) * 1e3;
    state.counters["bare_window_p50_ms"] = percentile(reference, 0.5) * 1e3;
    state.counters["bare_window_p95_ms"] = percentile(reference, 0.95) * 1e3;
}
BENCHMARK(BM_TapToFirstChangedPixels)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// A finger held on the device chooser's list (forty phones listed after the
// demo account's devices) and moved along it a point every 4 ms, 150 points
// up in one round and down again in the next; the frames the X server shows
// are told by the window's middle column changing (read back every 0.5 ms),
// and counted from the first change to the last: once the finger has moved
// past what a touch may move before it drags.
constexpr int kDragX = 160 * 2, kDragTop = 220 * 2;
constexpr int kDragSteps = 150;  // a point each
constexpr auto kDragStepTime = std::chrono::milliseconds(4);

// Frames a second the X server showed during one drag, up or down; nullopt
// when the drag could not be made or showed fewer than two frames.
std::optional<double> framesWhileDragged(const XServer& x, Window w, bool up)
{
    const int from = up ? kDragTop + 2 * kDragSteps : kDragTop;
    const int direction = up ? -2 : 2;
    if (!x.press(w, kDragX, from)) return std::nullopt;
    std::string last = middleColumn(x, w);
    size_t frames = 0;
    Clock::time_point first, latest;
    Clock::time_point nextStep = Clock::now();
    for (int step = 1; step <= kDragSteps;) {
        if (Clock::now() >= nextStep) {
            if (!x.moveTo(w, kDragX, from + direction * step)) return std::nullopt;
            ++step;
            nextStep += kDragStepTime;
        }
        std::string now = middleColumn(x, w);
        if (now != last) {
            latest = Clock::now();
            if (frames++ == 0) first = latest;
            last = std::move(now);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!x.release() || frames < 2) return std::nullopt;
    return static_cast<double>(frames - 1) / std::chrono::duration<double>(latest - first).count();
}

void BM_DragFramesASecond(benchmark::State& state)
{
    XServer x;
    if (!serverUp(state, x)) return;
    servicedouble::ServiceDouble service;
    const servicedouble::DemoAccount account = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder());
    account.serve(service);
    servicedouble::DeviceList::serve(
        service, std::make_shared<servicedouble::DeviceList>(account.replies.at("RQManageUser") + servicedouble::DeviceList::morePhones(40)));
    const Home home(x, "bench-drag");
    if (!helpSeen(x, home)) {
        state.SkipWithError("the client showed no login taking a click");
        return;
    }
    Launched client(x, NX_CLIENT_PROGRAM, servedEnvironment(home, service));
    const auto loggedInTo = loggedIn(state, x, client);
    if (!loggedInTo) return;
    const Window w = loggedInTo->first;
    std::vector<double> rates;
    for (auto _ : state) {
        const std::optional<double> rate = framesWhileDragged(x, w, rates.size() % 2 == 0);
        if (!rate || !settled(x, w)) {
            state.SkipWithError("the drag could not be made, or the list did not come to rest after it");
            return;
        }
        rates.push_back(*rate);
    }
    state.counters["frames_a_second_p50"] = percentile(rates, 0.5);
    state.counters["frames_a_second_least"] = *std::ranges::min_element(rates);
}
BENCHMARK(BM_DragFramesASecond)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
