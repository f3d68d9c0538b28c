/*
 * Flips the switch before sending value-changed, so handlers already read the new state.
 */
#include "platform/uikit/UISwitch.h"

void UISwitch::touchesEnded(const NSSetOfTouches& t, UIEvent* e)
{
    if (touchInside(t)) {
        setOn(!on_);
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    UIControl::touchesEnded(t, e);
}
