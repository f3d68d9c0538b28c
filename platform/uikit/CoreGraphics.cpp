/*
 * Implements the Core Graphics drawing calls on top of cairo. A context pairs a cairo context,
 * which holds the path, clip, matrix and line style, with a stack of its own states for fill,
 * stroke, alpha and shadow; save and restore move both together. Painting goes through
 * CGContextDrawPath, which draws the shadow first where there is one and picks its colour or
 * pattern with useSource. Paths as objects are lists of elements replayed into a context. The
 * UIGraphics calls keep a stack of current contexts for each thread, and image contexts are owned
 * by a second stack beside it.
 */
#include "platform/uikit/CoreGraphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/detail/NXBorrowedPixels.h"
#include "platform/uikit/detail/NXDrawing.h"
#include "platform/uikit/detail/NXImageSurface.h"

// ---- Images --------------------------------------------------------------------

CGImage::CGImage(cairo_surface_t* surface, std::shared_ptr<const void> owner) : surface_(surface), owner_(std::move(owner)) {}

// The surface goes first and owner_ after it, as members are destroyed after this body; a borrowed
// buffer therefore outlives the surface that points into it.
CGImage::~CGImage() { cairo_surface_destroy(surface_); }

size_t CGImage::width() const { return static_cast<size_t>(cairo_image_surface_get_width(surface_)); }
size_t CGImage::height() const { return static_cast<size_t>(cairo_image_surface_get_height(surface_)); }

CGImageRef CGImageCreateWithBGRXBuffer(void* data, size_t width, size_t height, size_t bytesPerRow, std::shared_ptr<const void> owner)
{
    // A row needs four bytes for each pixel and may have padding in whole pixels: a width of 10
    // needs at least 40 bytes, and 44 is accepted while 42 is not. 32767 is the largest side
    // cairo's image surfaces take.
    if (!data || width == 0 || height == 0 || width > 32767 || height > 32767 || bytesPerRow < width * 4 || bytesPerRow % 4 != 0)
        return nullptr;
    // Cairo's RGB24 is exactly this layout on a little-endian machine: no copy.
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), CAIRO_FORMAT_RGB24,
                                                             static_cast<int>(width), static_cast<int>(height),
                                                             static_cast<int>(bytesPerRow));
    // Cairo answers a failure with a surface in an error state, not with null, and that one is
    // released like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The mark tells the drawing code that the pixels can change behind cairo's back:
    // CGContextDrawImage then marks the surface dirty before each use, and useSource keeps no
    // resampled tile of it.
    NXSetPixelsBorrowed(s);
    return std::make_shared<CGImage>(s, std::move(owner));
}

// ---- Colour spaces and gradients ---------------------------------------------------

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return std::make_shared<CGColorSpace>(CGColorSpace{kCGColorSpaceModelRGB}); }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() { return std::make_shared<CGColorSpace>(CGColorSpace{kCGColorSpaceModelMonochrome}); }

static CGFloat stopLocation(const CGFloat* locations, size_t i, size_t count)
{
    if (locations) return locations[i];
    // Without locations the stops are spread evenly from 0 to 1: three of them lie at 0, 0.5 and
    // 1. A single stop lies at 0, which also avoids dividing by zero.
    return count > 1 ? static_cast<CGFloat>(i) / static_cast<CGFloat>(count - 1) : 0;
}

CGGradientRef CGGradientCreateWithColorComponents(const CGColorSpaceRef& space, const CGFloat* components,
                                                  const CGFloat* locations, size_t count)
{
    if (!components || count == 0) return nullptr;
    auto g = std::make_shared<CGGradient>();
    const bool gray = space && space->model == kCGColorSpaceModelMonochrome;
    for (size_t i = 0; i < count; ++i) {
        // Gray stops take two numbers, white and alpha, and others four, so the array must hold
        // count times two or four values. A null space is read as RGB.
        const CGFloat* c = components + i * (gray ? 2 : 4);
        const CGFloat loc = stopLocation(locations, i, count);
        g->stops.push_back(gray ? CGGradientStop{loc, c[0], c[0], c[0], c[1]} : CGGradientStop{loc, c[0], c[1], c[2], c[3]});
    }
    return g;
}

CGGradientRef CGGradientCreateWithColors(const CGColorSpaceRef&, const std::vector<CGColorRef>& colors, const CGFloat* locations)
{
    if (colors.empty()) return nullptr;
    auto g = std::make_shared<CGGradient>();
    for (size_t i = 0; i < colors.size(); ++i) {
        const auto& c = colors[i];
        // A null colour is left out but still counts in the spacing: the second of three missing
        // leaves stops at 0 and 1. If all are null the gradient has no stops, and drawing it does
        // nothing.
        if (!c) continue;
        g->stops.push_back(CGGradientStop{stopLocation(locations, i, colors.size()), c->red, c->green, c->blue, c->alpha});
    }
    return g;
}

// ---- The context -----------------------------------------------------------------------

CGContext::CGContext(cairo_surface_t* surface) : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface)), states_(1)
{
}

CGContext::~CGContext()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CGContext::save()
{
    cairo_save(cr_);
    // The new state starts as a copy of the current one, as cairo's does. The first entry, made by
    // the constructor, is never popped, so state() always has one to give.
    states_.push_back(states_.back());
}

