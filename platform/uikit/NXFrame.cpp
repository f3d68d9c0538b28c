#include "platform/uikit/NXFrame.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/detail/NXDrawing.h"
#include "platform/uikit/detail/NXImageSurface.h"
#include "platform/uikit/detail/NXRowCover.h"

namespace {

bool visible(const UIView& v) { return !v.hidden() && v.presentation().alpha > 0.01; }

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

// A context drawing in points into a picture of pixels, which it keeps.
std::unique_ptr<CGContext> picture(cairo_surface_t* surface, CGFloat scale)
{
    auto context = std::make_unique<CGContext>(surface);
    cairo_surface_destroy(surface);  // the context keeps it
    CGContextScaleCTM(context.get(), scale, scale);
    return context;
}

// A kept layer's picture, made again with each whole frame: from memory the
// allocator keeps, not a mapping of its own each time.
std::unique_ptr<CGContext> picture(int width, int height, CGFloat scale)
{
    return picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), scale);
}

// A content layer kept apart from what lies under it (see NXFrame.h).
struct KeptLayer {
    std::weak_ptr<UIView> view;
    NXFrame::Rect region;  // where it shows, in window pixels
    // The window's size: what lies under the view, kept within the region.
    std::unique_ptr<CGContext> backdrop;
    // The view's subviews on transparent, over `covered` (the view's
    // coordinates, whole pixels), its top left at the picture's.
    std::unique_ptr<CGContext> content;
    CGRect covered{};
    NXRowCover cover;  // what each row of the content holds
};

}  // namespace

struct NXFrame::Impl {
    std::unique_ptr<CGContext> context;
    cairo_surface_t* surface = nullptr;  // the context's
    bool drawn = false;                  // the buffer holds a whole frame
    std::optional<KeptLayer> layer;
    id memoryWarnings;
};

NXFrame::NXFrame(CGSize points, CGFloat scale)
    : width_(static_cast<int>(points.width * scale + 0.5)), height_(static_cast<int>(points.height * scale + 0.5)),
      scale_(scale), impl_(std::make_unique<Impl>())
{
    // The frame lasts as long as the window and its first drawing writes it
    // whole, at the start: a buffer of huge pages.
    impl_->context = picture(NXImageSurfaceCreate(CAIRO_FORMAT_ARGB32, width_, height_), scale_);
    impl_->surface = impl_->context->surface();
    Impl* impl = impl_.get();
    impl_->memoryWarnings = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, nullptr, [impl](const std::shared_ptr<NSNotification>&) { impl->layer.reset(); });
}

