/*
 * Keeps one drawing surface between frames and holds it, pixel by pixel, against a second one
 * drawn from nothing. A comparison presents the window first, so that both pictures show the same
 * moment, then boxes the differing pixels, paints them and adopts the fresh surface. The box and
 * the painted picture use the same pixel test and so agree.
 */
#include "tools/tour/KeptFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UIImage.h"

namespace tour {

namespace {

// The stride counts bytes; dividing by four turns it into a step in 32-bit pixels.
const uint32_t* row(const NXFrame& frame, int y) { return frame.pixels() + static_cast<size_t>(y) * frame.stride() / 4; }

// Cairo rasterises the edge of a shape that the part's clip cuts a few
// units off a full drawing's (up to 4 seen); old pixels differ by more.
constexpr int kRasterNoise = 8;

bool alike(uint32_t a, uint32_t b)
{
    // Each of the four bytes is judged alone: 0x10 against 0x18 is alike, against 0x19 it is not.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kRasterNoise) return false;
    return true;
}

}  // namespace

void KeptFrame::present(UIWindow* window)
{
    if (window != window_ || !frame_) {
        window_ = window;
        frame_ = std::make_unique<NXFrame>(window->bounds().size, kScale);
    }
    frame_->draw(window);
}

std::string KeptFrame::differenceFromFullDrawing(UIWindow* window, const std::filesystem::path& picture)
{
    present(window);
    auto full = std::make_unique<NXFrame>(window->bounds().size, kScale);
    full->draw(window);
    const int w = full->width(), h = full->height();
    // The box starts inside out, so right stays 0 unless a pixel differs. Right and bottom are
    // exclusive: pixel 10 alone gives 10 to 11.
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t *kept = row(*frame_, y), *drawn = row(*full, y);
        for (int x = 0; x < w; ++x) {
            if (alike(kept[x], drawn[x])) continue;
            left = std::min(left, x), right = std::max(right, x + 1);
            top = std::min(top, y), bottom = std::max(bottom, y + 1);
        }
    }
    if (right <= left) return "";
    std::vector<uint32_t> difference(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // An alike pixel is quartered, 0xFF to 0x3F; the mask drops bits shifted in from the
        // neighbouring component.
        const uint32_t *kept = row(*frame_, y), *drawn = row(*full, y);
        for (int x = 0; x < w; ++x)
            difference[static_cast<size_t>(y) * w + x] = alike(kept[x], drawn[x]) ? 0xFF000000 | ((drawn[x] >> 2) & 0x3F3F3F) : 0xFFFF00FF;
    }
    const auto image = UIImage::imageWithCGImage(CGImageCreateWithBGRXBuffer(difference.data(), w, h, static_cast<size_t>(w) * 4));
    const auto png = UIImagePNGRepresentation(image);
    if (png) NSDataWriteToFile(*png, NSString(picture.string()), true);
    // Only now may the kept surface go, since both passes above read it.
    frame_ = std::move(full);
    char where[160];
    std::snprintf(where, sizeof where, "{%g, %g, %g, %g}", left / kScale, top / kScale, (right - left) / kScale, (bottom - top) / kScale);
    return where;
}

}  // namespace tour
