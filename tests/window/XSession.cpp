/*
 * Runs a windowed client under a private X server so that a test can drive it and look at the
 * result. XServer starts Xvfb and learns its display name, which ClientProcess, OtherWindow and
 * the xdotool and xclip commands then use. waitForWindow must succeed before input or pixels are
 * asked for, since it stores the window id the other methods work on. Input goes through xdotool;
 * pixels, geometry and hints come over short Xlib connections; the client's state is read from its
 * trace file. Most failures come back as false, an empty optional or -1.
 */
#include "tests/window/XSession.h"

// Before Xlib, whose macros (None, Bool) would rename GoogleTest's own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/display/NXPhoneScreen.h"
#include "platform/uikit/NXSnapshot.h"

namespace windowtest {

namespace {

// The client's window: 320 x 480 points at scale 2 (as ClientProcess starts it).
constexpr int kScale = 2;
// A drag moves the pointer in this many steps.
constexpr int kDragSteps = 8;

// xdotool's words that put the pointer at a point of the phone's screen,
// where a window of that geometry shows it: the phone at its aspect, as
// large as fits, centred between bars.
std::string pointerAt(unsigned long window, const ClientProcess::Geometry& g, double x, double y)
{
    // Were the phone 320 x 480, a window of 1000 x 960 would give scale 2: 640 x 960 shown, 180
    // pixels of bar on the left, none above. The point (160, 240) then lands at 180 + 320 = 500
    // across and 480 down.
    const double scale = std::min(g.width / kNXPhoneScreen.width, g.height / kNXPhoneScreen.height);
    const long shownWidth = std::lround(kNXPhoneScreen.width * scale), shownHeight = std::lround(kNXPhoneScreen.height * scale);
    const long left = (g.width - shownWidth) / 2, top = (g.height - shownHeight) / 2;
    // The trailing space lets the caller append the next xdotool word directly.
    return "mousemove --window " + std::to_string(window) + " " +
           std::to_string(left + static_cast<long>(x * shownWidth / kNXPhoneScreen.width)) + " " +
           std::to_string(top + static_cast<long>(y * shownHeight / kNXPhoneScreen.height)) + " ";
}

// Gives the command's standard output, but only if the shell ends with status 0. Reading goes on
// until everything holding the pipe has closed it, so a command that leaves a process behind must
// redirect that process's output.
std::optional<std::string> run(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// An X error is the test's failure, never the end of the test program: Xlib's
// own handler exits, leaving the client it started without its test.
int failOnXError(Display* display, XErrorEvent* error)
{
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    ADD_FAILURE() << "X error: " << text << " (request " << static_cast<int>(error->request_code) << ")";
    return 0;
}

// Lets each early return of the helpers below close its connection.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The error handler belongs to the whole process, so it is in place before any request can fail. A
// display that cannot be opened gives an empty pointer, which callers must test.
std::unique_ptr<Display, DisplayCloser> openDisplay(const std::string& name)
{
    XSetErrorHandler(failOnXError);
    return std::unique_ptr<Display, DisplayCloser>(XOpenDisplay(name.c_str()));
}

// In a child just forked: it dies with the test program, however that ends,
// so that nothing it started outlives it and holds the test's output open.
void dieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after the death signal is set: a parent that ended before prctl would send no
    // signal, and shows only as a changed parent id.
    if (getppid() != parent) _exit(127);
}

}  // namespace

// Tries the condition at once and then about every 50 ms. The time limit is looked at only between
// tries, so a slow condition can overrun it.
bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // One more try after the deadline, for a condition that came true since the last look.
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Xvfb picks a free display number itself and writes it, ended by a newline, to the pipe named by
// -displayfd. Servers of several tests can thus run side by side.
XServer::XServer(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe for Xvfb");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        dieWithParent(parent);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Without -noreset the server would reset when its last client leaves, and the keys,
        // resources and properties set over the short connections below would be lost before the
        // client starts.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only if Xvfb could not be run. _exit skips the exit handlers and buffered output
        // copied from the test program.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early (or a fork that
    // failed) ends the read at once instead of after the poll's time limit.
    close(fds[1]);
    std::string number;
    // The limit of 30 seconds applies to each character, not to the whole number.
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup installs it)");
    display_ = ":" + number;
}

