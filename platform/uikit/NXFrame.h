#pragma once
// One frame's pixels of a window, kept as the desktop window keeps its
// texture: the part of the window its views marked as changed drawn again
// into the buffer (views wholly outside it are skipped). Apart from the
// desktop window so that the window, its benchmark, the tests and the tour
// share one drawing.

#include <cstdint>
#include <memory>

#include "platform/uikit/UIApplication.h"

class NXFrame {
public:
    // Pixels of `scale` per point for a window of the size in points.
    NXFrame(CGSize points, CGFloat scale);
    ~NXFrame();
    NXFrame(const NXFrame&) = delete;
    NXFrame& operator=(const NXFrame&) = delete;

    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0 || h <= 0; }
    };
    // Lays the window out, then draws what changed since the previous frame
    // (everything the first time) and returns that rectangle of pixels
    // (empty, with nothing drawn: nothing changed).
    Rect draw(UIWindow* window);
    // The pixels, 32-bit native-endian ARGB (premultiplied, opaque here).
    const uint32_t* pixels() const;
    int stride() const;  // bytes per row
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    CGFloat scale_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
