/*
 * Sends an SDL wheel turn to the window as a scroll event, first undoing the sign of a flipped
 * direction.
 */
#include "platform/display/NXWheel.h"

#include <SDL.h>

#include "platform/uikit/UIScrollEvent.h"
#include "platform/uikit/UIWindow.h"

bool NXTurnWheel(UIWindow& window, CGPoint p, const SDL_MouseWheelEvent& wheel)
{
    const int way = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    UIScrollEvent event(p, CGPointMake(way * wheel.x, way * wheel.y));
    return window.sendEvent(event);
}
