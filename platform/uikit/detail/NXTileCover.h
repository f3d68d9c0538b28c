#pragma once
// What each tile of a scroll view's kept content holds (nothing, only opaque
// pixels, or a mix), so that laying the content over its backdrop takes about
// one pass over the region, as a compositor's opaque regions do: where a tile
// is clear the backdrop is copied, where it is opaque the content is copied,
// and only where it mixes is the backdrop copied and the content blended
// over it. The result is the same pixels as a copy and a blend everywhere.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/uikit/NXFrame.h"

class NXTileCover {
public:
    // Tiles for a content picture of the size in pixels, each a mix until
    // looked at.
    void reset(int width, int height);
    // Looks again at the tiles that pixels drawn into the content touch.
    void update(cairo_surface_t* content, const NXFrame::Rect& drawn);
    // Lays the content, its top left at (x, y) of the destination, over the
    // backdrop (the destination's size) within the region of the destination.
    void compose(cairo_surface_t* destination, cairo_surface_t* backdrop, cairo_surface_t* content, const NXFrame::Rect& region,
                 int x, int y) const;

    enum Kind : uint8_t { kClear, kOpaque, kMixed };
    static constexpr int kTile = 32;  // pixels a side
    Kind kindAt(int column, int row) const { return static_cast<Kind>(kinds_[static_cast<size_t>(row * columns_ + column)]); }

private:
    int columns_ = 0, rows_ = 0;
    std::vector<uint8_t> kinds_;
};
