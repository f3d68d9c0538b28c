/*
 * Turns a touch's stored window point into a view's coordinates.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"

CGPoint UITouch::locationInView(const UIView* view) const
{
    if (!view) return point_;
    return view->convertPointFromView(point_, nullptr);
}
