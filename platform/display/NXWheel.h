#pragma once
// The wheel as a finger on the scroll view under the pointer: a notch moves
// the nearest scrolling scroll view the touch there would reach, or turns
// the wheel of a picker, whichever is nearer the view hit.

#include "platform/uikit/UIGeometry.h"

class UIWindow;
struct SDL_MouseWheelEvent;

// The wheel turned with the pointer at `p` (window points). Whether anything
// turned.
bool NXTurnWheel(UIWindow& window, CGPoint p, const SDL_MouseWheelEvent& wheel);
