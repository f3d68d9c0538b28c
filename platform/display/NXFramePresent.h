#pragma once
// A frame of the key window handed to SDL: only the part the views marked
// drawn and copied to the texture, then presented.

#include "platform/uikit/NXFrame.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
class UIWindow;

// The window's marked part drawn into the frame and that rectangle handed to
// the texture (its size the frame's). False, with nothing handed on, when
// nothing changed.
bool NXUpdateFrameTexture(NXFrame& frame, UIWindow* window, SDL_Texture* texture);

// One frame shown: the texture updated as above, copied to the renderer (all
// of its output, or the letterbox's rectangle within black bars) and
// presented once. False, with nothing presented, when nothing changed.
bool NXPresentFrame(NXFrame& frame, UIWindow* window, SDL_Renderer* renderer, SDL_Texture* texture,
                    const SDL_Rect* letterbox = nullptr);
