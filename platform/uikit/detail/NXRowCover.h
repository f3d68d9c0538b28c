#pragma once
// What each row of a scroll view's kept content holds, as runs of clear,
// opaque and mixed pixels, so that laying the content over its backdrop
// takes about one copy of the region, as a compositor's opaque regions do:
// where the content is clear the backdrop is copied, where it is opaque the
// content is copied, and only its mixed pixels (smoothed edges, half-clear
// plates) are blended over the backdrop. The result is the same pixels as a
// copy of the backdrop and pixman's OVER of the content everywhere.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/uikit/NXFrame.h"

class NXRowCover {
public:
    enum Kind : uint8_t { kClear, kOpaque, kMixed };
    struct Run {
        int begin;  // the first pixel of the run; it lasts up to the next run's
        Kind kind;
    };

    // Rows for a content picture of the size in pixels, each all mixed until
    // looked at.
    void reset(int width, int height);
    // Looks again at the rows that pixels drawn into the content touch.
    void update(cairo_surface_t* content, const NXFrame::Rect& drawn);
    // Lays the content, its top left at (x, y) of the destination, over the
    // backdrop (the destination's size) within the region of the destination.
    void compose(cairo_surface_t* destination, cairo_surface_t* backdrop, cairo_surface_t* content, const NXFrame::Rect& region,
                 int x, int y) const;

    // The runs of a row, left to right, from its first pixel.
    const std::vector<Run>& runs(int row) const { return rows_[static_cast<size_t>(row)]; }

private:
    int width_ = 0;
    std::vector<std::vector<Run>> rows_;
};
