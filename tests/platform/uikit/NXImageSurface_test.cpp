// A lasting pixel buffer of a huge page or more is mapped apart and advised
// to take huge pages, so that a start does not fault on each 4 KB page of the
// window's frame; a smaller one is cairo's own.

#include "platform/uikit/detail/NXImageSurface.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/uikit/NXFrame.h"

namespace {

size_t hugePage()
{
    size_t n = 0;
    std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> n;
    return n;
}

// Whether the mapping holding `address` was advised to take huge pages: its
// "hg" flag in the process's smaps.
bool advisedHuge(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        if (std::istringstream(line) >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

bool mapped(const void* address)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(page - 1)), page, &resident) == 0;
}

uint32_t pixel(cairo_surface_t* s, int x, int y)
{
    cairo_surface_flush(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

}  // namespace

TEST(NXImageSurface, ABufferOfAHugePageOrMoreIsAdvisedToTakeThemAndGoesWithItsSurface)
{
    const size_t huge = hugePage();
    if (huge == 0) GTEST_SKIP() << "the system gives no huge pages";
    const int width = 640, under = static_cast<int>(huge / (width * 4));  // rows that stay under one

    cairo_surface_t* big = NXImageSurfaceCreate(CAIRO_FORMAT_ARGB32, width, under + 1);
    ASSERT_EQ(cairo_surface_status(big), CAIRO_STATUS_SUCCESS);
    unsigned char* pixels = cairo_image_surface_get_data(big);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels) % huge, 0u);
    EXPECT_TRUE(advisedHuge(pixels));
    EXPECT_EQ(cairo_image_surface_get_stride(big), cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
    // Transparent from the start, to its last pixel, and drawn into as any other.
    EXPECT_EQ(pixel(big, width - 1, under), 0u);
    cairo_t* cr = cairo_create(big);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(pixel(big, width - 1, under), 0xffff0000u);
    cairo_surface_destroy(big);
    EXPECT_FALSE(mapped(pixels)) << "its pixels went with it";

    cairo_surface_t* small = NXImageSurfaceCreate(CAIRO_FORMAT_ARGB32, width, under);
    ASSERT_EQ(cairo_surface_status(small), CAIRO_STATUS_SUCCESS);
    EXPECT_FALSE(advisedHuge(cairo_image_surface_get_data(small)));
    cairo_surface_destroy(small);

    // Sizes cairo refuses are refused alike, none of them mapped first.
    for (const auto& [w, h] : {std::pair{-1, 1000}, {40000, 1000}, {1000, 40000}}) {
        cairo_surface_t* refused = NXImageSurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
        EXPECT_EQ(cairo_surface_status(refused), CAIRO_STATUS_INVALID_SIZE) << w << " x " << h;
        cairo_surface_destroy(refused);
    }
}

// What a start writes first: the window's frame, at two pixels a point.
TEST(NXImageSurface, TheWindowsFrameTakesHugePages)
{
    if (hugePage() == 0) GTEST_SKIP() << "the system gives no huge pages";
    const NXFrame frame(CGSizeMake(320, 480), 2);
    EXPECT_TRUE(advisedHuge(frame.pixels()));
}