void CGContext::restore()
{
    if (states_.size() < 2) return;  // unbalanced restore: nothing to pop
    states_.pop_back();
    cairo_restore(cr_);
}

namespace {

// A pattern picture resampled once at the device's pixels, for each factor
// it is drawn at again (2, 4 and 8 device pixels to one of its own), kept
// with the picture's surface and gone with it. A picture filled once at a
// factor (the splash's background, drawn for the first picture) is sampled as
// it goes: a tile would cost it that sampling and a copy more.
constexpr int kDeviceTileFactors[] = {2, 4, 8};
// 1048576 pixels, counted on the tile and not on the picture. A picture of 256 by 256 makes 1024
// by 1024 at factor 4, which just fits, while at factor 8 it is over the limit.
constexpr int64_t kDeviceTileMostPixels = 1 << 20;
// Both arrays run parallel to kDeviceTileFactors. The struct owns the tiles; usedAt remembers that
// a factor has been asked for once.
struct DeviceTiles {
    cairo_surface_t* byFactor[std::size(kDeviceTileFactors)] = {};
    bool usedAt[std::size(kDeviceTileFactors)] = {};
};
const cairo_user_data_key_t kDeviceTilesKey{};
std::atomic<uint64_t> deviceTilesMade{0};

std::mutex& deviceTilesMutex()
{
    static auto* m = new std::mutex;  // never destroyed: a thread may still draw at exit
    return *m;
}

// Cairo calls this when the picture's surface is destroyed, so the tiles need no clearing
// elsewhere.
void forgetDeviceTiles(void* data)
{
    auto* tiles = static_cast<DeviceTiles*>(data);
    for (cairo_surface_t* t : tiles->byFactor)
        if (t) cairo_surface_destroy(t);
    delete tiles;
}

// The picture as a repeating pattern samples it when kDeviceTileFactors[k]
// device pixels show each of its pixels: drawn the same way once, a tile as
// many times as wide and high, so that a fill repeats the tile pixel for
// pixel instead of filtering every pixel it covers again. Null at the
// picture's first fill at that factor, and when it cannot be made.
cairo_surface_t* deviceTile(cairo_surface_t* picture, size_t k)
{
    // Held until the tile is finished, so two threads filling with the same picture neither make
    // it twice nor see it half drawn.
    std::lock_guard lock(deviceTilesMutex());
    auto* tiles = static_cast<DeviceTiles*>(cairo_surface_get_user_data(picture, &kDeviceTilesKey));
    if (!tiles) {
        tiles = new DeviceTiles;
        // When cairo refuses the data it does not take it over, so it is freed here.
        if (cairo_surface_set_user_data(picture, &kDeviceTilesKey, tiles, forgetDeviceTiles) != CAIRO_STATUS_SUCCESS) {
            forgetDeviceTiles(tiles);
            return nullptr;
        }
    }
    if (tiles->byFactor[k]) return tiles->byFactor[k];
    // The exchange notes this fill and tells whether there was an earlier one: the first fill gets
    // null, the second makes the tile, later ones find it above.
    if (!std::exchange(tiles->usedAt[k], true)) return nullptr;
    const int factor = kDeviceTileFactors[k];
    const int64_t w = int64_t{cairo_image_surface_get_width(picture)} * factor, h = int64_t{cairo_image_surface_get_height(picture)} * factor;
    if (w * h > kDeviceTileMostPixels) return nullptr;  // a large picture is sampled as it is drawn
    cairo_surface_t* tile = cairo_image_surface_create(cairo_image_surface_get_format(picture), static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(tile);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(picture);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // A pattern matrix leads from the place drawn to the place sampled, hence the inverse: at
    // factor 2, tile position 5 reads picture position 2.5.
    cairo_matrix_init_scale(&m, 1.0 / factor, 1.0 / factor);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        // byFactor stays null, so the next fill at this factor tries again.
        cairo_surface_destroy(tile);
        return nullptr;
    }
    ++deviceTilesMade;
    tiles->byFactor[k] = tile;
    return tile;
}

// Which of kDeviceTileFactors shows each pixel of a pattern picture of
// `scale` under the context's transform, when the tile made at that factor
// repeats exactly what the picture's own pattern samples: an upright
// transform, the pattern's origin on a whole device pixel, and a factor
// whose inverse the pixel pipeline's fixed point holds exactly (a power of
// two), so that no sampling position rounds differently. None otherwise.
std::optional<size_t> deviceTileFactor(const cairo_matrix_t& ctm, CGFloat scale)
{
    // The first test rules out turned, skewed and unevenly scaled drawing; a scale of zero or less
    // could not be divided by.
    if (ctm.xy != 0 || ctm.yx != 0 || ctm.xx != ctm.yy || scale <= 0) return std::nullopt;
    if (ctm.x0 != std::floor(ctm.x0) || ctm.y0 != std::floor(ctm.y0)) return std::nullopt;
    // The comparison is exact. A transform of 4 with a picture at scale 2 shows each picture pixel
    // as 2 by 2 device pixels, which is index 0; a ratio of 1 or 3 matches no factor.
    for (size_t k = 0; k < std::size(kDeviceTileFactors); ++k)
        if (ctm.xx / scale == kDeviceTileFactors[k]) return k;
    return std::nullopt;
}

}  // namespace

uint64_t NXPatternTilesMade() { return deviceTilesMade; }

