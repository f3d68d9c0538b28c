// From a program's start to the first picture its window shows, as the X
// server holds it: the client (in a home folder of its own, its splash the
// first picture) against a bare SDL window of the same size that presents one
// white frame (bare-window). Both are launched as processes the same way, on
// an X server the benchmark starts (Xvfb, its root black so that a window
// shows black until its program draws), with SDL's software renderer as the
// window tests use it; a round launches each once, the side that goes first
// alternating. A start is timed from the fork to the first time the window's
// middle row or column holds a pixel that is not black, read back from the
// server every millisecond. Reported: the median start of each side and the
// median of the rounds' ratios (client / bare window); goal 1.5x or less.
// Without Xvfb the benchmark is skipped with a message.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

    // The shown top-level window of the client's size, if there is one.
    std::optional<Window> shownWindow() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count)) return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(connection_, children[i], &a) && a.map_state == IsViewable && a.width == kWidth &&
                a.height == kHeight)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    }
    // Whether the window's middle row or column holds a pixel that is not black.
    bool drawnOn(Window window) const
    {
        return anyLit(window, kWidth / 2, 0, 1, kHeight) || anyLit(window, 0, kHeight / 2, kWidth, 1);
    }

private:
    bool anyLit(Window window, int x, int y, int width, int height) const
    {
        XImage* image = XGetImage(connection_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                                  ZPixmap);
        if (!image) return false;
        bool lit = false;
        for (int row = 0; row < height && !lit; ++row)
            for (int column = 0; column < width && !lit; ++column) lit = (XGetPixel(image, column, row) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        return lit;
    }

    pid_t pid_ = -1;
    std::string display_;
    Display* connection_ = nullptr;
};

// A window that goes while it is read back is no failure: the next reading
// looks again.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Launches the program on the server and times its start to its first
// picture, in seconds; ends it (as a window manager closing it would, then
// for good) and waits until its window has gone. Nullopt when it showed
// nothing within the bound.
std::optional<double> startToFirstPicture(const XServer& x, const char* program, const std::map<std::string, std::string>& environment)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        quiet();
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<double> seconds;
    while (!seconds && Clock::now() - start < std::chrono::duration<double>(kStartBoundSeconds)) {
        if (const std::optional<Window> window = x.shownWindow(); window && x.drawnOn(*window))
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 10000) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (x.shownWindow()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return seconds;
}

void BM_StartToFirstPicture(benchmark::State& state)
{
    XServer x;
    if (!x.up()) {
        state.SkipWithError("Xvfb did not start (is it installed? scripts/setup installs it)");
        return;
    }
    XSetErrorHandler(ignoreXError);
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("bench-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::map<std::string, std::string> environment{{"DISPLAY", x.name()},
                                                         {"NX_APP_HOME", home.string()},
                                                         {"NX_WINDOW_SCALE", "2"},
                                                         {"SDL_RENDER_DRIVER", "software"},
                                                         {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
    auto client = [&] { return startToFirstPicture(x, NX_CLIENT_PROGRAM, environment); };
    auto bare = [&] { return startToFirstPicture(x, NX_BARE_WINDOW_PROGRAM, environment); };
    // Once each untimed: the first start fills the home folder and the
    // system's caches.
    if (!client() || !bare()) state.SkipWithError("a program showed no picture");
    std::vector<double> ours, reference, ratios;
    bool clientFirst = true;
    for (auto _ : state) {
        std::optional<double> o, r;
        if (clientFirst) {
            o = client();
            r = bare();
        } else {
            r = bare();
            o = client();
        }
        clientFirst = !clientFirst;
        if (!o || !r) {
            state.SkipWithError("a program showed no picture");
            break;
        }
        ours.push_back(*o);
        reference.push_back(*r);
        ratios.push_back(*o / *r);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["client_ms"] = bench::Median(ours) * 1e3;
    state.counters["bare_window_ms"] = bench::Median(reference) * 1e3;
}
BENCHMARK(BM_StartToFirstPicture)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
