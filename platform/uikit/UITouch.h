#pragma once
// A finger on the screen: the view it began on, where it is and when it last
// changed.

#include <memory>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIGeometry.h"

class UIView;

class UITouch : public NSObject {
public:
    enum Phase { Began, Moved, Stationary, Ended, Cancelled };
    UITouch(std::shared_ptr<UIView> view, CGPoint windowPoint, NSUInteger tapCount)
        : view_(std::move(view)), point_(windowPoint), tapCount_(tapCount) {}
    std::shared_ptr<UIView> view() const { return view_; }
    NSUInteger tapCount() const { return tapCount_; }
    // A finger held too long to count as a tap ends with tap count 0.
    void setTapCount(NSUInteger tapCount) { tapCount_ = tapCount; }
    // The touch's position in a view's coordinates (window coordinates for nullptr).
    CGPoint locationInView(const UIView* view) const;
    void moveTo(CGPoint windowPoint) { point_ = windowPoint; }
    // When the touch last changed (seconds, on the clock its events came by).
    NSTimeInterval timestamp() const { return timestamp_; }
    void setTimestamp(NSTimeInterval at) { timestamp_ = at; }

private:
    std::shared_ptr<UIView> view_;
    CGPoint point_;
    NSUInteger tapCount_;
    NSTimeInterval timestamp_ = 0;
};

using NSSetOfTouches = std::vector<std::shared_ptr<UITouch>>;
