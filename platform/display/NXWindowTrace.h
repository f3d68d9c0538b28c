#pragma once
// With NX_WINDOW_TRACE naming a file, each frame shown appends a line to it
// (see NXDisplay.h) after writing the client's own snapshot of that frame
// beside it ("<file>.png", but while a screen slides), for the window tests.

#include <cstdint>
#include <string>

#include "platform/uikit/UIGeometry.h"

class UIWindow;

class NXWindowTrace {
public:
    // Reads NX_WINDOW_TRACE; off without it.
    NXWindowTrace();

    // A look at the window before the loop sleeps: `drawn` when a frame was
    // presented. What the window shows may change with no pixel changing
    // (a slide's end): the trace tells that too.
    void looked(UIWindow& window, bool drawn, CGFloat scale);

private:
    static std::string describe(UIWindow& window);
    void write(UIWindow& window, std::string names, CGFloat scale);

    std::string file_;
    uint64_t frames_ = 0;
    std::string traced_;
};
