/*
 * Draws a view tree into a cairo image surface and finds the smallest rectangle that differs from
 * the previous frame. The surface is compared with a copy of the last frame's pixels, and the copy
 * is then brought up to date for the next call. The first draw has nothing to compare with and
 * reports the whole frame.
 */
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display/NXDisplay.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NXSnapshot.h"

struct NXFrame::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<CGContext> context;
    std::vector<uint32_t> shown;  // the previous frame, row after row
};

NXFrame::NXFrame(CGSize points, CGFloat scale)
    : width_(static_cast<int>(points.width * scale + 0.5)), height_(static_cast<int>(points.height * scale + 0.5)),
      scale_(scale), impl_(std::make_unique<Impl>())
{
    impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    impl_->context = std::make_unique<CGContext>(impl_->surface);
    CGContextScaleCTM(impl_->context.get(), scale_, scale_);
}

NXFrame::~NXFrame()
{
    // The context was made on the surface, so it goes first.
    impl_->context.reset();
    cairo_surface_destroy(impl_->surface);
}

const uint32_t* NXFrame::pixels() const
{
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}

int NXFrame::stride() const { return cairo_image_surface_get_stride(impl_->surface); }

NXFrame::Rect NXFrame::draw(UIView* window)
{
    cairo_surface_flush(impl_->surface);
    NXSnapshotDraw(window, impl_->context.get(), CGRectMake(0, 0, width_ / scale_, height_ / scale_));
    // Cairo may hold drawing back; the pixels are read directly below, so it must be finished
    // here.
    cairo_surface_flush(impl_->surface);

    const int rowWords = stride() / 4;
    const uint32_t* now = pixels();
    auto& shown = impl_->shown;
    if (shown.empty()) {
        shown.assign(now, now + static_cast<size_t>(rowWords) * height_);
        return {0, 0, width_, height_};
    }
    // The rows that changed, then the columns within them.
    Rect r;
    // With changes at columns 10 and 50 of row 3 and column 5 of row 7, left is 5, right 50, top 3
    // and bottom 7, which gives {5, 3, 46, 5}.
    int top = -1, bottom = -1, left = width_, right = -1;
    for (int y = 0; y < height_; ++y) {
        const uint32_t* a = now + static_cast<size_t>(y) * rowWords;
        const uint32_t* b = shown.data() + static_cast<size_t>(y) * rowWords;
        if (std::memcmp(a, b, static_cast<size_t>(width_) * 4) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int l = 0;
        while (l < width_ && a[l] == b[l]) ++l;
        // The row is known to differ, so l stopped on a changed pixel and this scan ends there at
        // the latest.
        int rr = width_ - 1;
        while (rr > l && a[rr] == b[rr]) --rr;
        left = std::min(left, l);
        right = std::max(right, rr);
    }
    if (top < 0) return r;
    r = {left, top, right - left + 1, bottom - top + 1};
    // Outside the rectangle both frames already agree, so copying it alone makes them equal.
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(shown.data() + static_cast<size_t>(y) * rowWords + r.x, now + static_cast<size_t>(y) * rowWords + r.x,
                    static_cast<size_t>(r.w) * 4);
    return r;
}
