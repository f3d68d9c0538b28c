#pragma once
// A drawing kept as pixels, as a phone's compositor keeps a layer's picture:
// drawn once into a transparent premultiplied surface of whole device
// pixels, then painted from it wherever it is drawn again at the same scale
// on whole pixels. What costs out of proportion to its pixels (a rounded bar
// filled and stroked, an image resampled to another size) is then a copy
// with a blend, and every drawing of it (a whole window or a frame's part)
// paints the same pixels.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/uikit/CoreGraphics.h"

// Where a rectangle of the context's user space falls in device pixels, when
// the context maps user space by a scale alone (no rotation, the same both
// ways) and the rectangle's corners fall on whole pixels.
struct NXPixelPlacement {
    int x, y, width, height;
    double scale;
};
std::optional<NXPixelPlacement> NXWholePixelPlacement(CGContextRef c, CGRect rect);

class NXPicture {
public:
    // `width` x `height` pixels at `scale` pixels a point, `draw` drawing it
    // in points from the origin.
    NXPicture(int width, int height, double scale, const std::function<void(CGContextRef)>& draw);
    ~NXPicture();
    NXPicture(const NXPicture&) = delete;
    NXPicture& operator=(const NXPicture&) = delete;

    // Whether it is the picture of a drawing placed there.
    bool fits(const NXPixelPlacement& at) const { return at.width == width_ && at.height == height_ && at.scale == scale_; }
    // Over the context's pixels at the placement's corner, at `alpha`, in the
    // context's clip.
    void paint(CGContextRef c, const NXPixelPlacement& at, CGFloat alpha) const;
    // The pixels a picture holds, four bytes each.
    int64_t bytes() const { return int64_t{width_} * height_ * 4; }

    // How many pictures this process has made: a drawing kept is not made
    // again each frame.
    static uint64_t made();

private:
    cairo_surface_t* surface_;
    int width_, height_;
    double scale_;
};
