#pragma once
// The wheel as the phone's scroll events: a notch is a scroll event to the
// view under the pointer, which goes up the responder chain to the nearest
// scrolling scroll view or picker.

#include "platform/uikit/UIGeometry.h"

class UIWindow;
struct SDL_MouseWheelEvent;

// The wheel turned with the pointer at `p` (window points). Whether it
// reached a view.
bool NXTurnWheel(UIWindow& window, CGPoint p, const SDL_MouseWheelEvent& wheel);
