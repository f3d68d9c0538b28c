/*
 * Turns touches into control events and sends them to the registered target/action pairs. Each
 * touch handler sets the highlight before it sends, so an action already sees the new state. Pairs
 * live in one list, each with a mask of events, and a send goes through a copy of that list.
 */
#include "platform/uikit/UIControl.h"

void UIControl::addTarget(const id& target, SEL action, NSUInteger events)
{
    if (!action) return;
    for (auto& a : actions_) {
        if (a.target.lock() == target && a.action.name == action.name) {
            // Registering the same pair again only widens its mask, so one send performs it once.
            a.events |= events;
            return;
        }
    }
    actions_.push_back({target, static_cast<bool>(target), std::move(action), events});
}

void UIControl::removeTarget(const NSObject* target, const SEL& action, NSUInteger events)
{
    for (auto& a : actions_) {
        if (target && a.target.lock().get() != target) continue;
        if (action && a.action.name != action.name) continue;
        a.events &= ~events;
    }
    // A pair goes only when its last event bit is cleared; removing TouchDown from a TouchDown and
    // TouchCancel pair leaves TouchCancel.
    std::erase_if(actions_, [](const Action& a) { return a.events == 0; });
}

void UIControl::sendActionsForControlEvents(NSUInteger events)
{
    // Holds the control alive while its actions run, since one of them may drop the last other
    // reference.
    auto keep = self();
    // An action may add or remove pairs; looping over a copy keeps that from invalidating the
    // iteration.
    const auto actions = actions_;
    for (const auto& a : actions) {
        if (!(a.events & events)) continue;
        // A nil target sends to this control's responder chain in the
        // original; here the control itself receives it.
        id target = a.hasTarget ? a.target.lock() : keep;
        if (target) a.action.perform(target.get(), keep);
    }
}

std::vector<std::string> UIControl::actionsForTarget(const NSObject* target, UIControlEvents event) const
{
    std::vector<std::string> names;
    for (const auto& a : actions_)
        if ((a.events & event) && a.target.lock().get() == target) names.push_back(a.action.name);
    return names;
}

NSUInteger UIControl::state() const
{
    NSUInteger s = UIControlStateNormal;
    // Flags combine: highlighted and selected together give 1 | 4 = 5.
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

UIView* UIControl::hitTest(CGPoint p, UIEvent* event)
{
    return enabled_ ? UIView::hitTest(p, event) : nullptr;
}

bool UIControl::touchInside(const NSSetOfTouches& t) const
{
    if (t.empty()) return false;
    const CGPoint p = t.front()->locationInView(this);
    const CGRect b = bounds();
    // A control 100 points wide accepts x from -70 to 170 in its own coordinates, both ends
    // included.
    return p.x >= CGRectGetMinX(b) - kTouchInsideMargin && p.x <= CGRectGetMaxX(b) + kTouchInsideMargin &&
           p.y >= CGRectGetMinY(b) - kTouchInsideMargin && p.y <= CGRectGetMaxY(b) + kTouchInsideMargin;
}

void UIControl::touchesBegan(const NSSetOfTouches& t, UIEvent*)
{
    setHighlighted(true);
    sendActionsForControlEvents(!t.empty() && t.front()->tapCount() > 1
                                    ? UIControlEventTouchDown | UIControlEventTouchDownRepeat
                                    : UIControlEventTouchDown);
}

void UIControl::touchesMoved(const NSSetOfTouches& t, UIEvent*)
{
    const bool inside = touchInside(t);
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside);
}

void UIControl::touchesEnded(const NSSetOfTouches& t, UIEvent*)
{
    setHighlighted(false);
    sendActionsForControlEvents(touchInside(t) ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const NSSetOfTouches&, UIEvent*)
{
    setHighlighted(false);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}
