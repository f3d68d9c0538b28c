#pragma once
// A frame of the key window handed to the pixels a window shows: only the
// part the views marked drawn, and only that part copied, as it is (the
// frame's pixels are laid out as a 32-bit window's), or scaled into the
// letterbox of a resized window.

#include <optional>

#include <SDL_rect.h>

#include "platform/uikit/NXFrame.h"

struct SDL_Surface;
class UIWindow;

// The frame's part copied into `to` at the same place, or, with a
// letterbox, the whole frame scaled into that rectangle of `to`. The
// rectangle of `to` that changed.
SDL_Rect NXCopyFramePart(const NXFrame& frame, NXFrame::Rect part, SDL_Surface* to, const SDL_Rect* letterbox = nullptr);

// The window's marked part drawn into the frame and copied as above; the
// rectangle of `to` that changed, none (with nothing drawn or copied) when
// nothing changed.
std::optional<SDL_Rect> NXDrawFrameInto(NXFrame& frame, UIWindow* window, SDL_Surface* to, const SDL_Rect* letterbox = nullptr);