void CGContext::useSource(const Paint& paint)
{
    // A pattern without an image falls through to the plain colour below.
    if (paint.pattern && paint.pattern->CGImage()) {
        cairo_surface_t* picture = paint.pattern->CGImage()->surface();
        cairo_matrix_t ctm, m;
        cairo_get_matrix(cr_, &ctm);
        const auto factor = deviceTileFactor(ctm, paint.pattern->scale());
        // A picture over a buffer its owner writes is never kept resampled.
        cairo_surface_t* tile = factor && !NXPixelsBorrowed(picture) ? deviceTile(picture, *factor) : nullptr;
        // The tile's pixels are the device's: the pattern space is the device's
        // from the pattern's origin.
        if (tile) cairo_matrix_init_scale(&m, ctm.xx, ctm.yy);
        else cairo_matrix_init_scale(&m, paint.pattern->scale(), paint.pattern->scale());
        // Both matrices sample the same spot. With a transform of 4 and a picture at scale 2, one
        // unit along is tile pixel 4, made at factor 2 from picture pixel 2, and the picture's own
        // matrix gives pixel 2 as well.
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tile ? tile : picture);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr_, p);
        // The context holds its own reference to the pattern from here on.
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(cr_, paint.r, paint.g, paint.b, paint.a * state().alpha);
}

// A box blur run three times over the alpha channel approximates the Gaussian
// blur of the platform's shadows.
static void blurAlpha(unsigned char* data, int width, int height, int stride, int radius)
{
    if (radius <= 0) return;
    // Results go to a buffer first, because the moving window still has to subtract original
    // values behind the current pixel. It is as long as the longer side, to serve both rows and
    // columns.
    std::vector<unsigned char> tmp(static_cast<size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
            int sum = 0;
            // The window starts centred on pixel 0, with the edge pixel repeated for places
            // outside the row.
            for (int x = -radius; x <= radius; ++x) sum += row[std::clamp(x, 0, width - 1)];
            for (int x = 0; x < width; ++x) {
                tmp[static_cast<size_t>(x)] = static_cast<unsigned char>(sum / (2 * radius + 1));
                // Moving one pixel on adds the value entering the window and drops the one leaving
                // it, so the cost does not grow with the radius. With radius 1, the row 0 0 90 0 0
                // becomes 0 30 30 30 0 in one pass.
                sum += row[std::min(x + radius + 1, width - 1)] - row[std::max(x - radius, 0)];
            }
            std::memcpy(row, tmp.data(), static_cast<size_t>(width));
        }
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            // The clamp repeats the edge rows, as the clamped indices do for the row ends above.
            auto at = [&](int y) -> unsigned char& { return data[static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * stride + x]; };
            for (int y = -radius; y <= radius; ++y) sum += at(y);
            for (int y = 0; y < height; ++y) {
                tmp[static_cast<size_t>(y)] = static_cast<unsigned char>(sum / (2 * radius + 1));
                sum += at(y + radius + 1) - at(y - radius);
            }
            for (int y = 0; y < height; ++y) at(y) = tmp[static_cast<size_t>(y)];
        }
    }
}

// What a shape's outline takes from the context beyond its path.
static void copyShapeStyle(cairo_t* from, cairo_t* to)
{
    // A new cairo context starts with cairo's defaults; without these a stroked shape would cast a
    // shadow of another width or dash. The clip is left out deliberately, since the whole shape
    // casts the shadow.
    cairo_set_line_width(to, cairo_get_line_width(from));
    cairo_set_line_cap(to, cairo_get_line_cap(from));
    cairo_set_line_join(to, cairo_get_line_join(from));
    cairo_set_miter_limit(to, cairo_get_miter_limit(from));
    cairo_set_fill_rule(to, cairo_get_fill_rule(from));
    cairo_set_antialias(to, cairo_get_antialias(from));
    cairo_set_tolerance(to, cairo_get_tolerance(from));
    // With no dashes the count is 0, and setting zero dashes gives a solid line.
    std::vector<double> dashes(static_cast<size_t>(cairo_get_dash_count(from)));
    double offset = 0;
    cairo_get_dash(from, dashes.data(), &offset);
    cairo_set_dash(to, dashes.data(), static_cast<int>(dashes.size()), offset);
}

