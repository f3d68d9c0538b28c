/*
 * Turns the keyboard's cover, converted from window to view coordinates, into the upward shift
 * that centres a box in what remains visible.
 */
#include "ui/KeyboardLift.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIWindow.h"

CGFloat liftAboveKeyboard(const UIView& view, CGRect box)
{
    UIWindow* w = view.window();
    if (!w) return 0;
    const CGRect cover = NXKeyboardView::coverOf(*w);
    if (CGRectIsEmpty(cover)) return 0;
    const CGRect all = view.bounds();
    const CGFloat keysTop = std::max(CGRectGetMinY(view.convertRectFromView(cover, w)), CGRectGetMinY(all));
    if (keysTop >= CGRectGetMaxY(all)) return 0;
    // With a view 480 high from 0, keys starting at 264 and a box centred at 240, the lift is 240
    // - 132 = 108.
    return std::floor(CGRectGetMidY(box) - (CGRectGetMinY(all) + keysTop) / 2);
}
