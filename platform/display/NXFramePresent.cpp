#include "platform/display/NXFramePresent.h"
#include "platform/uikit/UIWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The format the frame's pixels are read as for `to`: cairo's opaque ARGB32
// is byte for byte a 32-bit surface with the same colour masks (whose fourth
// byte the screen ignores), so they are copied row by row unconverted;
// anything else is converted from ARGB.
Uint32 sourceFormat(const SDL_Surface* to)
{
    const SDL_PixelFormat* f = to->format;
    const bool same = f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 && f->Bmask == 0x000000FF;
    return same ? f->format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
}

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b)
{
    SDL_Rect r{};
    return SDL_IntersectRect(&a, &b, &r) ? r : SDL_Rect{};
}

// The part of a frame of `fw` x `fh` pixels scaled into the letterbox, out to
// the whole pixels it touches.
SDL_Rect scaled(NXFrame::Rect part, int fw, int fh, const SDL_Rect& box)
{
    const double sx = static_cast<double>(box.w) / fw, sy = static_cast<double>(box.h) / fh;
    const int left = static_cast<int>(std::floor(part.x * sx)), top = static_cast<int>(std::floor(part.y * sy));
    const int right = static_cast<int>(std::ceil((part.x + part.w) * sx)), bottom = static_cast<int>(std::ceil((part.y + part.h) * sy));
    return intersect(SDL_Rect{box.x + left, box.y + top, right - left, bottom - top}, box);
}

}  // namespace

SDL_Rect NXCopyFramePart(const NXFrame& frame, NXFrame::Rect part, SDL_Surface* to, const SDL_Rect* letterbox)
{
    auto* pixels = const_cast<uint32_t*>(frame.pixels());
    if (letterbox) {
        // Nearest-pixel scaling of the whole frame: a part scaled alone
        // could sample other source pixels than its neighbours did.
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, frame.width(), frame.height(), 32, frame.stride(), SDL_PIXELFORMAT_ARGB8888);
        if (!from) return {};
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_Rect shown = *letterbox;
        SDL_BlitScaled(from, nullptr, to, &shown);
        SDL_FreeSurface(from);
        return scaled(part, frame.width(), frame.height(), *letterbox);
    }
    const SDL_Rect r = intersect(SDL_Rect{part.x, part.y, part.w, part.h}, SDL_Rect{0, 0, std::min(frame.width(), to->w), std::min(frame.height(), to->h)});
    if (SDL_RectEmpty(&r)) return {};
    const auto* first = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(r.y) * frame.stride() + static_cast<size_t>(r.x) * 4;
    auto* into = static_cast<uint8_t*>(to->pixels) + static_cast<size_t>(r.y) * to->pitch + static_cast<size_t>(r.x) * to->format->BytesPerPixel;
    SDL_ConvertPixels(r.w, r.h, sourceFormat(to), first, frame.stride(), to->format->format, into, to->pitch);
    return r;
}

std::optional<SDL_Rect> NXDrawFrameInto(NXFrame& frame, UIWindow* window, SDL_Surface* to, const SDL_Rect* letterbox)
{
    const NXFrame::Rect r = frame.draw(window);
    if (r.empty()) return std::nullopt;
    return NXCopyFramePart(frame, r, to, letterbox);
}
