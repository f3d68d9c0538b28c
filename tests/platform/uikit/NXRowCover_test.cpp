// Laying a scroll view's kept content over its backdrop by runs of clear,
// opaque and mixed pixels gives, pixel for pixel, what a copy of the
// backdrop and pixman's OVER of the whole content give.

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "platform/uikit/detail/NXRowCover.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface surface(int width, int height)
{
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
}

uint32_t* row(cairo_surface_t* s, int y)
{
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

// A premultiplied pixel of the alpha, its colours at most the alpha.
uint32_t premultiplied(std::mt19937& random, uint32_t alpha)
{
    uint32_t p = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) p |= (alpha ? random() % (alpha + 1) : 0) << shift;
    return p;
}

// Content as the drawing leaves it: stretches of clear, opaque and mixed
// pixels (every alpha between), within a rectangle of the picture.
void paint(cairo_surface_t* content, const NXFrame::Rect& r, std::mt19937& random)
{
    cairo_surface_flush(content);
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w;) {
            const int kind = static_cast<int>(random() % 3);
            const int end = std::min(r.x + r.w, x + 1 + static_cast<int>(random() % 40));
            for (; x < end; ++x)
                row(content, y)[x] = kind == 0 ? 0 : premultiplied(random, kind == 1 ? 255 : random() % 256);
        }
    cairo_surface_mark_dirty(content);
}

// The backdrop copied, then the whole content laid over it by pixman, within
// the region.
void composeWithPixman(cairo_surface_t* to, cairo_surface_t* backdrop, cairo_surface_t* content, const NXFrame::Rect& region, int x, int y)
{
    for (int j = region.y; j < region.y + region.h; ++j)
        std::memcpy(row(to, j) + region.x, row(backdrop, j) + region.x, static_cast<size_t>(region.w) * 4);
    auto image = [](cairo_surface_t* s) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                                        reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)), cairo_image_surface_get_stride(s));
    };
    pixman_image_t* source = image(content);
    pixman_image_t* target = image(to);
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, region.x - x, region.y - y, 0, 0, region.x, region.y, region.w,
                             region.h);
    pixman_image_unref(source);
    pixman_image_unref(target);
}

int differingPixels(cairo_surface_t* a, cairo_surface_t* b, int width, int height)
{
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) differing += row(a, y)[x] != row(b, y)[x];
    return differing;
}

TEST(NXRowCover, LaysTheContentAsACopyAndPixmansOverDo)
{
    constexpr int kWidth = 200, kHeight = 160;
    std::mt19937 random(7);
    auto backdrop = surface(kWidth, kHeight);
    paint(backdrop.get(), {0, 0, kWidth, kHeight}, random);
    auto content = surface(150, 300);
    paint(content.get(), {0, 0, 150, 300}, random);
    NXRowCover cover;
    cover.reset(150, 300);
    cover.update(content.get(), {0, 0, 150, 300});
    const NXFrame::Rect region{10, 20, 170, 120};
    // The content's top left: inside the region, above and left of it, and
    // ending inside it on every side.
    for (const auto& [x, y] : {std::pair{30, 40}, {-40, -100}, {60, -250}, {-120, 90}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << "content at " << x << ", " << y);
        auto ours = surface(kWidth, kHeight), theirs = surface(kWidth, kHeight);
        cover.compose(ours.get(), backdrop.get(), content.get(), region, x, y);
        composeWithPixman(theirs.get(), backdrop.get(), content.get(), region, x, y);
        EXPECT_EQ(differingPixels(ours.get(), theirs.get(), kWidth, kHeight), 0);
    }
    // Content drawn again in part: the rows it touched are looked at again,
    // whatever they held before.
    paint(content.get(), {20, 50, 60, 30}, random);
    cover.update(content.get(), {20, 50, 60, 30});
    auto ours = surface(kWidth, kHeight), theirs = surface(kWidth, kHeight);
    cover.compose(ours.get(), backdrop.get(), content.get(), region, 15, -30);
    composeWithPixman(theirs.get(), backdrop.get(), content.get(), region, 15, -30);
    EXPECT_EQ(differingPixels(ours.get(), theirs.get(), kWidth, kHeight), 0);
}

// Runs are as long as the pixels they tell of allow, also once a part of a
// row is looked at again, and a row never looked at is taken as mixed,
// which blends and so is right whatever it holds.
TEST(NXRowCover, TellsEachRowsPixelsApartInRuns)
{
    auto content = surface(8, 3);
    cairo_surface_flush(content.get());
    const uint32_t pixels[8] = {0, 0, 0xff102030, 0xff000000, 0x80402000, 0, 0x01000000, 0xffffffff};
    for (int y = 0; y < 3; ++y) std::memcpy(row(content.get(), y), pixels, sizeof pixels);
    NXRowCover cover;
    cover.reset(8, 3);
    using Runs = std::vector<std::pair<int, NXRowCover::Kind>>;
    auto runs = [&](int y) {
        Runs found;
        for (const NXRowCover::Run& r : cover.runs(y)) found.emplace_back(r.begin, r.kind);
        return found;
    };
    cover.update(content.get(), {0, 1, 8, 1});
    EXPECT_EQ(runs(1), (Runs{{0, NXRowCover::kClear}, {2, NXRowCover::kOpaque}, {4, NXRowCover::kMixed}, {5, NXRowCover::kClear},
                             {6, NXRowCover::kMixed}, {7, NXRowCover::kOpaque}}));
    EXPECT_EQ(runs(0), (Runs{{0, NXRowCover::kMixed}}));
    row(content.get(), 1)[1] = 0xff000000;
    row(content.get(), 1)[5] = 0x20000000;
    row(content.get(), 1)[6] = 0;
    cover.update(content.get(), {1, 1, 1, 1});
    cover.update(content.get(), {5, 1, 2, 1});
    EXPECT_EQ(runs(1), (Runs{{0, NXRowCover::kClear}, {1, NXRowCover::kOpaque}, {4, NXRowCover::kMixed}, {6, NXRowCover::kClear},
                             {7, NXRowCover::kOpaque}}));
}

}  // namespace
