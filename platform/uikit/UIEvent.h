#pragma once
// The fingers of one touch event.

#include <utility>

#include "platform/uikit/UITouch.h"

class UIEvent : public NSObject {
public:
    explicit UIEvent(NSSetOfTouches touches) : touches_(std::move(touches)) {}
    const NSSetOfTouches& allTouches() const { return touches_; }
    // The fingers of the event on that view (those ending included).
    NSSetOfTouches touchesForView(const UIView* view) const
    {
        NSSetOfTouches mine;
        for (const auto& t : touches_) {
            if (t->view().get() == view) mine.push_back(t);
        }
        return mine;
    }

private:
    NSSetOfTouches touches_;
};