void CGContext::drawShadowOf(const std::function<void()>& draw)
{
    // Draw the shape's coverage, blur it and paint the shadow colour through
    // it at the offset; the caller then draws the shape itself over it. The
    // shadow comes from the whole shape and only its painting is clipped, as
    // the platform's does: a shape partly clipped away still casts all of its
    // shadow, and a frame that redraws a small part gives the pixels a whole
    // drawing gives there.
    const State s = state();
    // Only the coverage a shadow inside the clip can come from is drawn: the
    // clip's pixels moved back by the offset and widened by what the blur's
    // three passes reach.
    const int radius = static_cast<int>(std::lround(s.shadowBlur / 2)), reach = 3 * radius;
    double x1, y1, x2, y2;
    cairo_save(cr_);
    // Under the identity matrix the clip's extents come in device pixels, which is also what the
    // shadow's offset is measured in: it is neither scaled nor turned by the transform.
    cairo_identity_matrix(cr_);
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_restore(cr_);
    const int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
    const int left = std::max(0, static_cast<int>(std::floor(x1 - s.shadowOffset.width)) - reach);
    // For a blur of 4 the radius is 2 and the reach 6. With an offset of 3 down and a clip from
    // row 100 to 120, the mask runs from row 91 to 123, within the surface.
    const int top = std::max(0, static_cast<int>(std::floor(y1 - s.shadowOffset.height)) - reach);
    const int right = std::min(w, static_cast<int>(std::ceil(x2 - s.shadowOffset.width)) + reach);
    const int bottom = std::min(h, static_cast<int>(std::ceil(y2 - s.shadowOffset.height)) + reach);
    // Nothing inside the clip can receive a shadow, and a mask of no size or less could not be
    // made.
    if (right <= left || bottom <= top) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
    cairo_t* mc = cairo_create(mask);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    // Shifts the drawing so that device pixel (left, top) falls on the mask's pixel (0, 0).
    ctm.x0 -= left, ctm.y0 -= top;
    cairo_set_matrix(mc, &ctm);
    copyShapeStyle(cr_, mc);
    // The drawing goes through the context, so it is pointed at the mask
    // for the while.
    cairo_t* const target = std::exchange(cr_, mc);
    draw();
    // Put back before anything else is painted; until then every call on this context draws into
    // the mask.
    cr_ = target;
    cairo_destroy(mc);
    // The blur writes the mask's bytes directly, so cairo must finish its own drawing before and
    // be told of the change after.
    cairo_surface_flush(mask);
    blurAlpha(cairo_image_surface_get_data(mask), right - left, bottom - top, cairo_image_surface_get_stride(mask), radius);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_rgba(cr_, s.shadowRGBA[0], s.shadowRGBA[1], s.shadowRGBA[2], s.shadowRGBA[3] * s.alpha);
    // Puts the mask back where it was cut out, moved by the offset. The context's own clip is in
    // force again here and cuts what is painted.
    cairo_mask_surface(cr_, mask, left + s.shadowOffset.width, top + s.shadowOffset.height);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
}

void CGContextSaveGState(CGContextRef c) { if (c) c->save(); }
void CGContextRestoreGState(CGContextRef c) { if (c) c->restore(); }

static CGContext::Paint paintOf(const CGColorRef& color)
{
    // A null colour becomes a fully transparent paint, not black.
    if (!color) return CGContext::Paint{0, 0, 0, 0, nullptr};
    return CGContext::Paint{color->red, color->green, color->blue, color->alpha, color->patternImage()};
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) { if (c) c->state().fill = {r, g, b, a, nullptr}; }
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) { if (c) c->state().stroke = {r, g, b, a, nullptr}; }
void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) { CGContextSetRGBFillColor(c, gray, gray, gray, a); }
void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) { CGContextSetRGBStrokeColor(c, gray, gray, gray, a); }
void CGContextSetFillColorWithColor(CGContextRef c, const CGColorRef& color) { if (c) c->state().fill = paintOf(color); }
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColorRef& color) { if (c) c->state().stroke = paintOf(color); }
// Reads four numbers, red, green, blue and alpha, whatever colour space the caller has in mind.
void CGContextSetFillColor(CGContextRef c, const CGFloat* k) { if (k) CGContextSetRGBFillColor(c, k[0], k[1], k[2], k[3]); }
void CGContextSetStrokeColor(CGContextRef c, const CGFloat* k) { if (k) CGContextSetRGBStrokeColor(c, k[0], k[1], k[2], k[3]); }
void CGContextSetAlpha(CGContextRef c, CGFloat alpha) { if (c) c->state().alpha = std::clamp(alpha, 0.0, 1.0); }
void CGContextSetLineWidth(CGContextRef c, CGFloat width) { if (c) cairo_set_line_width(c->cairo(), width); }

