#pragma once
// Where the frame shows in the window's output: all of it at the size the
// window was made; resized, the phone keeps its aspect, as large as fits,
// centred between black bars. The pointer goes through the same
// transform, so a click lands on what the picture shows there.

#include <SDL_rect.h>

#include "platform/uikit/UIGeometry.h"

class NXLetterbox {
public:
    // The window's output (`pw` x `ph` pixels) and its width in window units
    // (`ww`), for a frame of `fw` x `fh` pixels.
    void place(int pw, int ph, int ww, int fw, int fh);
    // A pointer position in window units as a point on the phone's screen.
    CGPoint point(int x, int y) const;
    // The frame's rectangle in the output.
    const SDL_Rect& shown() const { return shown_; }
    // Whether black bars show beside the frame.
    bool letterboxed() const { return letterboxed_; }

private:
    SDL_Rect shown_{};
    bool letterboxed_ = false;
    double outputPerWindowUnit_ = 1;
};
