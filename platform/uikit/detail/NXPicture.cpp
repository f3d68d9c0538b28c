#include "platform/uikit/detail/NXPicture.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<uint64_t> picturesMade{0};

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

std::optional<NXPixelPlacement> NXWholePixelPlacement(CGContextRef c, CGRect rect)
{
    if (!c) return std::nullopt;
    cairo_t* cr = c->cairo();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.xx != m.yy) return std::nullopt;
    double x = rect.origin.x, y = rect.origin.y;
    cairo_user_to_device(cr, &x, &y);
    const double w = rect.size.width * m.xx, h = rect.size.height * m.yy;
    if (!whole(x) || !whole(y) || !whole(w) || !whole(h) || std::round(w) < 1 || std::round(h) < 1) return std::nullopt;
    if (std::abs(x) > 32767 || std::abs(y) > 32767 || w > 32767 || h > 32767) return std::nullopt;
    return NXPixelPlacement{static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), static_cast<int>(std::round(w)),
                            static_cast<int>(std::round(h)), m.xx};
}

NXPicture::NXPicture(int width, int height, double scale, const std::function<void(CGContextRef)>& draw)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), width_(width), height_(height), scale_(scale)
{
    ++picturesMade;
    {
        CGContext context(surface_);
        cairo_scale(context.cairo(), scale, scale);
        draw(&context);
    }
    cairo_surface_flush(surface_);
}

NXPicture::~NXPicture() { cairo_surface_destroy(surface_); }

void NXPicture::paint(CGContextRef c, const NXPixelPlacement& at, CGFloat alpha) const
{
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // From device pixels back to the (now unscaled) user space, which a
    // surface's own offset may still move.
    double x = at.x, y = at.y;
    cairo_device_to_user(cr, &x, &y);
    // Clipped to its pixels, which cairo then knows the source covers (no
    // sampling past its edges: pixman's plain copy with a blend).
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, width_, height_);
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface_, x, y);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

uint64_t NXPicture::made() { return picturesMade; }
