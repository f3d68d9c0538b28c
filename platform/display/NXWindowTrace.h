#pragma once
// With NX_WINDOW_TRACE naming a file, each frame shown appends a line to it
// (see NXDisplay.h) after writing the client's own snapshot of that frame
// beside it ("<file>.png"), for the window tests.

#include <cstdint>
#include <string>

#include "platform/uikit/UIGeometry.h"

class UIWindow;

class NXWindowTrace {
public:
    // Reads NX_WINDOW_TRACE; off without it.
    NXWindowTrace();

    // A look at the window before the loop sleeps: `drawn` when a frame was
    // presented. A slide's end changes no pixel, but the trace tells it.
    void looked(UIWindow& window, bool drawn, CGFloat scale);

private:
    void write(UIWindow& window, CGFloat scale);

    std::string file_;
    uint64_t frames_ = 0;
    bool tracedTransition_ = false;
};
