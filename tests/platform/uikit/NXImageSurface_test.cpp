// A lasting pixel buffer of a huge page or more is mapped apart and advised
// to take huge pages, so that a start does not fault on each 4 KB page of the
// window's frame; a smaller one is cairo's own. A picture of half a megabyte
// or more is mapped apart with its pages already there.

#include "platform/uikit/detail/NXImageSurface.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/NXFrame.h"
#include "platform/uikit/UIImage.h"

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

// Whether `address` starts a buffer mapped on its own, not one inside the
// allocator's memory: such a buffer starts a page, while the allocator's
// chunks (mapped apart or not, sanitized or not) start after a header. The
// process's list of mappings cannot say it: the system joins a mapping to an
// anonymous neighbour made the same way, as one line.
bool startsAMapping(const void* address)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return reinterpret_cast<uintptr_t>(address) % page == 0 && mapped(address);
}

// Whether every page of the `bytes` at `address` is there, none of them
// written yet.
bool allThere(const void* address, size_t bytes)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(const_cast<void*>(address), bytes, resident.data()) != 0) return false;
    for (unsigned char r : resident)
        if (!(r & 1)) return false;
    return true;
}

// Whether the system takes a range's pages in one call (Linux 5.14).
bool pagesTakenAtOnce()
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* scratch = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool taken = scratch != MAP_FAILED && madvise(scratch, page, MADV_POPULATE_WRITE) == 0;
    if (scratch != MAP_FAILED) munmap(scratch, page);
    return taken;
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
}

// Sizes cairo refuses are refused alike, none of them mapped first.
TEST(NXImageSurface, SizesCairoRefusesAreRefusedAlike)
{
    for (auto* create : {NXImageSurfaceCreate, NXPictureSurfaceCreate})
        for (const auto& [w, h] : {std::pair{-1, 1000}, {40000, 1000}, {1000, 40000}}) {
            cairo_surface_t* refused = create(CAIRO_FORMAT_ARGB32, w, h);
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

TEST(NXImageSurface, APictureOfHalfAMegabyteOrMoreHasItsPagesBeforeItsFirstWriting)
{
    constexpr int width = 256, rows = 512;  // half a megabyte exactly
    cairo_surface_t* big = NXPictureSurfaceCreate(CAIRO_FORMAT_ARGB32, width, rows);
    ASSERT_EQ(cairo_surface_status(big), CAIRO_STATUS_SUCCESS);
    unsigned char* pixels = cairo_image_surface_get_data(big);
    EXPECT_TRUE(startsAMapping(pixels));
    if (pagesTakenAtOnce()) {
        EXPECT_TRUE(allThere(pixels, static_cast<size_t>(width) * 4 * rows));
    }
    EXPECT_EQ(pixel(big, width - 1, rows - 1), 0u);
    cairo_surface_destroy(big);
    EXPECT_FALSE(mapped(pixels)) << "its pixels went with it";

    cairo_surface_t* small = NXPictureSurfaceCreate(CAIRO_FORMAT_ARGB32, width, rows - 1);
    ASSERT_EQ(cairo_surface_status(small), CAIRO_STATUS_SUCCESS);
    EXPECT_FALSE(startsAMapping(cairo_image_surface_get_data(small)));
    cairo_surface_destroy(small);
}

// What the splash makes at the start: a screen-sized image decoded, drawn
// into an image context at another size and taken from it.
TEST(NXImageSurface, AnImageContextTheImageTakenFromItAndADecodedImageAreSuchPictures)
{
    UIGraphicsBeginImageContext(CGSizeMake(320, 460));
    cairo_surface_t* drawnInto = UIGraphicsGetCurrentContext()->surface();
    EXPECT_TRUE(startsAMapping(cairo_image_surface_get_data(drawnInto)));
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0, 0, 1, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 320, 460));
    const auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    cairo_surface_t* taken = image->CGImage()->surface();
    EXPECT_TRUE(startsAMapping(cairo_image_surface_get_data(taken)));
    EXPECT_EQ(pixel(taken, 319, 459), 0xff0000ffu);

    const auto png = UIImagePNGRepresentation(image);
    ASSERT_TRUE(png);
    const auto decoded = UIImage::imageWithData(*png);
    ASSERT_TRUE(decoded);
    cairo_surface_t* read = decoded->CGImage()->surface();
    EXPECT_TRUE(startsAMapping(cairo_image_surface_get_data(read)));
    EXPECT_EQ(pixel(read, 319, 459), 0xff0000ffu);
}
