#include "platform/uikit/detail/NXBorrowedPixels.h"

namespace {

// Only its address is the key.
const cairo_user_data_key_t kBorrowed{};

}  // namespace

void NXSetPixelsBorrowed(cairo_surface_t* surface)
{
    static char borrowed;
    cairo_surface_set_user_data(surface, &kBorrowed, &borrowed, nullptr);
}

bool NXPixelsBorrowed(cairo_surface_t* surface) { return cairo_surface_get_user_data(surface, &kBorrowed) != nullptr; }