void CGContextSetLineCap(CGContextRef c, CGLineCap cap)
{
    if (!c) return;
    cairo_set_line_cap(c->cairo(), cap == kCGLineCapRound ? CAIRO_LINE_CAP_ROUND : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

void CGContextSetLineJoin(CGContextRef c, CGLineJoin join)
{
    if (!c) return;
    cairo_set_line_join(c->cairo(), join == kCGLineJoinRound ? CAIRO_LINE_JOIN_ROUND : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
}

void CGContextSetMiterLimit(CGContextRef c, CGFloat limit)
{
    if (c) cairo_set_miter_limit(c->cairo(), limit);
}

void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, size_t count)
{
    if (!c) return;
    // Null lengths pass a count of 0, which turns dashing off.
    cairo_set_dash(c->cairo(), lengths, lengths ? static_cast<int>(count) : 0, phase);
}

void CGContextSetShouldAntialias(CGContextRef c, bool antialias)
{
    if (!c) return;
    c->state().antialias = antialias;
    cairo_set_antialias(c->cairo(), antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContextSetAllowsAntialiasing(CGContextRef c, bool allow) { CGContextSetShouldAntialias(c, allow); }

void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode)
{
    if (!c) return;
    c->state().blendMode = mode;
    // Clear and copy have operators of their own; every other mode is drawn as normal source-over.
    cairo_set_operator(c->cairo(), mode == kCGBlendModeClear ? CAIRO_OPERATOR_CLEAR : mode == kCGBlendModeCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void CGContextSetShadowWithColor(CGContextRef c, CGSize offset, CGFloat blur, const CGColorRef& color)
{
    if (!c) return;
    auto& s = c->state();
    s.shadowOffset = offset;
    // A negative blur counts as none. The colour is stored as plain numbers, so a pattern colour
    // gives just its components here.
    s.shadowBlur = std::max(blur, 0.0);
    const auto p = paintOf(color);
    s.shadowRGBA[0] = p.r;
    s.shadowRGBA[1] = p.g;
    s.shadowRGBA[2] = p.b;
    s.shadowRGBA[3] = p.a;
}

void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur)
{
    // The default shadow is black at one third alpha.
    CGContextSetShadowWithColor(c, offset, blur, UIColor::colorWithWhite(0, 1.0 / 3));
}

void CGContextBeginPath(CGContextRef c) { if (c) cairo_new_path(c->cairo()); }
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) { if (c) cairo_move_to(c->cairo(), x, y); }
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) { if (c) cairo_line_to(c->cairo(), x, y); }

void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, int clockwise)
{
    if (!c) return;
    // A sweep of a whole turn or more against the direction is a full circle
    // (cairo would reduce it to nothing).
    constexpr double kTurn = 2 * M_PI;
    if (clockwise) {
        // From 0 to 2 pi becomes 0 to -2 pi, a full circle in the asked direction. The small
        // margin lets a turn that rounding left just short of whole still count.
        if (endAngle - startAngle >= kTurn - 1e-6) endAngle = startAngle - kTurn;
        cairo_arc_negative(c->cairo(), x, y, radius, startAngle, endAngle);
    } else {
        if (startAngle - endAngle >= kTurn - 1e-6) endAngle = startAngle + kTurn;
        cairo_arc(c->cairo(), x, y, radius, startAngle, endAngle);
    }
}

void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    if (!c) return;
    cairo_t* cr = c->cairo();
    // With no current point the path begins at the corner itself; the incoming length is then 0
    // and the test below ends with a plain line.
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, x1, y1);
    double x0, y0;
    cairo_get_current_point(cr, &x0, &y0);
    double v1x = x0 - x1, v1y = y0 - y1, v2x = x2 - x1, v2y = y2 - y1;
    const double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    const double cross = v1x * v2y - v1y * v2x;
    // No rounding is possible without a radius, with a side of no length, or with sides on one
    // line. The cross product is compared with the product of the lengths, so the last test
    // depends on the angle and not on the size; past it, the tangent and sine below are not zero.
    if (radius <= 0 || l1 == 0 || l2 == 0 || std::fabs(cross) < 1e-12 * l1 * l2) {
        cairo_line_to(cr, x1, y1);
        return;
    }
    v1x /= l1; v1y /= l1; v2x /= l2; v2y /= l2;
    const double angle = std::acos(std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0));
    // Distance from the corner to where the circle touches each side. From (0, 0) round the corner
    // (10, 0) towards (10, 10) with radius 5, the angle is 90 degrees and the distance 5, so the
    // arc runs from (5, 0) to (10, 5).
    const double dist = radius / std::tan(angle / 2);
    const double t1x = x1 + v1x * dist, t1y = y1 + v1y * dist, t2x = x1 + v2x * dist, t2y = y1 + v2y * dist;
    double bx = v1x + v2x, by = v1y + v2y;
    const double bl = std::hypot(bx, by);
    bx /= bl; by /= bl;
    // The centre lies on the line halving the angle, radius / sin(angle / 2) from the corner: in
    // that example 7.07 along (-0.707, 0.707), which is (5, 5).
    const double cx = x1 + bx * radius / std::sin(angle / 2), cy = y1 + by * radius / std::sin(angle / 2);
    const double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
    // Joins the current point to the start of the arc. The path ends where the arc does, not at
    // (x2, y2).
    cairo_line_to(cr, t1x, t1y);
    // The turn from the incoming direction (-v1) to the outgoing one (v2).
    if (-cross > 0) cairo_arc(cr, cx, cy, radius, a1, a2);
    else cairo_arc_negative(cr, cx, cy, radius, a1, a2);
}

void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (c) cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContextAddQuadCurveToPoint(CGContextRef c, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (!c) return;
    cairo_t* cr = c->cairo();
    double x0, y0;
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, cpx, cpy);
    cairo_get_current_point(cr, &x0, &y0);
    // Cairo has cubic curves only; each control point lies two thirds of the way from an end to
    // the single one. From (0, 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2), and the curve is
    // exactly the same.
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x), y + 2.0 / 3 * (cpy - y), x, y);
}

void CGContextClosePath(CGContextRef c) { if (c) cairo_close_path(c->cairo()); }
void CGContextAddRect(CGContextRef c, CGRect r) { if (c) cairo_rectangle(c->cairo(), r.origin.x, r.origin.y, r.size.width, r.size.height); }

