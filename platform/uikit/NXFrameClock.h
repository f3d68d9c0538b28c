#pragma once
// The display's frames on the main run loop: the one clock everything that
// moves on its own steps on (a glide, a spring, a wheel turning, a screen's
// slide, an alert's fade, view animations). While anything moves there is
// one timer for the next frame; at rest there is none.

#include <functional>
#include <memory>

#include "platform/foundation/NSObject.h"

class NXFrameClock {
public:
    // The display's refresh.
    static constexpr NSTimeInterval kFrameSeconds = 1.0 / 60;

    // What one moving thing holds for as long as it moves.
    class Frames;
    // `frame` runs at each frame from the next on with the seconds its
    // motion has run by then, counted from the frame before its first (a
    // motion begun while the main thread still works shows every step),
    // until it answers false or the returned handle is let go. Frames come
    // at whole frames of the clock from when it last started, so every
    // motion sees the same frames; frames the main thread missed are not
    // made up, the next one tells the time it is.
    [[nodiscard]] static std::shared_ptr<Frames> run(std::function<bool(NSTimeInterval elapsed)> frame);
};