XServer::~XServer()
{
    // kill with 0 or a negative number would address whole groups of processes. The wait
    // afterwards reaps the server, so that no zombie is left.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Gives each character a key that has no symbol yet, so that xdotool can type it without
// disturbing the layout. False if the free keys run out; the characters placed until then stay.
bool XServer::addKeysFor(const std::u32string& characters) const
{
    auto display = openDisplay(display_);
    if (!display) return false;
    int low = 0, high = 0, perKey = 0;
    XDisplayKeycodes(display.get(), &low, &high);
    KeySym* map = XGetKeyboardMapping(display.get(), static_cast<KeyCode>(low), high - low + 1, &perKey);
    if (!map) return false;
    size_t next = 0;
    for (int code = high; code >= low && next < characters.size(); --code) {
        // The map holds perKey symbols for each key, beginning at key `low`: with low 8 and perKey
        // 7, key 10 starts at entry 14.
        const KeySym* syms = map + static_cast<size_t>(code - low) * perKey;
        if (std::any_of(syms, syms + perKey, [](KeySym k) { return k != NoSymbol; })) continue;
        // Unicode characters have the key symbols 0x1000000 + their code point.
        KeySym sym = 0x1000000 + characters[next++];
        XChangeKeyboardMapping(display.get(), code, 1, &sym, 1);
    }
    XFree(map);
    // Waits until the server has handled the changes, so the new keys are there when the method
    // returns.
    XSync(display.get(), False);
    return next == characters.size();
}

bool XServer::setResourceDots(int dots) const
{
    auto display = openDisplay(display_);
    if (!display) return false;
    // What xrdb writes: the resource database is a property of the root window.
    const std::string resources = "Xft.dpi:\t" + std::to_string(dots) + "\n";
    // Replaces the whole database, so resources set earlier are gone. Xlib reads this property
    // when a connection opens: set it before starting a client that should see it.
    XChangeProperty(display.get(), DefaultRootWindow(display.get()), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(display.get(), False);
    return true;
}

// Plays the part of a desktop with a panel along the top: on a 1280 x 800 screen, 30 rows leave
// the area 0, 30, 1280, 770.
bool XServer::reserveTop(int rows) const
{
    auto display = openDisplay(display_);
    if (!display) return false;
    const Window root = DefaultRootWindow(display.get());
    XWindowAttributes screen;
    if (!XGetWindowAttributes(display.get(), root, &screen)) return false;
    // One rectangle (left, top, width, height) for the one desktop.
    const long area[] = {0, rows, screen.width, screen.height - rows};
    // Xlib takes data of format 32 as an array of long, even where long has 64 bits; an array of
    // 32-bit integers would be misread there.
    XChangeProperty(display.get(), root, XInternAtom(display.get(), "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(display.get(), False);
    return true;
}

// Both names go into the shell line unquoted, so they must be plain layout words. An empty variant
// leaves the option out.
bool XServer::setLayout(const std::string& layout, const std::string& variant) const
{
    return run("timeout 30 setxkbmap -display " + display_ + " -layout " + layout + (variant.empty() ? "" : " -variant " + variant) +
               " 2>&1")
        .has_value();
}

// The arguments are shell words and may chain several xdotool commands in one run. The time limit
// ends a --sync that waits for something that never happens; the result is then empty.
std::optional<std::string> XServer::xdotool(const std::string& arguments) const
{
    return run("DISPLAY=" + display_ + " timeout 30 xdotool " + arguments);
}

// Single quotes and '%s' keep dollars, backslashes and percent signs as they are; the text itself
// must hold no single quote.
bool XServer::setClipboard(const std::string& text) const
{
    // xclip stays behind to hand the text out: its output must not hold
    // the pipe open.
    return run("printf '%s' '" + text + "' | DISPLAY=" + display_ + " xclip -selection clipboard -i >/dev/null 2>&1")
        .has_value();
}

// The text comes from the program that owns the selection, so a stopped owner cannot answer; the
// time limit turns that into an empty optional.
std::optional<std::string> XServer::clipboard() const
{
    return run("DISPLAY=" + display_ + " timeout 30 xclip -selection clipboard -o 2>/dev/null");
}

ClientProcess::ClientProcess(const XServer& x, std::map<std::string, std::string> environment, const std::string& tracePath,
                             const char* program)
    : x_(x), trace_(tracePath)
{
    // The display, the trace path and the sanitizer options override what the caller passed; the
    // scale is only a default.
    environment["DISPLAY"] = x.display();
    environment["NX_WINDOW_TRACE"] = trace_;
    // Unless the test lets the desktop decide ("").
    environment.try_emplace("NX_WINDOW_SCALE", std::to_string(kScale));
    environment["LSAN_OPTIONS"] = "suppressions=" NX_CLIENT_LSAN_SUPPRESSIONS;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        dieWithParent(parent);
        // A group of its own, which the test ends whole.
        setpgid(0, 0);
        // What it reports (a sanitizer's finding among it) kept for the test.
        const int errors = open((trace_ + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The copy made by dup2 does not close on exec, so the client keeps it as its standard
        // error while the first descriptor goes away.
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        unsetenv("WAYLAND_DISPLAY");
        // Set after the fork, so the test program's own environment stays unchanged.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        // A program that could not be run shows up in waitForExit as status 127.
        _exit(127);
    }
    // Parent and child both set the group, as either may run first. So the group exists before the
    // test can signal it; the parent's call may fail harmlessly once the child has run exec.
    if (pid_ > 0) setpgid(pid_, pid_);
}

ClientProcess::~ClientProcess()
{
    // Once waitForEnd has reaped the client its number may belong to another process, so nothing
    // may be sent to it.
    if (pid_ <= 0 || ended_) return;
    // The negative number reaches the whole group, including what the client started in it.
    // SIGKILL also ends a client that stop() has halted.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool ClientProcess::waitForWindow(double seconds)
{
    return waitUntil([&] {
        auto found = x_.xdotool("search --onlyvisible --pid " + std::to_string(pid_));
        if (!found || found->empty()) return false;
        // xdotool prints one window id per line; the number ends at the first newline, so the
        // first window found is taken.
        window_ = std::stoul(*found);
        return true;
    }, seconds);
}

// An unmapped window counts as gone too, and so does a failed search, since xdotool fails when
// nothing matches. window_ keeps its value, which restore() needs.
bool ClientProcess::waitForWindowGone(double seconds) const
{
    return waitUntil([&] {
        auto found = x_.xdotool("search --onlyvisible --pid " + std::to_string(pid_));
        return !found || found->empty();
    }, seconds);
}

// The trace is read from the start on each call, so it shows the client's latest state. No file,
// or no line yet, gives an empty string.
std::string ClientProcess::lastFrame() const
{
    std::ifstream in(trace_);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

std::string ClientProcess::errors() const
{
    std::ifstream in(trace_ + ".err");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long ClientProcess::frames() const
{
    const std::string last = lastFrame();
    // The frame's number stands after the first six characters of the line, and stol stops at the
    // first character that is no digit.
    return last.empty() ? 0 : std::stol(last.substr(6));
}

// A frame in the middle of a transition is not accepted, even if it holds the text. Only the
// newest line is looked at each time, so a brief state can slip between two looks; everShowed
// finds those.
bool ClientProcess::waitForFrameWith(const std::string& text, double seconds)
{
    return waitUntil([&] {
        const std::string frame = lastFrame();
        return frame.find(text) != std::string::npos && frame.find(" transition") == std::string::npos;
    }, seconds);
}

// An empty trace does not count, or the wait would succeed before the client has drawn anything.
bool ClientProcess::waitForFrameWithout(const std::string& text, double seconds)
{
    return waitUntil([&] {
        const std::string frame = lastFrame();
        return !frame.empty() && frame.find(text) == std::string::npos && frame.find(" transition") == std::string::npos;
    }, seconds);
}

std::shared_ptr<UIImage> ClientProcess::snapshot() const { return UIImage::imageWithContentsOfFile(trace_ + ".png"); }

// Gives the pixels row by row from the top as the server shows them, with the colour in the low 24
// bits. On failure the result is empty and width and height are left untouched.
std::vector<uint32_t> ClientProcess::screenPixels(int& width, int& height) const
{
    std::vector<uint32_t> pixels;
    auto display = openDisplay(x_.display());
    if (!display || !window_) return pixels;
    // The window's size and its pixels are read in one go, the server held
    // meanwhile: a window the client resizes between the two readings would
    // no longer hold the rectangle asked for.
    XGrabServer(display.get());
    XWindowAttributes attributes;
    // Stays null in each case that fails, so that all of them pass through the ungrab below.
    XImage* image = nullptr;
    if (XGetWindowAttributes(display.get(), window_, &attributes) && attributes.map_state == IsViewable) {
        // Without backing store the server has the pixels of the part on screen only.
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display.get(), window_, attributes.root, 0, 0, &left, &top, &child);
        XWindowAttributes root;
        XGetWindowAttributes(display.get(), attributes.root, &root);
        // XGetImage raises an error for a window partly off the screen. One 640 wide at left 500
        // on a screen 1024 wide would end at 1140 and is reported here instead.
        if (left >= 0 && top >= 0 && left + attributes.width <= root.width && top + attributes.height <= root.height)
            image = XGetImage(display.get(), window_, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        else
            ADD_FAILURE() << "the window (" << attributes.width << "x" << attributes.height << " at " << left << "," << top
                          << ") is not wholly on the screen";
    }
    XUngrabServer(display.get());
    // Sends the ungrab now, so the server is not held while the pixels are copied.
    XSync(display.get(), False);
    if (!image) return pixels;
    width = attributes.width;
    height = attributes.height;
    pixels.reserve(static_cast<size_t>(width) * height);
    // Read straight from the image where its pixels are 32-bit words of the
    // test's own byte order, so that frames of a slide are read as fast as
    // they come; Xlib's per-pixel reading otherwise.
    const bool words = image->bits_per_pixel == 32 && image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so each starts at a multiple of bytes_per_line, not of width.
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
        // The mask drops the byte above the colour, which would otherwise upset comparisons.
        for (int x = 0; x < width; ++x) pixels.push_back((words ? row[x] : static_cast<uint32_t>(XGetPixel(image, x, y))) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

// Sizes and places are in pixels. The corner is translated to the root window, so it is right even
// if a window manager has put the window inside a frame.
bool ClientProcess::geometry(Geometry& g) const
{
    auto display = openDisplay(x_.display());
    if (!display || !window_) return false;
    XWindowAttributes attributes, root;
    Window child = 0;
    if (!XGetWindowAttributes(display.get(), window_, &attributes) ||
        !XTranslateCoordinates(display.get(), window_, attributes.root, 0, 0, &g.left, &g.top, &child) ||
        !XGetWindowAttributes(display.get(), attributes.root, &root))
        return false;
    g.width = attributes.width;
    g.height = attributes.height;
    g.screenWidth = root.width;
    g.screenHeight = root.height;
    return true;
}

bool ClientProcess::sizeBounds(SizeBounds& b) const
{
    auto display = openDisplay(x_.display());
    XSizeHints hints{};
    long supplied = 0;
    if (!display || !window_ || !XGetWMNormalHints(display.get(), window_, &hints, &supplied)) return false;
    // Clears the maximum, so it must come before the line that sets it. 0 then means that the
    // client named no maximum.
    if (hints.flags & PMinSize) b = {hints.min_width, hints.min_height, 0, 0};
    if (hints.flags & PMaxSize) b.maxWidth = hints.max_width, b.maxHeight = hints.max_height;
    return hints.flags & (PMinSize | PMaxSize);
}

// Takes points of the phone, not pixels. Two clicks 100 ms apart become "click --repeat 2 --delay
// 100 1", the last 1 being the left button. Unlike press, it does not move the focus.
bool ClientProcess::clickAt(double x, double y, int clicks, int apartMs) const
{
    Geometry g;
    return geometry(g) &&
           x_.xdotool(pointerAt(window_, g, x, y) + "click --repeat " + std::to_string(clicks) + " --delay " + std::to_string(apartMs) + " 1")
               .has_value();
}

// True means the signal was sent; the client may run on for a moment. Until resume() it answers
// neither input nor requests.
bool ClientProcess::stop() const { return pid_ > 0 && !ended_ && kill(pid_, SIGSTOP) == 0; }

bool ClientProcess::resume() const { return pid_ > 0 && !ended_ && kill(pid_, SIGCONT) == 0; }

// Three runs of xdotool: the server keeps the button (and alt) down between them, so a test can
// also call the parts singly and look at the client in mid-drag.
bool ClientProcess::drag(double fromX, double fromY, double toX, double toY, bool secondFinger) const
{
    return press(fromX, fromY, secondFinger) && moveTo(fromX, fromY, toX, toY) && release(secondFinger);
}

// The focus comes first because key presses go to the focused window, and alt goes down before the
// button so that the press already arrives with it held. release undoes them in reverse order.
bool ClientProcess::press(double x, double y, bool secondFinger) const
{
    Geometry g;
    return geometry(g) && x_.xdotool("windowfocus --sync " + std::to_string(window_) + " " + pointerAt(window_, g, x, y) +
                                     (secondFinger ? "keydown alt " : "") + "mousedown 1")
                              .has_value();
}

namespace {

// The pointer's way from one point to another in steps, `pause` seconds apart.
std::string stepsBetween(unsigned long window, const ClientProcess::Geometry& g, double fromX, double fromY, double toX, double toY,
                         const char* pause)
{
    std::string steps;
    // Starts at 1, as the pointer is already at the first point, and ends exactly on the last:
    // from 0 to 80 the stops are 10, 20 and so on to 80.
    for (int i = 1; i <= kDragSteps; ++i)
        steps += std::string("sleep ") + pause + " " +
                 pointerAt(window, g, fromX + (toX - fromX) * i / kDragSteps, fromY + (toY - fromY) * i / kDragSteps);
    return steps;
}

}  // namespace

// Leaves the buttons alone, so it drags only between press and release. Its eight pauses take
// about a quarter of a second.
bool ClientProcess::moveTo(double fromX, double fromY, double toX, double toY) const
{
    Geometry g;
    return geometry(g) && x_.xdotool(stepsBetween(window_, g, fromX, fromY, toX, toY, "0.03")).has_value();
}

// Press, moves and release go in one run of xdotool: starting a process before the release would
// hold the pointer still and take away its speed. A positive releaseAfter asks for just such a
// rest, in seconds.
bool ClientProcess::fling(double fromX, double fromY, double toX, double toY, double releaseAfter) const
{
    Geometry g;
    const std::string pause = releaseAfter > 0 ? "sleep " + std::to_string(releaseAfter) + " " : "";
    return geometry(g) && x_.xdotool("windowfocus --sync " + std::to_string(window_) + " " + pointerAt(window_, g, fromX, fromY) +
                                     "mousedown 1 " + stepsBetween(window_, g, fromX, fromY, toX, toY, "0.015") + pause + "mouseup 1")
                              .has_value();
}

bool ClientProcess::release(bool secondFinger) const
{
    return x_.xdotool(std::string("mouseup 1") + (secondFinger ? " keyup alt" : "")).has_value();
}

// X reports the wheel as buttons: 4 for a notch away from the person, 5 for one towards them.
bool ClientProcess::wheel(double x, double y, int notches, bool towardsPerson) const
{
    Geometry g;
    return geometry(g) && x_.xdotool("windowfocus --sync " + std::to_string(window_) + " " + pointerAt(window_, g, x, y) +
                                     "click --repeat " + std::to_string(notches) + " --delay 50 " + (towardsPerson ? "5" : "4"))
                              .has_value();
}

// Sends what a window manager sends when its close button is pressed. The client decides what to
// do, so true means only that the message went out; waitForExit tells whether it ended.
bool ClientProcess::requestClose() const
{
    auto display = openDisplay(x_.display());
    if (!display || !window_) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display.get(), window_, False, NoEventMask, &event) != 0;
    XFlush(display.get());
    return sent;
}

// Empty both when the time runs out and when a signal ended the client; waitForEnd gives the raw
// status that tells these apart.
std::optional<int> ClientProcess::waitForExit(double seconds)
{
    const std::optional<int> status = waitForEnd(seconds);
    if (!status || !WIFEXITED(*status)) return std::nullopt;
    return WEXITSTATUS(*status);
}

bool ClientProcess::signal(int number) const { return pid_ > 0 && !ended_ && kill(pid_, number) == 0; }

// Looks for the name anywhere in the lines of the process's memory map, so part of a library's
// file name is enough. False also if the map cannot be read.
bool ClientProcess::hasMapped(const std::string& name) const
{
    std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

long ClientProcess::endedChildrensFaults() const
{
    // After the command's name (which may hold spaces): the state, then the
    // eighth and tenth numbers after it are cminflt and cmajflt.
    std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searches from the end, as the name may itself hold a bracket. With an empty file rfind finds
    // nothing, the position wraps to 0 and the reading below fails, giving -1.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long values[10] = {};
    fields >> state;
    for (long& value : values) fields >> value;
    // For "S 1 12 12 0 -1 0 5 30 1 2" this is 30 + 2 = 32. The kernel adds a child's faults only
    // once it has ended and been waited for.
    return fields ? values[7] + values[9] : -1;
}

// Succeeds once only: the wait reaps the client, so a later call finds no such child and uses up
// its whole time.
std::optional<int> ClientProcess::waitForEnd(double seconds)
{
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return std::nullopt;
    // From here on the destructor and the signalling methods leave the process number alone.
    ended_ = true;
    return status;
}

bool ClientProcess::resize(int width, int height) const
{
    // Kept on the screen, as a window manager keeps a window it resizes.
    const std::string window = std::to_string(window_);
    return x_.xdotool("windowmove " + window + " 0 0 windowsize --sync " + window + " " + std::to_string(width) + " " +
                      std::to_string(height))
        .has_value();
}

bool ClientProcess::minimise() const { return x_.xdotool("windowunmap --sync " + std::to_string(window_)).has_value(); }

// Unmapping does not destroy a window, so the id from waitForWindow still names it.
bool ClientProcess::restore() const { return x_.xdotool("windowmap --sync " + std::to_string(window_)).has_value(); }

// `since` counts lines from 0. With tracedLines() taken before an action, say 40, the search
// starts at the first line written after it. Both count blank lines, so the numbers agree.
bool ClientProcess::everShowed(const std::string& text, size_t since) const
{
    std::ifstream in(trace_);
    size_t at = 0;
    for (std::string line; std::getline(in, line);)
        if (at++ >= since && line.find(text) != std::string::npos) return true;
    return false;
}

size_t ClientProcess::tracedLines() const
{
    std::ifstream in(trace_);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// Covers the whole screen with a white window, taking the focus or, as a switcher, the keyboard.
// Its connection stays open for the object's life, because the server removes a window when its
// connection closes.
OtherWindow::OtherWindow(const XServer& x, bool switcher) : display_(openDisplay(x.display()).release())
{
    if (!display_) return;
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes screen;
    XGetWindowAttributes(display_, root, &screen);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, static_cast<unsigned>(screen.width), static_cast<unsigned>(screen.height), 0, 0,
                                  0xFFFFFF);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapRaised(display_, window_);
    // Waits until the window is mapped: the server refuses the focus or a keyboard grab to a
    // window that is not viewable.
    for (XEvent event; XWindowEvent(display_, window_, StructureNotifyMask, &event), event.type != MapNotify;) {
    }
    // A switcher leaves the focus where it was and takes the keyboard itself.
    if (switcher) {
        shown_ = XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    } else {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        shown_ = true;
    }
    XSync(display_, False);
}

// Closing the connection also gives up a keyboard grab.
OtherWindow::~OtherWindow()
{
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

namespace {

// Allows each colour a difference of 2 for rounding: 100 against 102 is the same, against 103 it
// differs.
bool differs(uint32_t screen, int r, int g, int b)
{
    return std::abs(static_cast<int>((screen >> 16) & 0xFF) - r) > 2 || std::abs(static_cast<int>((screen >> 8) & 0xFF) - g) > 2 ||
           std::abs(static_cast<int>(screen & 0xFF) - b) > 2;
}

}  // namespace

long differingBelowStatusBar(const std::vector<uint32_t>& one, const std::vector<uint32_t>& other, int width)
{
    if (one.size() != other.size()) return -1;
    long differing = 0;
    // Skips the top 20 points, 40 rows at scale 2; at width 640 the comparison starts at pixel
    // 25600. Both pictures must therefore have that scale and no bar above the phone.
    for (size_t i = static_cast<size_t>(20 * kScale) * width; i < one.size(); ++i)
        differing += differs(one[i], (other[i] >> 16) & 0xFF, (other[i] >> 8) & 0xFF, other[i] & 0xFF);
    return differing;
}

// Compares what the server shows with the picture the client's snapshot file holds. -1 means that
// one of them could not be had, so a test should check for 0 rather than for a small number.
long differingPixels(const ClientProcess& client)
{
    int width = 0, height = 0;
    const auto screen = client.screenPixels(width, height);
    const auto own = client.snapshot();
    if (screen.empty() || !own) return -1;
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const NXPixel p = NXImagePixelAt(own, CGPointMake(x, y));
            differing += differs(screen[static_cast<size_t>(y) * width + x], p.r, p.g, p.b);
        }
    }
    return differing;
}

}  // namespace windowtest