void CGContextAddEllipseInRect(CGContextRef c, CGRect r)
{
    // An empty rectangle adds nothing; scaling by zero would put the whole cairo context in an
    // error state.
    if (!c || r.size.width <= 0 || r.size.height <= 0) return;
    cairo_t* cr = c->cairo();
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // Starts a fresh subpath, so no line is drawn from the current point to the ellipse.
    cairo_new_sub_path(cr);
    cairo_translate(cr, CGRectGetMidX(r), CGRectGetMidY(r));
    cairo_scale(cr, r.size.width / 2, r.size.height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The points were transformed as they were added, so the ellipse stays while the matrix goes
    // back; a later stroke then has an even width instead of one stretched with the unit circle.
    cairo_set_matrix(cr, &saved);
    cairo_close_path(cr);
}

CGPoint CGContextGetPathCurrentPoint(CGContextRef c)
{
    // A path without a current point answers (0, 0), which cannot be told from a point really
    // there.
    if (!c || !cairo_has_current_point(c->cairo())) return CGPointZero;
    double x, y;
    cairo_get_current_point(c->cairo(), &x, &y);
    return CGPointMake(x, y);
}

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode)
{
    if (!c) return;
    const bool fill = mode != kCGPathStroke, stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    const bool evenOdd = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    // The path is copied because the shape may be drawn twice, once into the shadow's mask and
    // once into the target, and the mask's context starts without a path.
    cairo_path_t* path = cairo_copy_path(c->cairo());
    // The context's cairo is asked for each time: a shadow draws the shape
    // into one of its own first.
    c->withShadow([&] {
        cairo_t* cr = c->cairo();
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        if (fill) {
            cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            c->useSource(c->state().fill);
            // The path is kept so that the stroke can follow it; the stroke comes second and
            // covers the fill's edge.
            cairo_fill_preserve(cr);
        }
        if (stroke) {
            c->useSource(c->state().stroke);
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
    });
    cairo_path_destroy(path);
    // Drawing uses the path up, so the next shape starts with an empty one.
    cairo_new_path(c->cairo());
}

void CGContextFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef c) { CGContextDrawPath(c, kCGPathStroke); }

void CGContextFillRect(CGContextRef c, CGRect rect)
{
    // Any path under construction is dropped here, as in the other calls that fill or stroke a
    // given shape.
    CGContextBeginPath(c);
    CGContextAddRect(c, rect);
    CGContextFillPath(c);
}

void CGContextStrokeRect(CGContextRef c, CGRect rect)
{
    CGContextBeginPath(c);
    CGContextAddRect(c, rect);
    CGContextStrokePath(c);
}

void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, CGFloat width)
{
    if (!c) return;
    const double saved = cairo_get_line_width(c->cairo());
    cairo_set_line_width(c->cairo(), width);
    CGContextStrokeRect(c, rect);
    // The line width is put back by hand, so nothing else of the context's state is touched.
    cairo_set_line_width(c->cairo(), saved);
}

void CGContextFillEllipseInRect(CGContextRef c, CGRect rect)
{
    CGContextBeginPath(c);
    CGContextAddEllipseInRect(c, rect);
    CGContextFillPath(c);
}

void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect)
{
    CGContextBeginPath(c);
    CGContextAddEllipseInRect(c, rect);
    CGContextStrokePath(c);
}

void CGContextClearRect(CGContextRef c, CGRect r)
{
    if (!c) return;
    cairo_t* cr = c->cairo();
    // Clears straight through cairo, within the clip, so shadow, alpha and blend mode play no
    // part; the restore brings the operator back. The path is not part of cairo's saved state and
    // is lost.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGContextClip(CGContextRef c)
{
    if (!c) return;
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
    // The clip can only shrink: each one is cut with those before it, and just a restore to an
    // earlier save widens it again. Cairo empties the path as it clips.
    cairo_clip(c->cairo());
}

void CGContextEOClip(CGContextRef c)
{
    if (!c) return;
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(c->cairo());
}

void CGContextClipToRect(CGContextRef c, CGRect rect)
{
    if (!c) return;
    cairo_path_t* path = cairo_copy_path(c->cairo());  // clipping to a rectangle leaves the path alone
    cairo_new_path(c->cairo());
    CGContextAddRect(c, rect);
    CGContextClip(c);
    // Added back after the clip, which would otherwise have used it up as part of the shape.
    cairo_append_path(c->cairo(), path);
    cairo_path_destroy(path);
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) { if (c) cairo_translate(c->cairo(), tx, ty); }
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) { if (c) cairo_scale(c->cairo(), sx, sy); }
void CGContextRotateCTM(CGContextRef c, CGFloat angle) { if (c) cairo_rotate(c->cairo(), angle); }

void CGContextConcatCTM(CGContextRef c, const CGAffineTransform& t)
{
    if (!c) return;
    // Cairo's fields stand in the order xx, yx, xy, yy, x0, y0, matching a, b, c, d, tx, ty;
    // CGContextGetCTM reads them back in the same order.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(c->cairo(), &m);
}

