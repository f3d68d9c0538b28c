#include "platform/uikit/detail/NXTileCover.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>

namespace {

struct Pixels {
    uint8_t* data;
    int stride;
    explicit Pixels(cairo_surface_t* s) : data(cairo_image_surface_get_data(s)), stride(cairo_image_surface_get_stride(s)) {}
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride); }
};

NXTileCover::Kind kindOf(const Pixels& p, int x, int y, int w, int h)
{
    bool clear = true, opaque = true;
    for (int j = 0; j < h; ++j) {
        const uint32_t* row = p.row(y + j) + x;
        for (int i = 0; i < w; ++i) {
            // Premultiplied: a clear pixel is all zero, an opaque one has alpha 0xff.
            clear = clear && row[i] == 0;
            opaque = opaque && (row[i] >> 24) == 0xff;
        }
        if (!clear && !opaque) return NXTileCover::kMixed;
    }
    return clear ? NXTileCover::kClear : opaque ? NXTileCover::kOpaque : NXTileCover::kMixed;
}

// Copies a rectangle of pixels from one picture to the same place or to an offset.
void copy(const Pixels& to, const Pixels& from, const NXFrame::Rect& r, int fromX, int fromY)
{
    for (int j = 0; j < r.h; ++j)
        std::memcpy(to.row(r.y + j) + r.x, from.row(fromY + j) + fromX, static_cast<size_t>(r.w) * 4);
}

}  // namespace

void NXTileCover::reset(int width, int height)
{
    columns_ = (width + kTile - 1) / kTile;
    rows_ = (height + kTile - 1) / kTile;
    kinds_.assign(static_cast<size_t>(columns_ * rows_), kMixed);
}

void NXTileCover::update(cairo_surface_t* content, const NXFrame::Rect& drawn)
{
    if (drawn.empty()) return;
    const Pixels p(content);
    const int width = cairo_image_surface_get_width(content), height = cairo_image_surface_get_height(content);
    const int lastColumn = std::min(columns_ - 1, (drawn.x + drawn.w - 1) / kTile);
    const int lastRow = std::min(rows_ - 1, (drawn.y + drawn.h - 1) / kTile);
    for (int row = drawn.y / kTile; row <= lastRow; ++row)
        for (int column = drawn.x / kTile; column <= lastColumn; ++column) {
            const int x = column * kTile, y = row * kTile;
            kinds_[static_cast<size_t>(row * columns_ + column)] = kindOf(p, x, y, std::min(kTile, width - x), std::min(kTile, height - y));
        }
}

void NXTileCover::compose(cairo_surface_t* destination, cairo_surface_t* backdrop, cairo_surface_t* content,
                          const NXFrame::Rect& region, int x, int y) const
{
    const Pixels to(destination), under(backdrop), over(content);
    const int width = cairo_image_surface_get_width(content), height = cairo_image_surface_get_height(content);
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, reinterpret_cast<uint32_t*>(over.data), over.stride);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(destination),
                                                      cairo_image_surface_get_height(destination),
                                                      reinterpret_cast<uint32_t*>(to.data), to.stride);
    auto lay = [&](const NXFrame::Rect& r, Kind kind) {
        if (r.empty()) return;
        if (kind == kOpaque) {
            copy(to, over, r, r.x - x, r.y - y);
            return;
        }
        copy(to, under, r, r.x, r.y);
        if (kind == kMixed)
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, r.x - x, r.y - y, 0, 0, r.x, r.y, r.w, r.h);
    };
    const int left = region.x, top = region.y, right = region.x + region.w, bottom = region.y + region.h;
    // The content's part of the region, and around it the backdrop alone.
    const int inLeft = std::clamp(x, left, right), inRight = std::clamp(x + width, left, right);
    const int inTop = std::clamp(y, top, bottom), inBottom = std::clamp(y + height, top, bottom);
    lay({left, top, region.w, inTop - top}, kClear);
    lay({left, inBottom, region.w, bottom - inBottom}, kClear);
    lay({left, inTop, inLeft - left, inBottom - inTop}, kClear);
    lay({inRight, inTop, right - inRight, inBottom - inTop}, kClear);
    // Band by band of tile rows, tiles of one kind side by side laid at once.
    for (int bandTop = inTop; bandTop < inBottom;) {
        const int row = (bandTop - y) / kTile;
        const int bandBottom = std::min(inBottom, y + (row + 1) * kTile);
        for (int runLeft = inLeft; runLeft < inRight;) {
            const Kind kind = kindAt((runLeft - x) / kTile, row);
            int runRight = std::min(inRight, x + ((runLeft - x) / kTile + 1) * kTile);
            while (runRight < inRight && kindAt((runRight - x) / kTile, row) == kind)
                runRight = std::min(inRight, runRight + kTile);
            lay({runLeft, bandTop, runRight - runLeft, bandBottom - bandTop}, kind);
            runLeft = runRight;
        }
        bandTop = bandBottom;
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
    cairo_surface_mark_dirty_rectangle(destination, region.x, region.y, region.w, region.h);
}
