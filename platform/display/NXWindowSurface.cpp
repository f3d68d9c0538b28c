/*
 * Draws a window's frames into SDL's window surface and pushes them to the screen. take must
 * succeed before buffer, present or showAgain, which use the surface it stores, and must be called
 * again after a resize. present pushes only the changed rectangle, showAgain the whole window.
 */
#include "platform/display/NXWindowSurface.h"

#include <SDL.h>

#include "platform/display/NXFramePresent.h"
#include "platform/display/NXLetterbox.h"
#include "platform/uikit/UIWindow.h"

void NXWindowSurface::withoutRenderer() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }

bool NXWindowSurface::take()
{
    surface_ = SDL_GetWindowSurface(window_);
    return surface_ != nullptr;
}

NXPagesAhead::Buffer NXWindowSurface::buffer() const
{
    return {surface_->pixels, static_cast<size_t>(surface_->pitch) * static_cast<size_t>(surface_->h)};
}

bool NXWindowSurface::present(NXFrame& frame, UIWindow& window, const NXLetterbox& box)
{
    const auto changed = NXDrawFrameInto(frame, &window, surface_, box.letterboxed() ? &box.shown() : nullptr);
    if (!changed) return false;
    // An empty rectangle needs no push, yet the call still reports a drawn frame.
    if (!SDL_RectEmpty(&*changed)) SDL_UpdateWindowSurfaceRects(window_, &*changed, 1);
    return true;
}

void NXWindowSurface::showAgain(const NXFrame& frame, const NXLetterbox& box)
{
    if (box.letterboxed()) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    NXCopyFramePart(frame, {0, 0, frame.width(), frame.height()}, surface_, box.letterboxed() ? &box.shown() : nullptr);
    SDL_UpdateWindowSurface(window_);
}
