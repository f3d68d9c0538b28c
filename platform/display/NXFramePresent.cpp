#include "platform/display/NXFramePresent.h"

#include <SDL.h>

#include <cstdint>

bool NXUpdateFrameTexture(NXFrame& frame, UIWindow* window, SDL_Texture* texture)
{
    const NXFrame::Rect r = frame.draw(window);
    if (r.empty()) return false;
    const SDL_Rect rect{r.x, r.y, r.w, r.h};
    const auto* first = reinterpret_cast<const uint8_t*>(frame.pixels()) + static_cast<size_t>(r.y) * frame.stride() + r.x * 4;
    SDL_UpdateTexture(texture, &rect, first, frame.stride());
    return true;
}

bool NXPresentFrame(NXFrame& frame, UIWindow* window, SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* letterbox)
{
    if (!NXUpdateFrameTexture(frame, window, texture)) return false;
    if (letterbox) SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, letterbox);
    SDL_RenderPresent(renderer);
    return true;
}
