#pragma once
// A real X server for the window tests and the client program on it: Xvfb on
// a free display number, the client launched with its environment, real X
// input through xdotool, the window's pixels read back from the server and
// the client's trace of the frames it showed.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIImage.h"

namespace windowtest {

// Polls the condition every 50 ms of real time up to the bound in seconds.
bool waitUntil(const std::function<bool()>& done, double seconds);

// Generous bounds: the only real-clock tests, on machines shared with builds.
constexpr double kBound = 60;
// Starting, the demo client first reads the geography packages for its map
// double: slow on a loaded machine under the sanitizers.
constexpr double kStartBound = 300;

// Points of the phone's screen on the way to the device chooser: the help
// offer's buttons (side by side, "Show me" on the left), the login screen's
// fields and its button.
constexpr CGPoint kShowMe{92, 285};
constexpr CGPoint kNextTime{228, 285};
constexpr CGPoint kAccountField{200, 113};
constexpr CGPoint kPasswordField{200, 155};
constexpr CGPoint kLogIn{87, 240};

class XServer {
public:
    // Starts Xvfb, which picks a free display number and reports it; throws
    // std::runtime_error when it does not come up.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

    // Gives each character a key of its own on the server's keyboard, as a
    // keyboard layout that has them would, so that typing them needs no
    // remapping while the client reads its keys; false when no keys are free.
    bool addKeysFor(const std::u32string& characters) const;
    // Runs xdotool with the arguments against this server; its output, or
    // nullopt when it failed.
    std::optional<std::string> xdotool(const std::string& arguments) const;

private:
    pid_t pid_ = -1;
    std::string display_;
};

class ClientProcess {
public:
    // The program (the client by default) on the server, with these
    // variables added to its environment; its trace file (NX_WINDOW_TRACE)
    // lives beside its home, its standard error beside the trace (".err").
    ClientProcess(const XServer& x, std::map<std::string, std::string> environment, const std::string& tracePath,
                  const char* program = NX_CLIENT_PROGRAM);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // The X window of the client (0 until it is mapped).
    unsigned long window() const { return window_; }
    bool waitForWindow(double seconds);
    // The trace's last line ("frame N ..."), "" before the first frame.
    std::string lastFrame() const;
    // What the client wrote to its standard error so far.
    std::string errors() const;
    // How many frames the client has shown.
    long frames() const;
    // Waits until the last frame's line holds the text (or, for
    // waitForFrameWithout, does not) and no screen slides, so that a click
    // then reaches what the frame shows.
    bool waitForFrameWith(const std::string& text, double seconds);
    bool waitForFrameWithout(const std::string& text, double seconds);
    // The client's own snapshot of its last frame.
    std::shared_ptr<UIImage> snapshot() const;
    // The window's pixels as the X server holds them (0xRRGGBB), row after row.
    std::vector<uint32_t> screenPixels(int& width, int& height) const;
    // A left click (or quick clicks, `apartMs` apart) at a point of the
    // phone's screen (in points).
    bool clickAt(double x, double y, int clicks = 1, int apartMs = 80) const;
    // Stops the client as a long busy spell would (what comes meanwhile
    // waits in the X server's queue) and lets it go on.
    bool stop() const;
    bool resume() const;
    // A left-button drag between points of the phone's screen, in steps, the
    // window focused; with Alt held as the press comes when secondFinger.
    bool drag(double fromX, double fromY, double toX, double toY, bool secondFinger = false) const;
    // The same in three parts, so that a test can look at the screen while
    // the button is held: pressed at a point (Alt held down first when
    // secondFinger), moved in steps to another, released (and Alt let go).
    bool press(double x, double y, bool secondFinger = false) const;
    bool moveTo(double fromX, double fromY, double toX, double toY) const;
    bool release(bool secondFinger = false) const;
    // A quick drag that lets go while still moving, in one go (no pause
    // between the last move and the release, which would take its speed).
    bool fling(double fromX, double fromY, double toX, double toY) const;
    // Notches of the wheel with the pointer at a point: towards the person
    // (the content moves up) or away.
    bool wheel(double x, double y, int notches, bool towardsPerson) const;
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    bool requestClose() const;
    // Waits for the process to end; its exit status, or nullopt when it did
    // not end normally within the bound.
    std::optional<int> waitForExit(double seconds);
    // Sends the process a signal.
    bool signal(int number) const;
    // Whether the process has a file whose name holds the text mapped (a
    // shared library it loaded).
    bool hasMapped(const std::string& name) const;
    // Waits for the process to end; how it ended (waitpid's status), or
    // nullopt when it did not end within the bound.
    std::optional<int> waitForEnd(double seconds);
    // Moves the window to the screen's top left and resizes it (in the
    // server's pixels), as a window manager keeping it on screen would.
    bool resize(int width, int height) const;

private:
    const XServer& x_;
    std::string trace_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    bool ended_ = false;
};

// Pixels of the server's window that differ from the snapshot by more than a
// step of 2 in any channel.
long differingPixels(const ClientProcess& client);
// Pixels that differ so between two pictures of the window below the status
// bar (whose clock turns on its own).
long differingBelowStatusBar(const std::vector<uint32_t>& one, const std::vector<uint32_t>& other, int width);

}  // namespace windowtest