NXFrame::~NXFrame()
{
    NSNotificationCenter::defaultCenter()->removeObserver(impl_->memoryWarnings.get());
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

// A part of the window (points) that falls on whole pixels of the buffer, in
// them; none when it does not or reaches past the buffer.
std::optional<NXFrame::Rect> wholePixelsOf(CGRect part, CGRect b, CGFloat scale, int width, int height)
{
    const auto x = wholePixels(part.origin.x - b.origin.x, scale), y = wholePixels(part.origin.y - b.origin.y, scale);
    const auto w = wholePixels(part.size.width, scale), h = wholePixels(part.size.height, scale);
    if (!x || !y || !w || !h || *x < 0 || *y < 0 || *x + *w > width || *y + *h > height) return std::nullopt;
    return NXFrame::Rect{*x, *y, *w, *h};
}

NXFrame::Rect intersect(const NXFrame::Rect& a, const NXFrame::Rect& b)
{
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

int64_t area(const NXFrame::Rect& r) { return r.empty() ? 0 : int64_t{r.w} * r.h; }

bool contains(CGRect outer, CGRect inner)
{
    return outer.origin.x <= inner.origin.x && outer.origin.y <= inner.origin.y && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

// What of a scroll view's content to keep: all of it, with a quarter of the
// bounds' size around them for a pull past its edges, up to half their size
// around them (four screens' worth); out to whole pixels.
CGRect layerCover(const UIScrollView& view, CGFloat scale)
{
    const CGRect b = view.bounds();
    const CGRect around = CGRectInset(b, -b.size.width / 2, -b.size.height / 2);
    const CGSize size = view.contentSize();
    const CGRect pulled = CGRectInset(b, -b.size.width / 4, -b.size.height / 4);
    const CGRect wanted = CGRectIntersection(CGRectUnion(CGRectMake(0, 0, size.width, size.height), pulled), around);
    const CGFloat left = std::floor(wanted.origin.x * scale) / scale, top = std::floor(wanted.origin.y * scale) / scale;
    const CGFloat right = std::ceil(CGRectGetMaxX(wanted) * scale) / scale, bottom = std::ceil(CGRectGetMaxY(wanted) * scale) / scale;
    return CGRectMake(left, top, right - left, bottom - top);
}

// Draws what lies under the layer's view within pixels of the window; the
// pixels drawn.
int64_t drawBackdrop(UIWindow& window, KeptLayer& layer, const NXFrame::Rect& r, CGFloat scale)
{
    if (r.empty()) return 0;
    UIView* view = layer.view.lock().get();
    NXDrawUnder(&window, view, layer.backdrop.get(), CGRectMake(r.x / scale, r.y / scale, r.w / scale, r.h / scale));
    cairo_surface_flush(layer.backdrop->surface());
    return area(r);
}

// Draws the layer's content again within a part of it (the view's
// coordinates), on transparent; the pixels drawn.
int64_t drawContent(UIView& view, KeptLayer& layer, CGRect part, CGFloat scale)
{
    cairo_surface_t* surface = layer.content->surface();
    const CGRect at = layer.covered;
    const NXFrame::Rect r = coveringPixels(part, at, scale, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    if (r.empty()) return 0;
    const CGRect points = CGRectMake(at.origin.x + r.x / scale, at.origin.y + r.y / scale, r.w / scale, r.h / scale);
    CGContextRef c = layer.content.get();
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, points.origin.x, points.origin.y, points.size.width, points.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
    NXDrawContentLayer(&view, c, points);
    cairo_surface_flush(surface);
    layer.cover.update(surface, r);
    return area(r);
}

// Draws the window within pixels of the frame (none: nothing); over `laid`,
// pixels a content layer was just laid over as a full drawing lays it, only
// what lies over the layer's view, all of it, since the laying covered it.
void drawWindow(UIWindow* window, CGContextRef context, CGFloat scale, const NXFrame::Rect& r, const NXFrame::Rect& laid,
                const UIView* layer)
{
    auto points = [scale](const NXFrame::Rect& p) { return CGRectMake(p.x / scale, p.y / scale, p.w / scale, p.h / scale); };
    const NXFrame::Rect in = intersect(r, laid);
    if (in.empty()) {
        if (!r.empty()) NXSnapshotDraw(window, context, points(r));
    } else {
        // Above and below the laid part, and beside it.
        const int right = r.x + r.w, bottom = r.y + r.h, inRight = in.x + in.w, inBottom = in.y + in.h;
        for (const NXFrame::Rect& around : {NXFrame::Rect{r.x, r.y, r.w, in.y - r.y}, NXFrame::Rect{r.x, inBottom, r.w, bottom - inBottom},
                                            NXFrame::Rect{r.x, in.y, in.x - r.x, in.h}, NXFrame::Rect{inRight, in.y, right - inRight, in.h}})
            if (!around.empty()) NXSnapshotDraw(window, context, points(around));
    }
    if (!laid.empty()) NXDrawOver(window, layer, context, points(laid));
}

// What a view and its subviews cover of the region, as one rectangle.
NXFrame::Rect covering(const UIView& view, const NXFrame::Rect& region, CGRect b, CGFloat scale, int width, int height)
{
    if (!visible(view)) return {};
    NXFrame::Rect covered = intersect(region, coveringPixels(view.convertRect(view.bounds(), nullptr), b, scale, width, height));
    if (covered.empty() && view.clipsToBounds()) return covered;
    for (const auto& sub : view.subviews()) covered = unite(covered, covering(*sub, region, b, scale, width, height));
    return covered;
}

// The pixels drawn over a content layer within the region it was laid over,
// each frame it is laid: its own indicators, drawn whole, and what the
// window draws after it there (its later siblings and theirs up the tree).
int64_t pixelsOverLayer(const UIView& layer, const NXFrame::Rect& laid, CGRect b, CGFloat scale, int width, int height)
{
    int64_t pixels = 0;
    for (const auto& sub : layer.subviews())
        if (visible(*sub) && NXDrawnOverContentLayer(*sub))
            pixels += area(intersect(laid, coveringPixels(sub->convertRect(sub->bounds(), nullptr), b, scale, width, height)));
    NXFrame::Rect over;
    for (const UIView* v = &layer; v->superview(); v = v->superview()) {
        const auto& siblings = v->superview()->subviews();
        auto later = std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
        for (++later; later < siblings.end(); ++later) over = unite(over, covering(**later, laid, b, scale, width, height));
    }
    return pixels + area(over);
}

}  // namespace

NXFrame::Rect NXFrame::moveContent(const UIWindow::ContentMove& move, CGRect b)
{
    const auto region = wholePixelsOf(move.region, b, scale_, width_, height_);
    const auto dx = wholePixels(move.by.x, scale_), dy = wholePixels(move.by.y, scale_);
    // A region or a move between pixels would not land on whole pixels:
    // the region is drawn again instead.
    if (!region || !dx || !dy) return {};
    const int x = region->x, y = region->y, w = region->w, h = region->h;
    const int columns = w - std::abs(*dx), rows = h - std::abs(*dy);
    if (columns <= 0 || rows <= 0) return {};
    auto* data = cairo_image_surface_get_data(impl_->surface);
    const size_t rowBytes = static_cast<size_t>(stride());
    const int fromX = x + std::max(0, -*dx), toX = x + std::max(0, *dx);
    const int fromY = y + std::max(0, -*dy), toY = y + std::max(0, *dy);
    // Rows in the order that reads each before it is written over.
    for (int i = 0; i < rows; ++i) {
        const int r = *dy > 0 ? rows - 1 - i : i;
        std::memmove(data + (toY + r) * rowBytes + toX * 4, data + (fromY + r) * rowBytes + fromX * 4, static_cast<size_t>(columns) * 4);
    }
    cairo_surface_mark_dirty(impl_->surface);
    return *region;
}

void NXFrame::refreshLayer(UIWindow& window, const UIWindow::LayerMarks& marks, CGRect part)
{
    auto& kept = impl_->layer;
    if (!kept) return;
    const auto view = kept->view.lock();
    // Marks kept for another view, or a view gone from the window: what the
    // pictures hold can no longer be told.
    if (!view || view->window() != &window || marks.layer.lock() != view) {
        kept.reset();
        return;
    }
    for (const CGRect& changed : marks.changed) pixelsDrawn_ += drawContent(*view, *kept, changed, scale_);
    pixelsDrawn_ += drawBackdrop(window, *kept, intersect(coveringPixels(part, window.bounds(), scale_, width_, height_), kept->region), scale_);
}

NXFrame::Rect NXFrame::composeLayer(UIWindow& window, const UIWindow::ContentMove& move)
{
    auto& kept = impl_->layer;
    const auto owner = move.layer.lock();
    auto* view = dynamic_cast<UIScrollView*>(owner.get());
    const CGRect b = window.bounds();
    const auto region = wholePixelsOf(move.region, b, scale_, width_, height_);
    if (!view || !region) {
        kept.reset();
        return {};
    }
    if (kept && (kept->view.lock() != owner || !(kept->region == *region)))
        kept.reset();
    if (!kept) {
        kept = KeptLayer{owner, *region, picture(width_, height_, scale_), nullptr, CGRectZero, {}};
        pixelsDrawn_ += drawBackdrop(window, *kept, *region, scale_);
    }
    if (!kept->content || !contains(kept->covered, view->bounds())) {
        kept->covered = layerCover(*view, scale_);
        kept->content = picture(static_cast<int>(std::lround(kept->covered.size.width * scale_)),
                                static_cast<int>(std::lround(kept->covered.size.height * scale_)), scale_);
        CGContextTranslateCTM(kept->content.get(), -kept->covered.origin.x, -kept->covered.origin.y);
        kept->cover.reset(cairo_image_surface_get_width(kept->content->surface()), cairo_image_surface_get_height(kept->content->surface()));
        pixelsDrawn_ += drawContent(*view, *kept, kept->covered, scale_);
    }
    // Where the kept content's top left lies in the window now.
    const CGPoint at = view->convertPoint(kept->covered.origin, nullptr);
    const auto x = wholePixels(at.x - b.origin.x, scale_), y = wholePixels(at.y - b.origin.y, scale_);
    if (!x || !y) return {};
    kept->cover.compose(impl_->surface, kept->backdrop->surface(), kept->content->surface(), *region, *x, *y);
    return *region;
}

NXFrame::Rect NXFrame::draw(UIWindow* window)
{
    if (visible(*window)) layOut(*window);
    const CGRect b = window->bounds();
    const auto move = window->takeContentMove();
    const auto layerMarks = window->takeLayerMarks();
    CGRect part = window->takeRectNeedingDisplay();
    pixelsDrawn_ = 0;
    Rect moved;
    // A content layer laid this frame whose region shows nothing but it, what
    // lies under it and what is drawn over it.
    std::shared_ptr<UIView> laid;
    if (!impl_->drawn || part == b) {
        // A whole frame: marks made meanwhile may have been skipped, so
        // nothing kept can be trusted.
        impl_->layer.reset();
        part = b;
    } else {
        cairo_surface_flush(impl_->surface);
        refreshLayer(*window, layerMarks, part);
        if (move) {
            if (move->layered) {
                moved = composeLayer(*window, *move);
                if (auto view = move->layer.lock(); !moved.empty() && view && view->showsContentLayerOver(move->region)) laid = std::move(view);
                // Laid where more than it shows: the region is drawn whole
                // over it, what lies over the content included.
                else if (!moved.empty()) part = CGRectUnion(part, move->region);
            } else {
                // Pixels moved under a kept backdrop or within a kept content
                // change it unmarked.
                if (impl_->layer && !intersect(impl_->layer->region, coveringPixels(move->region, b, scale_, width_, height_)).empty())
                    impl_->layer.reset();
                moved = moveContent(*move, b);
            }
            if (moved.empty()) part = CGRectUnion(part, move->region);
        }
    }
    impl_->drawn = true;
    // The part in whole pixels, so that the pixels at its edges are drawn
    // whole, as a full frame draws them.
    drawn_ = coveringPixels(part, b, scale_, width_, height_);
    if (!drawn_.empty() || laid) {
        cairo_surface_flush(impl_->surface);
        drawWindow(window, impl_->context.get(), scale_, drawn_, laid ? moved : Rect{}, laid.get());
        cairo_surface_flush(impl_->surface);
    }
    pixelsDrawn_ += area(drawn_);
    if (laid) pixelsDrawn_ += pixelsOverLayer(*laid, moved, b, scale_, width_, height_);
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