CGAffineTransform CGContextGetCTM(CGContextRef c)
{
    if (!c) return CGAffineTransformIdentity;
    cairo_matrix_t m;
    cairo_get_matrix(c->cairo(), &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void NXContextAddRoundedRect(CGContextRef c, CGRect r, CGFloat topRadius, CGFloat bottomRadius)
{
    // Half the shorter side at most, so that neighbouring arcs do not overlap: in a 100 by 20
    // rectangle a radius of 15 becomes 10.
    const CGFloat limit = std::min(r.size.width, r.size.height) / 2;
    topRadius = std::clamp<CGFloat>(topRadius, 0, limit);
    bottomRadius = std::clamp<CGFloat>(bottomRadius, 0, limit);
    // Starts halfway up the left side, so every corner has a stretch of side before it and each
    // arc call aims at the middle of the next side. A radius of 0 gives a plain corner.
    CGContextMoveToPoint(c, CGRectGetMinX(r), CGRectGetMidY(r));
    CGContextAddArcToPoint(c, CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetMidX(r), CGRectGetMinY(r), topRadius);
    CGContextAddArcToPoint(c, CGRectGetMaxX(r), CGRectGetMinY(r), CGRectGetMaxX(r), CGRectGetMidY(r), topRadius);
    CGContextAddArcToPoint(c, CGRectGetMaxX(r), CGRectGetMaxY(r), CGRectGetMidX(r), CGRectGetMaxY(r), bottomRadius);
    CGContextAddArcToPoint(c, CGRectGetMinX(r), CGRectGetMaxY(r), CGRectGetMinX(r), CGRectGetMidY(r), bottomRadius);
    CGContextClosePath(c);
}

// Clips to the half plane on the far side of the line through p
// perpendicular to the direction d.
static void clipHalfPlane(cairo_t* cr, CGPoint p, double dx, double dy)
{
    constexpr double big = 1e6;
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    // Turns the axes so that d points along x; the rectangle from x = 0 onward is then the far
    // side of the line, big enough to stand for a half plane.
    cairo_rotate(cr, std::atan2(dy, dx));
    cairo_rectangle(cr, 0, -big, big, 2 * big);
    cairo_restore(cr);  // the path survives the restore; the matrix does not
    cairo_clip(cr);
}

void CGContextDrawLinearGradient(CGContextRef c, const CGGradientRef& gradient, CGPoint start, CGPoint end, unsigned options)
{
    if (!c || !gradient || gradient->stops.empty()) return;
    cairo_t* cr = c->cairo();
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const auto& s : gradient->stops) cairo_pattern_add_color_stop_rgba(p, s.location, s.red, s.green, s.blue, s.alpha);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_new_path(cr);
    const double dx = end.x - start.x, dy = end.y - start.y;
    // Each missing option cuts off one end. From (0, 0) to (0, 100) without options, the first
    // clip leaves y from 0 up and the second, with the direction reversed, leaves y up to 100.
    // With an option set, the end colour runs on past that end.
    if (!(options & kCGGradientDrawsBeforeStartLocation)) clipHalfPlane(cr, start, dx, dy);
    if (!(options & kCGGradientDrawsAfterEndLocation)) clipHalfPlane(cr, end, -dx, -dy);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, c->state().alpha);
    // Takes away the half-plane clips together with the source.
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image)
{
    // A side of no length would make the matrix below impossible to invert.
    if (!c || !image || rect.size.width == 0 || rect.size.height == 0) return;
    cairo_t* cr = c->cairo();
    if (NXPixelsBorrowed(image->surface())) cairo_surface_mark_dirty(image->surface());  // its owner may have written it since
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    // The negative scale draws the image's first row at the rectangle's greatest y. In (10, 20,
    // 50, 40) an image 80 rows high has its row 0 at y = 60 and its end at 60 - 80 * 0.5 = 20.
    cairo_scale(cr, rect.size.width / static_cast<double>(image->width()), -rect.size.height / static_cast<double>(image->height()));
    cairo_rectangle(cr, 0, 0, static_cast<double>(image->width()), static_cast<double>(image->height()));
    cairo_clip(cr);
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    // Smoothing at the image's edge then repeats the edge pixels instead of mixing in
    // transparency; the clip above keeps the repeated pixels out of sight.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, c->state().alpha);
    cairo_restore(cr);
}

// ---- Paths as objects ------------------------------------------------------------------

CGMutablePathRef CGPathCreateMutable() { return std::make_shared<CGPath>(); }

namespace {

CGPoint TransformedPoint(const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    const CGPoint p = CGPointMake(x, y);
    return m ? CGPointApplyAffineTransform(p, *m) : p;
}

void AddPoint(const CGMutablePathRef& path, CGPath::Kind kind, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (!path) return;
    CGPath::Element e{kind};
    e.point = TransformedPoint(m, x, y);
    path->elements.push_back(e);
}

}  // namespace

