/*
 * Fits the frame into the output at one scale for both axes, and maps pointer positions back
 * through the same rectangle.
 */
#include "platform/display/NXLetterbox.h"

#include <algorithm>
#include <cmath>

#include "platform/display/NXPhoneScreen.h"

void NXLetterbox::place(int pw, int ph, int ww, int fw, int fh)
{
    // A 640 x 960 frame in a 1000 x 960 output gets scale 1 and starts at x = 180.
    const double scale = std::min(static_cast<double>(pw) / fw, static_cast<double>(ph) / fh);
    const int w = std::max(1, static_cast<int>(std::lround(fw * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(fh * scale)));
    shown_ = SDL_Rect{(pw - w) / 2, (ph - h) / 2, w, h};
    letterboxed_ = w != pw || h != ph;
    outputPerWindowUnit_ = ww > 0 ? static_cast<double>(pw) / ww : 1;
}

CGPoint NXLetterbox::point(int x, int y) const
{
    return CGPointMake((x * outputPerWindowUnit_ - shown_.x) * kNXPhoneScreen.width / shown_.w,
                       (y * outputPerWindowUnit_ - shown_.y) * kNXPhoneScreen.height / shown_.h);
}
