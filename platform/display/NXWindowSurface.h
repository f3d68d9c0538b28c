#pragma once
// Where the window's frames go: SDL's window surface, with no renderer
// behind it. On X11 it is an image in memory shared with the X server
// (MIT-SHM; a plain image over a remote connection): a frame's changed
// rectangle is copied into it and only that rectangle handed to the server,
// which copies it to the screen. No OpenGL is loaded for it: a renderer
// would load the GL driver, on a machine without a GPU Mesa's software
// rasteriser on LLVM (60 MB), to copy a 2D picture.

#include <SDL_rect.h>

#include "platform/display/NXPagesAhead.h"
#include "platform/uikit/NXFrame.h"

struct SDL_Surface;
struct SDL_Window;
class NXLetterbox;

class NXWindowSurface {
public:
    // Before SDL's video starts: SDL must make the surface itself, never
    // through a renderer of its own choosing.
    static void withoutRenderer();

    explicit NXWindowSurface(SDL_Window* window) : window_(window) {}
    // The surface for the window's present size: at first and after each
    // resize (SDL makes a new one). False when SDL gives none.
    bool take();
    // The surface's pixels, to be written by the next frame.
    NXPagesAhead::Buffer buffer() const;
    // The window's marked part drawn into the frame and shown; whether
    // anything was drawn.
    bool present(NXFrame& frame, UIWindow& window, const NXLetterbox& box);
    // The last frame again, whole, between black bars when letterboxed (the
    // window was uncovered or resized).
    void showAgain(const NXFrame& frame, const NXLetterbox& box);

private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // SDL's, valid until the window's size changes
};
