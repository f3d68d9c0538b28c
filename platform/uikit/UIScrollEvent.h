#pragma once
// A turn of a mouse wheel: a scroll event to the view under the pointer,
// passed up the responder chain until a view that scrolls takes it (a
// scrolling scroll view moves its content, a picker turns its wheel).

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIGeometry.h"

class UIView;

class UIScrollEvent : public NSObject {
public:
    // One notch scrolls this far (points).
    static constexpr CGFloat kNotchStep = 40;

    UIScrollEvent(CGPoint windowPoint, CGPoint notches) : point_(windowPoint), notches_(notches) {}
    // Where the pointer is, in a view's coordinates (window coordinates for nullptr).
    CGPoint locationInView(const UIView* view) const;
    // Notches turned: y away from the person (what lies above comes into
    // view), x to the right (what lies to the right comes into view).
    CGPoint notches() const { return notches_; }

private:
    CGPoint point_;
    CGPoint notches_;
};
