#pragma once
// The window's connection to the X server, for a loop that sleeps on it
// itself: its descriptor, and whether events already read from it wait in
// Xlib's queue, where a sleep on the descriptor would not see them; and
// what the server never sent, put into that queue. Closed off the X11
// driver.

#include <optional>

struct SDL_Window;
struct _XDisplay;

class NXXConnection {
public:
    NXXConnection() = default;
    explicit NXXConnection(SDL_Window* window);
    bool open() const { return display_ != nullptr; }
    int descriptor() const;
    // Whether Xlib holds events it has read (no read of its own).
    bool eventsQueued() const;
    // What Xlib keeps to send is sent, so that the server has every request
    // before the loop sleeps, and what the server sent meanwhile is taken
    // into Xlib's queue (also events an earlier reply's wait read, which
    // wait in XCB's queue where neither the socket nor eventsQueued shows
    // them): whether events wait.
    bool flushAndLook() const;
    // The desktop's DPI for text (Xft.dpi in the server's resource
    // database, where desktops set their scale); nullopt when it sets none.
    std::optional<double> resourceDots() const;
    // The release of a pointer button (1 the left) at the window's point,
    // put at the head of Xlib's queue as the server would have sent it:
    // the release of a press the server sent elsewhere (the button let go
    // while the window was hidden) reaches SDL after all.
    void putBackRelease(unsigned button, int x, int y) const;

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};
