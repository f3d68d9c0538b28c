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
#include <typeinfo>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

struct _XDisplay;

namespace windowtest {

// Polls the condition every 50 ms of real time up to the bound in seconds.
bool waitUntil(const std::function<bool()>& done, double seconds);

// Generous bounds: the only real-clock tests, on machines shared with builds.
constexpr double kBound = 60;
// Starting, the demo client first reads the geography packages for its map
// double: slow on a loaded machine under the sanitizers.
constexpr double kStartBound = 300;

// The name the trace gives a screen of the class in front: its class's own,
// taken from the type so that a renamed screen is looked for by its new name.
template <class Screen>
const char* traced()
{
    static const std::string name = NSStringFromClass(typeid(Screen)).str();
    return name.c_str();
}

// Points of the phone's screen on the way to the device chooser: the help
// offer's buttons (side by side, "Show me" on the left), the login screen's
// fields and its button.
constexpr CGPoint kShowMe{92, 285};
constexpr CGPoint kNextTime{228, 285};
constexpr CGPoint kAccountField{200, 113};
constexpr CGPoint kPasswordField{200, 155};
constexpr CGPoint kLogIn{87, 240};
// The login's Sign up button, and the sign-up screen's first field.
constexpr CGPoint kSignUp{232, 240};
constexpr CGPoint kSignUpNumber{205, 107};

class XServer {
public:
    // Starts Xvfb with one screen of the size in pixels; Xvfb picks a free
    // display number and reports it. Throws std::runtime_error when it does
    // not come up.
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

    // Gives each character a key of its own on the server's keyboard, as a
    // keyboard layout that has them would, so that typing them needs no
    // remapping while the client reads its keys; false when no keys are free.
    bool addKeysFor(const std::u32string& characters) const;
    // Sets the desktop's DPI for text in the server's resource database
    // (Xft.dpi), as a desktop set to a scale does: 96 at 100%, 192 at 200%.
    // For clients started after.
    bool setResourceDots(int dots) const;
    // Reserves the screen's top rows for a panel, as a desktop's panel does:
    // the work area its window manager tells (_NET_WORKAREA on the root
    // window) is the screen below them. For clients started after.
    bool reserveTop(int rows) const;
    // Sets the keyboard's layout (and its variant, "" for none) as the
    // desktop's keyboard settings do, with setxkbmap. For clients started
    // after.
    bool setLayout(const std::string& layout, const std::string& variant) const;
    // Runs xdotool with the arguments against this server; its output, or
    // nullopt when it failed.
    std::optional<std::string> xdotool(const std::string& arguments) const;
    // The desktop's clipboard as another program holds it (xclip, which
    // keeps it until something else copies): set to the text, and read
    // back (nullopt when nothing holds any).
    bool setClipboard(const std::string& text) const;
    std::optional<std::string> clipboard() const;

private:
    pid_t pid_ = -1;
    std::string display_;
};

class ClientProcess {
public:
    // The program (the client by default) on the server, with these
    // variables added to its environment (NX_WINDOW_SCALE is 2 unless they
    // say otherwise; "" lets the desktop decide); its trace file (NX_WINDOW_TRACE)
    // lives beside its home, its standard error beside the trace (".err").
    ClientProcess(const XServer& x, std::map<std::string, std::string> environment, const std::string& tracePath,
                  const char* program = NX_CLIENT_PROGRAM);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // The X window of the client (0 until it is mapped).
    unsigned long window() const { return window_; }
    bool waitForWindow(double seconds);
    // Waits until the window is no longer on the screen (closed, or gone with
    // the process).
    bool waitForWindowGone(double seconds) const;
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
    // The window's size in the server's pixels, where it shows on the
    // screen (its top left) and the screen's size; false when it cannot be read.
    struct Geometry {
        int width = 0, height = 0, left = 0, top = 0, screenWidth = 0, screenHeight = 0;
    };
    bool geometry(Geometry& g) const;
    // The smallest and largest sizes the window lets a window manager give
    // it (0 where it sets no bound); false when it sets neither.
    struct SizeBounds {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    };
    bool sizeBounds(SizeBounds& b) const;
    // A left click (or quick clicks, `apartMs` apart) at a point of the
    // phone's screen (in points), wherever the window shows it at its size:
    // the phone at its aspect, as large as fits, centred.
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
    // A quick drag in one go, let go `releaseAfter` seconds after its last
    // move: at once, while still moving; a few milliseconds after, as a hand
    // lets go of a flick; or after a rest. The pause is xdotool's own, in the
    // same run, so that it is the hand's and not the test's.
    bool fling(double fromX, double fromY, double toX, double toY, double releaseAfter = 0) const;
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
    // The page faults its children took, of the children it waited for once
    // they ended: none unless it forked (a child takes faults as it runs).
    long endedChildrensFaults() const;
    // Waits for the process to end; how it ended (waitpid's status), or
    // nullopt when it did not end within the bound.
    std::optional<int> waitForEnd(double seconds);
    // Moves the window to the screen's top left and resizes it (in the
    // server's pixels), as a window manager keeping it on screen would.
    bool resize(int width, int height) const;
    // The window taken off the screen as a window manager minimises it
    // (unmapped), and brought back.
    bool minimise() const;
    bool restore() const;
    // Whether any frame the client showed held the text, of the frames
    // after the first `since` lines of its trace.
    bool everShowed(const std::string& text, size_t since = 0) const;
    // How many lines the client's trace holds so far.
    size_t tracedLines() const;

private:
    const XServer& x_;
    std::string trace_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    bool ended_ = false;
};

// A window of another program over the whole screen, raised and given the
// keyboard's focus as a window manager gives a window it raises; with
// `switcher`, it also takes the keyboard as a window switcher does while it
// shows (an X grab). It goes with the object.
class OtherWindow {
public:
    OtherWindow(const XServer& x, bool switcher);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    bool shown() const { return shown_; }

private:
    ::_XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    bool shown_ = false;
};

// Pixels of the server's window that differ from the snapshot by more than a
// step of 2 in any channel.
long differingPixels(const ClientProcess& client);
// Pixels that differ so between two pictures of the window below the status
// bar (whose clock turns on its own).
long differingBelowStatusBar(const std::vector<uint32_t>& one, const std::vector<uint32_t>& other, int width);

}  // namespace windowtest
