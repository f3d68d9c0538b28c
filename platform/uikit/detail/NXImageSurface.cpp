#include "platform/uikit/detail/NXImageSurface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace {

// The size of the pages the system may give a range advised for them; none
// where it has none (or says something that is no power of two).
size_t hugePageBytes()
{
    static const size_t bytes = [] {
        size_t n = 0;
        std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> n;
        return n != 0 && (n & (n - 1)) == 0 ? n : 0;
    }();
    return bytes;
}

// cairo's own bound on an image's side.
constexpr int kMostSide = 32767;

// From this size a picture takes its pages in one call (see NXPictureSurfaceCreate).
constexpr size_t kPagesAtOnce = 512 * 1024;

struct Mapping {
    void* at;
    size_t bytes;
};
const cairo_user_data_key_t kMapping{};

void unmap(void* data)
{
    auto* m = static_cast<Mapping*>(data);
    munmap(m->at, m->bytes);
    delete m;
}

// A mapping of `bytes` (whole pages) starting on a multiple of `align`:
// mapped that much longer, then its ends given back.
uint8_t* mapAligned(size_t bytes, size_t align)
{
    void* whole = mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED) return nullptr;
    auto* base = static_cast<uint8_t*>(whole);
    auto* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + align - 1) & ~(uintptr_t{align} - 1));
    const auto head = static_cast<size_t>(at - base);
    if (head) munmap(base, head);
    munmap(at + bytes, align - head);
    return at;
}

// The bytes of an image of that size, rows at cairo's stride; 0 for a size
// cairo refuses.
size_t imageBytes(cairo_format_t format, int width, int height)
{
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || width > kMostSide || height <= 0 || height > kMostSide) return 0;
    return static_cast<size_t>(stride) * static_cast<size_t>(height);
}

// An image surface on a mapping of `bytes` at `pixels`, which goes with it;
// cairo's own where that cannot be made.
cairo_surface_t* surfaceOn(uint8_t* pixels, size_t bytes, cairo_format_t format, int width, int height)
{
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, format, width, height, cairo_format_stride_for_width(format, width));
    auto* mapping = new Mapping{pixels, bytes};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMapping, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap(mapping);
        return cairo_image_surface_create(format, width, height);
    }
    return surface;
}

}  // namespace

cairo_surface_t* NXImageSurfaceCreate(cairo_format_t format, int width, int height)
{
    const size_t huge = hugePageBytes(), image = imageBytes(format, width, height);
    if (huge == 0 || image < huge) return cairo_image_surface_create(format, width, height);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = (image + page - 1) / page * page;
    uint8_t* pixels = mapAligned(bytes, huge);
    if (!pixels) return cairo_image_surface_create(format, width, height);  // cairo says what it cannot make
    madvise(pixels, bytes, MADV_HUGEPAGE);  // only advice: without it the pages are the usual ones
    return surfaceOn(pixels, bytes, format, width, height);
}

cairo_surface_t* NXPictureSurfaceCreate(cairo_format_t format, int width, int height)
{
    const size_t bytes = imageBytes(format, width, height);
    if (bytes < kPagesAtOnce) return cairo_image_surface_create(format, width, height);
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED) return cairo_image_surface_create(format, width, height);  // cairo says what it cannot make
    // Where the system cannot (before Linux 5.14), the first writes fault as ever.
    madvise(pixels, bytes, MADV_POPULATE_WRITE);
    return surfaceOn(static_cast<uint8_t*>(pixels), bytes, format, width, height);
}
