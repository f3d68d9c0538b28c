#include "tests/window/TwoPictures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "tools/snapshot/Snapshot.h"

namespace windowtest {

namespace {

// Steps of a channel two drawings of one thing may differ by: a rounded
// edge drawn again within another part of the screen blends its pixels a
// little differently.
constexpr int kSlack = 8;

int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

bool alike(uint32_t one, uint32_t other)
{
    for (int shift : {16, 8, 0})
        if (std::abs(channel(one, shift) - channel(other, shift)) > kSlack) return false;
    return true;
}

}  // namespace

bool writePicture(const Picture& picture, const std::string& path)
{
    snapshot::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.rgba.reserve(picture.pixels.size() * 4);
    for (uint32_t pixel : picture.pixels)
        for (int shift : {16, 8, 0, -1}) image.rgba.push_back(shift < 0 ? 0xFF : static_cast<uint8_t>(channel(pixel, shift)));
    return snapshot::writePng(path, image);
}

double shareAlike(const Picture& frame, const Picture& picture)
{
    if (frame.pixels.empty() || frame.pixels.size() != picture.pixels.size()) return 0;
    size_t same = 0;
    for (size_t at = 0; at < frame.pixels.size(); ++at) same += alike(frame.pixels[at], picture.pixels[at]);
    return static_cast<double>(same) / static_cast<double>(frame.pixels.size());
}

TwoPictures::TwoPictures(Picture before, Picture after, Moving moving, std::vector<Rows> leftOut, Edge edge)
    : before_(std::move(before)),
      after_(std::move(after)),
      still_(moving == Moving::After ? before_ : after_),
      moving_(moving == Moving::After ? after_ : before_),
      leftOut_(std::move(leftOut)),
      edge_(edge),
      shared_(static_cast<size_t>(before_.height), false)
{
    if (before_.pixels.size() != after_.pixels.size()) return;
    for (int y = 0; y < before_.height; ++y) {
        bool same = true;
        for (int x = 0; x < before_.width && same; ++x) {
            const size_t at = static_cast<size_t>(y) * before_.width + x;
            same = alike(before_.pixels[at], after_.pixels[at]);
        }
        shared_[static_cast<size_t>(y)] = same;
    }
}

bool TwoPictures::looked(int row) const
{
    return std::none_of(leftOut_.begin(), leftOut_.end(), [&](const Rows& rows) { return row >= rows.top && row < rows.bottom; });
}

int TwoPictures::stillLines(const Picture& frame) const
{
    const auto differs = [&](int x, int y) {
        const size_t at = static_cast<size_t>(y) * frame.width + x;
        return looked(y) && !alike(frame.pixels[at], still_.pixels[at]);
    };
    if (edge_ == Edge::Bottom) {
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (differs(x, y)) return y;
        return frame.height;
    }
    for (int x = 0; x < frame.width; ++x)
        for (int y = 0; y < frame.height; ++y)
            if (differs(x, y)) return x;
    return frame.width;
}

int TwoPictures::barRows() const
{
    int rows = 0;
    while (rows < before_.height && !looked(rows)) ++rows;
    return rows;
}

std::optional<std::pair<int, int>> TwoPictures::firstMisfit(const Picture& frame, int offset) const
{
    if (edge_ == Edge::Bottom) {
        // Below the rows left out at the top (the status bar, over both) the
        // still picture shows down to the moving one's top edge, which the
        // offset has brought down.
        const int top = barRows();
        for (int y = top + offset; y < frame.height; ++y) {
            if (!looked(y)) continue;
            const size_t row = static_cast<size_t>(y) * frame.width, from = static_cast<size_t>(y - offset) * frame.width;
            for (int x = 0; x < frame.width; ++x)
                if (!alike(frame.pixels[row + x], moving_.pixels[from + x])) return std::make_pair(x, y);
        }
        return std::nullopt;
    }
    for (int y = 0; y < frame.height; ++y) {
        if (!looked(y)) continue;
        const size_t row = static_cast<size_t>(y) * frame.width;
        // A row both screens show alike is a bar over both: it stays.
        const bool stays = shared_[static_cast<size_t>(y)];
        for (int x = offset; x < frame.width; ++x)
            if (!alike(frame.pixels[row + x], stays ? still_.pixels[row + x] : moving_.pixels[row + x - offset])) return std::make_pair(x, y);
    }
    return std::nullopt;
}

// The offsets the frame may be made with: from where the still picture
// ends in it back to none.
int TwoPictures::widestOffset(const Picture& frame) const
{
    return edge_ == Edge::Bottom ? std::max(stillLines(frame) - barRows(), 0) : stillLines(frame);
}

std::string TwoPictures::misfit(const Picture& frame) const
{
    if (frame.pixels.size() != still_.pixels.size()) return "a frame of another size";
    // The offset whose moving picture fits furthest down the frame.
    int best = 0;
    std::pair<int, int> furthest{0, -1};
    for (int offset = widestOffset(frame); offset >= 0; --offset)
        if (const auto at = firstMisfit(frame, offset); at && std::make_pair(at->second, at->first) > furthest) {
            furthest = {at->second, at->first};
            best = offset;
        }
    return "at the offset that fits furthest, " + std::to_string(best) + ", the moving picture does not make the pixel at " +
           std::to_string(furthest.second) + "," + std::to_string(furthest.first);
}

std::optional<int> TwoPictures::split(const Picture& frame) const
{
    if (frame.width != still_.width || frame.height != still_.height || frame.pixels.size() != still_.pixels.size()) return std::nullopt;
    // Left of (above) the moving picture the frame is the still one; past
    // where it stops being that, the moving picture has come in.
    for (int offset = widestOffset(frame); offset >= 0; --offset)
        if (movingFits(frame, offset)) return offset;
    return std::nullopt;
}

bool TwoPictures::same(const Picture& frame, const Picture& picture) const
{
    for (int y = 0; y < frame.height; ++y) {
        if (!looked(y)) continue;
        for (int x = 0; x < frame.width; ++x) {
            const size_t at = static_cast<size_t>(y) * frame.width + x;
            if (!alike(frame.pixels[at], picture.pixels[at])) return false;
        }
    }
    return true;
}

bool TwoPictures::between(const Picture& frame) const { return !same(frame, before_) && !same(frame, after_); }

}  // namespace windowtest