void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* m, CGRect rect)
{
    if (!path) return;
    CGPath::Element e{CGPath::Rect};
    if (!m) {
        e.rect = rect;
        path->elements.push_back(e);
        return;
    }
    const CGPoint corners[] = {rect.origin, CGPointMake(CGRectGetMaxX(rect), rect.origin.y),
                               CGPointMake(rect.origin.x, CGRectGetMaxY(rect)), CGPointMake(CGRectGetMaxX(rect), CGRectGetMaxY(rect))};
    // All four corners are transformed and the smallest and largest coordinates taken, so a
    // mirrored rectangle keeps a positive size: (10, 0, 20, 5) with x negated becomes (-30, 0, 20,
    // 5).
    CGPoint lo = CGPointApplyAffineTransform(corners[0], *m), hi = lo;
    for (const CGPoint& corner : corners) {
        const CGPoint p = CGPointApplyAffineTransform(corner, *m);
        lo = CGPointMake(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = CGPointMake(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    e.rect = CGRectMake(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    path->elements.push_back(e);
}

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    AddPoint(path, CGPath::MoveTo, m, x, y);
}

void CGPathAddLineToPoint(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    AddPoint(path, CGPath::LineTo, m, x, y);
}

void CGPathAddArc(const CGMutablePathRef& path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    if (!path) return;
    CGPath::Element e{CGPath::Arc};
    e.point = TransformedPoint(m, x, y);
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    path->elements.push_back(e);
}

void CGPathCloseSubpath(const CGMutablePathRef& path)
{
    if (path) path->elements.push_back(CGPath::Element{CGPath::Close});
}

bool CGPathIsEmpty(const CGPathRef& path) { return !path || path->elements.empty(); }

CGRect CGPathGetBoundingBox(const CGPathRef& path)
{
    if (!path) return CGRectZero;
    bool any = false;
    CGFloat minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto include = [&](CGRect r) {
        // The first element sets the box; starting from the zeros above would pull the origin into
        // every result.
        if (!any) {
            minX = CGRectGetMinX(r), minY = CGRectGetMinY(r), maxX = CGRectGetMaxX(r), maxY = CGRectGetMaxY(r);
            any = true;
            return;
        }
        minX = std::min(minX, CGRectGetMinX(r)), minY = std::min(minY, CGRectGetMinY(r));
        maxX = std::max(maxX, CGRectGetMaxX(r)), maxY = std::max(maxY, CGRectGetMaxY(r));
    };
    for (const CGPath::Element& e : path->elements) {
        switch (e.kind) {
        case CGPath::Rect: include(e.rect); break;
        case CGPath::MoveTo:
        case CGPath::LineTo: include(CGRectMake(e.point.x, e.point.y, 0, 0)); break;
        case CGPath::Arc:
            // An arc counts as its whole circle: with centre (50, 50) and radius 10 it gives (40,
            // 40, 20, 20), whatever its angles.
            include(CGRectMake(e.point.x - e.radius, e.point.y - e.radius, 2 * e.radius, 2 * e.radius));
            break;
        case CGPath::Close: break;
        }
    }
    return any ? CGRectMake(minX, minY, maxX - minX, maxY - minY) : CGRectZero;
}

void CGContextAddPath(CGContextRef c, const CGPathRef& path)
{
    if (!c || !path) return;
    // The elements are added to the context's current path under the transform in force now, and
    // nothing is painted yet.
    for (const CGPath::Element& e : path->elements) {
        switch (e.kind) {
        case CGPath::MoveTo: CGContextMoveToPoint(c, e.point.x, e.point.y); break;
        case CGPath::LineTo: CGContextAddLineToPoint(c, e.point.x, e.point.y); break;
        case CGPath::Arc:
            CGContextAddArc(c, e.point.x, e.point.y, e.radius, e.startAngle, e.endAngle, e.clockwise ? 1 : 0);
            break;
        case CGPath::Close: CGContextClosePath(c); break;
        case CGPath::Rect: CGContextAddRect(c, e.rect); break;
        }
    }
}

// ---- UIKit's context stack --------------------------------------------------------

namespace {
struct ImageContext {
    std::unique_ptr<CGContext> context;
    CGFloat scale;
};
// Each thread has its own stacks. This one merely points at contexts; those made for images are
// owned by imageContexts, and a pushed one must stay alive until it is popped.
thread_local std::vector<CGContextRef> contextStack;
thread_local std::vector<ImageContext> imageContexts;
}  // namespace

CGContextRef UIGraphicsGetCurrentContext() { return contextStack.empty() ? nullptr : contextStack.back(); }
void UIGraphicsPushContext(CGContextRef c) { contextStack.push_back(c); }
void UIGraphicsPopContext() { if (!contextStack.empty()) contextStack.pop_back(); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale)
{
    if (scale <= 0) scale = UIScreen::mainScreen().scale();
    // Rounds up to whole pixels, at least one. The tiny subtraction absorbs rounding noise: 20.5
    // becomes 21, but 20.0000000001 stays 20.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale - 1e-9)));
    cairo_surface_t* s = NXPictureSurfaceCreate(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    auto c = std::make_unique<CGContext>(s);
    // The context took a reference of its own when it was made, so this one is given up.
    cairo_surface_destroy(s);
    cairo_scale(c->cairo(), scale, scale);
    // The address stays good after the move below, since moving the unique pointer does not move
    // the context.
    contextStack.push_back(c.get());
    imageContexts.push_back(ImageContext{std::move(c), scale});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    // Null also when another context has been pushed over the image's, as the current one is then
    // no image context.
    if (imageContexts.empty() || UIGraphicsGetCurrentContext() != imageContexts.back().context.get()) return nullptr;
    cairo_surface_t* src = imageContexts.back().context->surface();
    cairo_surface_flush(src);
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    // The image gets a copy, so drawing on in the context does not change it. The new CGImage
    // takes the surface over and releases it, so it is not destroyed here.
    cairo_surface_t* copy = NXPictureSurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<UIImage>(std::make_shared<CGImage>(copy), imageContexts.back().scale);
}

void UIGraphicsEndImageContext()
{
    if (imageContexts.empty()) return;
    const CGContextRef top = imageContexts.back().context.get();
    // Every entry for this context is removed before it is destroyed, so the stack keeps no
    // pointer to it even if it was pushed again.
    contextStack.erase(std::remove(contextStack.begin(), contextStack.end(), top), contextStack.end());
    imageContexts.pop_back();
}

void UIRectFill(CGRect rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGContextSaveGState(c);
    // Copy replaces what is underneath, so a half-transparent colour overwrites the pixels instead
    // of blending with them; the restore brings the former mode back.
    CGContextSetBlendMode(c, kCGBlendModeCopy);
    CGContextFillRect(c, rect);
    CGContextRestoreGState(c);
}
