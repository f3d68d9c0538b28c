// Every way the processor has of laying premultiplied pixels over others
// gives pixman's OVER to the bit, for every length a run has, in place or
// into other pixels, and lays nothing past what it was allowed to reach.

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/uikit/detail/NXBlend.h"

namespace {

// Premultiplied pixels of every kind a drawing leaves: clear, opaque and any
// alpha between, each colour at most its alpha.
std::vector<uint32_t> pixels(std::mt19937& random, size_t count)
{
    std::vector<uint32_t> out(count);
    for (uint32_t& p : out) {
        const uint32_t kind = random() % 4, alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
        p = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) p |= (alpha ? random() % (alpha + 1) : 0) << shift;
    }
    return out;
}

// pixman's OVER of `over` on a copy of `under`.
std::vector<uint32_t> pixmanOver(const std::vector<uint32_t>& over, std::vector<uint32_t> under)
{
    const int n = static_cast<int>(over.size());
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, 1, const_cast<uint32_t*>(over.data()), n * 4);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, 1, under.data(), n * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, n, 1);
    pixman_image_unref(source);
    pixman_image_unref(target);
    return under;
}

TEST(NXBlend, EveryWayLaysPixelsAsPixmansOverDoes)
{
    std::mt19937 random(11);
    int ways = 0;
    for (const int lanes : {1, 4, 8}) {
        const nxblend::LayOver layOver = nxblend::layOverIn(lanes);
        if (!layOver) continue;  // not on this processor
        ++ways;
        for (int count = 0; count <= 40; ++count)
            for (int spare = 0; spare <= 9; ++spare) {
                SCOPED_TRACE(testing::Message() << lanes << " lanes, " << count << " pixels, " << spare << " spare");
                // A pixel of margin each side, which nothing may touch.
                const size_t n = static_cast<size_t>(count + spare) + 2;
                const auto over = pixels(random, n), under = pixels(random, n);
                const auto expected = pixmanOver(over, under);
                for (const bool inPlace : {false, true}) {
                    std::vector<uint32_t> out = inPlace ? under : pixels(random, n);
                    const std::vector<uint32_t> before = out;
                    layOver(out.data() + 1, over.data() + 1, (inPlace ? out : under).data() + 1, count, spare);
                    EXPECT_EQ(out.front(), before.front());
                    EXPECT_EQ(out.back(), before.back());
                    for (int i = 1; i <= count; ++i) ASSERT_EQ(out[i], expected[i]) << "pixel " << i - 1;
                    // Pixels it may reach: left as they were or laid.
                    for (int i = count + 1; i <= count + spare; ++i) ASSERT_TRUE(out[i] == before[i] || out[i] == expected[i]) << "pixel " << i - 1;
                }
            }
    }
    // One by one and four at a time are on every x86-64 processor.
    EXPECT_GE(ways, 1);
}

}  // namespace
