#include "platform/uikit/detail/NXRowCover.h"

#include <algorithm>
#include <cstring>

#include "platform/uikit/detail/NXBlend.h"

namespace {

struct Pixels {
    uint8_t* data;
    int stride;
    explicit Pixels(cairo_surface_t* s) : data(cairo_image_surface_get_data(s)), stride(cairo_image_surface_get_stride(s)) {}
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride); }
};

// Premultiplied: a clear pixel is all zero, an opaque one has alpha 0xff.
NXRowCover::Kind kindOf(uint32_t pixel)
{
    return pixel == 0 ? NXRowCover::kClear : (pixel >> 24) == 0xff ? NXRowCover::kOpaque : NXRowCover::kMixed;
}

}  // namespace

void NXRowCover::reset(int width, int height)
{
    width_ = width;
    rows_.assign(static_cast<size_t>(std::max(height, 0)), std::vector<Run>{Run{0, kMixed}});
}

void NXRowCover::update(cairo_surface_t* content, const NXFrame::Rect& drawn)
{
    const int begin = std::max(drawn.x, 0), end = std::min(drawn.x + drawn.w, width_);
    const int last = std::min(static_cast<int>(rows_.size()), drawn.y + drawn.h);
    if (begin >= end) return;
    const Pixels p(content);
    std::vector<Run> runs;
    for (int y = std::max(drawn.y, 0); y < last; ++y) {
        auto& was = rows_[static_cast<size_t>(y)];
        // Runs left of what was drawn, what was drawn looked at, then the
        // runs right of it (the one reaching into it from where it ends).
        runs.clear();
        auto add = [&](int at, Kind kind) {
            if (runs.empty() || runs.back().kind != kind) runs.push_back(Run{at, kind});
        };
        auto old = was.begin();
        for (; old != was.end() && old->begin < begin; ++old) add(old->begin, old->kind);
        // The kind of the old run `begin` lies in, then of the one `end` lies in.
        Kind reaching = (old == was.begin() ? *old : old[-1]).kind;
        const uint32_t* row = p.row(y);
        for (int x = begin; x < end; ++x) add(x, kindOf(row[x]));
        for (; old != was.end() && old->begin <= end; ++old) reaching = old->kind;
        if (end < width_) add(end, reaching);
        for (; old != was.end(); ++old) add(old->begin, old->kind);
        was.swap(runs);
    }
}

void NXRowCover::compose(cairo_surface_t* destination, cairo_surface_t* backdrop, cairo_surface_t* content,
                         const NXFrame::Rect& region, int x, int y) const
{
    const Pixels to(destination), under(backdrop), over(content);
    const int height = static_cast<int>(rows_.size());
    const int left = region.x, right = region.x + region.w;
    // The content's columns within the region; around them the backdrop alone.
    const int inLeft = std::clamp(x, left, right), inRight = std::clamp(x + width_, left, right);
    // The pixels [begin, end) of a row copied to the same place of another.
    auto copy = [](uint32_t* to, const uint32_t* from, int begin, int end) {
        if (end > begin) std::memcpy(to + begin, from + begin, static_cast<size_t>(end - begin) * 4);
    };
    for (int row = region.y; row < region.y + region.h; ++row) {
        uint32_t* out = to.row(row);
        const uint32_t* back = under.row(row);
        const int c = row - y;
        if (c < 0 || c >= height || inLeft >= inRight) {
            copy(out, back, left, right);
            continue;
        }
        copy(out, back, left, inLeft);
        copy(out, back, inRight, right);
        const uint32_t* from = over.row(c);
        const auto& runs = rows_[static_cast<size_t>(c)];
        // Runs in the content's columns, laid at the destination's (x further).
        auto run = std::upper_bound(runs.begin(), runs.end(), inLeft - x, [](int at, const Run& r) { return at < r.begin; }) - 1;
        for (int at = inLeft - x; at < inRight - x; ++run) {
            const int end = std::min(inRight - x, run + 1 == runs.end() ? width_ : (run + 1)->begin);
            if (run->kind == kClear) {
                copy(out, back, at + x, end + x);
            } else if (run->kind == kOpaque) {
                std::memcpy(out + at + x, from + at, static_cast<size_t>(end - at) * 4);
            } else {
                // Mostly a few pixels at an edge: let them reach over the
                // next runs' to fill whole lanes, which those runs lay again.
                nxblend::layOver(out + at + x, from + at, back + at + x, end - at, inRight - x - end);
            }
            at = end;
        }
    }
    cairo_surface_mark_dirty_rectangle(destination, region.x, region.y, region.w, region.h);
}
