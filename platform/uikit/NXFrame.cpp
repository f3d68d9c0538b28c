#include "platform/uikit/NXFrame.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>

#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/detail/NXDrawing.h"

namespace {

bool visible(const UIView& v) { return !v.hidden() && v.alpha() > 0.01; }

// Layouts run before the frame's rectangle is taken: the views they move
// mark their old and new places for this frame. In the order the drawing
// lays them out, and only the views it draws.
void layOut(UIView& view)
{
    view.layoutIfNeeded();
    const auto subviews = view.subviews();  // a layout may change the tree
    for (const auto& sub : subviews)
        if (visible(*sub)) layOut(*sub);
}

}  // namespace

struct NXFrame::Impl {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<CGContext> context;
    bool drawn = false;  // the buffer holds a whole frame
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
    impl_->context.reset();
    cairo_surface_destroy(impl_->surface);
}

const uint32_t* NXFrame::pixels() const
{
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}

int NXFrame::stride() const { return cairo_image_surface_get_stride(impl_->surface); }

namespace {

// The rectangle in whole pixels that covers `part` (window points), within the buffer.
NXFrame::Rect coveringPixels(CGRect part, CGRect b, CGFloat scale, int width, int height)
{
    const int left = std::max(0, static_cast<int>(std::floor((part.origin.x - b.origin.x) * scale)));
    const int top = std::max(0, static_cast<int>(std::floor((part.origin.y - b.origin.y) * scale)));
    const int right = std::min(width, static_cast<int>(std::ceil((CGRectGetMaxX(part) - b.origin.x) * scale)));
    const int bottom = std::min(height, static_cast<int>(std::ceil((CGRectGetMaxY(part) - b.origin.y) * scale)));
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

NXFrame::Rect unite(const NXFrame::Rect& a, const NXFrame::Rect& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

// A length in points that is a whole number of pixels, in pixels.
std::optional<int> wholePixels(CGFloat points, CGFloat scale)
{
    const CGFloat pixels = points * scale;
    if (pixels != std::round(pixels)) return std::nullopt;
    return static_cast<int>(pixels);
}

}  // namespace

NXFrame::Rect NXFrame::moveContent(const UIWindow::ContentMove& move, CGRect b)
{
    const auto x = wholePixels(move.region.origin.x - b.origin.x, scale_), y = wholePixels(move.region.origin.y - b.origin.y, scale_);
    const auto w = wholePixels(move.region.size.width, scale_), h = wholePixels(move.region.size.height, scale_);
    const auto dx = wholePixels(move.by.x, scale_), dy = wholePixels(move.by.y, scale_);
    // A region or a move between pixels would not land on whole pixels:
    // the region is drawn again instead.
    if (!x || !y || !w || !h || !dx || !dy || *x < 0 || *y < 0 || *x + *w > width_ || *y + *h > height_) return {};
    const int columns = *w - std::abs(*dx), rows = *h - std::abs(*dy);
    if (columns <= 0 || rows <= 0) return {};
    auto* data = cairo_image_surface_get_data(impl_->surface);
    const size_t rowBytes = static_cast<size_t>(stride());
    const int fromX = *x + std::max(0, -*dx), toX = *x + std::max(0, *dx);
    const int fromY = *y + std::max(0, -*dy), toY = *y + std::max(0, *dy);
    // Rows in the order that reads each before it is written over.
    for (int i = 0; i < rows; ++i) {
        const int r = *dy > 0 ? rows - 1 - i : i;
        std::memmove(data + (toY + r) * rowBytes + toX * 4, data + (fromY + r) * rowBytes + fromX * 4, static_cast<size_t>(columns) * 4);
    }
    cairo_surface_mark_dirty(impl_->surface);
    return {*x, *y, *w, *h};
}

NXFrame::Rect NXFrame::draw(UIWindow* window)
{
    if (visible(*window)) layOut(*window);
    const CGRect b = window->bounds();
    const auto move = window->takeContentMove();
    CGRect part = window->takeRectNeedingDisplay();
    Rect moved;
    if (!impl_->drawn) {
        part = b;
    } else if (move) {
        cairo_surface_flush(impl_->surface);
        moved = moveContent(*move, b);
        if (moved.empty()) part = CGRectUnion(part, move->region);
    }
    impl_->drawn = true;
    // The part in whole pixels, so that the pixels at its edges are drawn
    // whole, as a full frame draws them.
    drawn_ = coveringPixels(part, b, scale_, width_, height_);
    if (!drawn_.empty()) {
        const Rect& r = drawn_;
        cairo_surface_flush(impl_->surface);
        NXSnapshotDraw(window, impl_->context.get(), CGRectMake(r.x / scale_, r.y / scale_, r.w / scale_, r.h / scale_));
        cairo_surface_flush(impl_->surface);
    }
    return unite(moved, drawn_);
}

NXFramePacer::NXFramePacer(int hz, Nanoseconds origin) : hz_(hz > 0 ? hz : 60), origin_(origin), next_(origin) {}

NXFramePacer::Nanoseconds NXFramePacer::slot(int64_t k) const
{
    constexpr int64_t kSecond = 1'000'000'000;
    // Whole seconds apart from the rest, so that k * 10^9 cannot overflow.
    return origin_ + k / hz_ * kSecond + k % hz_ * kSecond / hz_;
}

void NXFramePacer::frameShown(Nanoseconds now)
{
    constexpr int64_t kSecond = 1'000'000'000;
    // The slot `now` lies in (slots start at whole nanoseconds rounded down,
    // so the quotient may fall one short), then the one after it.
    int64_t k = now <= origin_ ? 0 : static_cast<int64_t>(static_cast<__int128>(now - origin_) * hz_ / kSecond);
    while (slot(k + 1) <= now) ++k;
    next_ = slot(k + 1);
}

NSTimeInterval NXFramePacer::restBound(UIWindow& window, Nanoseconds now) const
{
    // Marks made since the frame was taken (a view that moves on the clock
    // marks itself as it draws) wait for the next slot. The window tells them
    // only by handing them over: they are taken to look and given back.
    const CGRect marked = window.takeRectNeedingDisplay();
    if (marked.size.width > 0 && marked.size.height > 0) {
        window.setNeedsDisplayInWindowRect(marked);
        return static_cast<NSTimeInterval>(untilDue(now)) / 1e9;
    }
    if (window.isKeyWindow() && !UIApplication::sharedApplication().statusBarHidden()) return NXStatusBarSecondsToNextMinute();
    return std::numeric_limits<NSTimeInterval>::infinity();
}

NSTimeInterval NXFramePacer::lookBeforeSleep(UIWindow* window, Nanoseconds now, NSTimeInterval seconds,
                                             const std::function<bool(UIWindow&)>& show)
{
    if (!frameDue(now)) return std::min(seconds, static_cast<NSTimeInterval>(untilDue(now)) / 1e9);
    if (!window) return seconds;
    if (show(*window)) frameShown(now);
    return std::min(seconds, restBound(*window, now));
}
