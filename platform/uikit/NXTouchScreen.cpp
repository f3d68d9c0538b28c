#include "platform/uikit/NXTouchScreen.h"

#include <cmath>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScrollView.h"

namespace {

CGPoint midpoint(std::pair<CGPoint, CGPoint> fingers)
{
    return CGPointMake((fingers.first.x + fingers.second.x) / 2, (fingers.first.y + fingers.second.y) / 2);
}

CGFloat spread(std::pair<CGPoint, CGPoint> fingers)
{
    return std::hypot(fingers.first.x - fingers.second.x, fingers.first.y - fingers.second.y);
}

}  // namespace

bool NXTouchScreen::tapAt(CGPoint p)
{
    UIView* hit = window_->hitTest(p, nullptr);
    if (!hit) return false;
    auto keep = hit->self();
    for (UIView* v = hit; v; v = v->superview()) {
        for (const auto& g : v->gestureRecognizers()) {
            auto* tapRecognizer = dynamic_cast<UITapGestureRecognizer*>(g.get());
            if (tapRecognizer && tapRecognizer->enabled && tapRecognizer->numberOfTapsRequired == 1) {
                auto keepRecognizer = g;
                tapRecognizer->recognize(UIGestureRecognizerStateEnded, p);
                return true;
            }
        }
    }
    auto touch = std::make_shared<UITouch>(keep, p, 1);
    UIEvent event({touch});
    hit->touchesBegan({touch}, &event);
    hit->touchesEnded({touch}, &event);
    return true;
}

UIView* NXTouchScreen::touchDown(CGPoint p, NSUInteger tapCount)
{
    touch_ = nullptr;
    UIView* hit = window_->hitTest(p, nullptr);
    if (!hit) return nullptr;
    touch_ = std::make_shared<UITouch>(hit->self(), p, tapCount);
    UIEvent event({touch_});
    hit->touchesBegan({touch_}, &event);
    return hit;
}

void NXTouchScreen::touchMove(CGPoint p)
{
    if (!touch_) return;
    auto touch = touch_;
    touch->moveTo(p);
    UIEvent event({touch});
    touch->view()->touchesMoved({touch}, &event);
}

void NXTouchScreen::touchUp()
{
    if (!touch_) return;
    auto touch = std::move(touch_);
    UIEvent event({touch});
    touch->view()->touchesEnded({touch}, &event);
}

bool NXTouchScreen::twoFingerTap(CGPoint first, CGPoint second, bool together)
{
    UIView* hit = window_->hitTest(first, nullptr);
    if (!hit) return false;
    auto one = std::make_shared<UITouch>(hit->self(), first, 1);
    auto two = std::make_shared<UITouch>(hit->self(), second, 1);
    UIEvent down({one, two});
    hit->touchesBegan({one, two}, &down);
    if (together) {
        hit->touchesEnded({one, two}, &down);
    } else {
        hit->touchesEnded({one}, &down);
        UIEvent last({two});
        hit->touchesEnded({two}, &last);
    }
    return true;
}

bool NXTouchScreen::pinch(std::pair<CGPoint, CGPoint> from, std::pair<CGPoint, CGPoint> to)
{
    if (!pinchDown(from)) return false;
    pinchMove(to);
    pinchUp();
    return true;
}

bool NXTouchScreen::pinchDown(std::pair<CGPoint, CGPoint> fingers)
{
    pinchUp();
    if (spread(fingers) <= 0) return false;
    const CGPoint middle = midpoint(fingers);
    for (UIView* v = window_->hitTest(middle, nullptr); v; v = v->superview()) {
        auto* sv = dynamic_cast<UIScrollView*>(v);
        if (!sv || !sv->beginPinch()) continue;
        pinched_ = std::static_pointer_cast<UIScrollView>(sv->self());
        pinchScale_ = sv->zoomScale();
        pinchSpread_ = spread(fingers);
        // The scroll view's pinch focus is a point of its frame, not of its content.
        const CGPoint inContent = sv->convertPointFromView(middle, window_.get());
        pinchFocus_ = CGPointMake(inContent.x - sv->contentOffset().x, inContent.y - sv->contentOffset().y);
        return true;
    }
    return false;
}

void NXTouchScreen::pinchMove(std::pair<CGPoint, CGPoint> fingers)
{
    if (pinched_) pinched_->pinchTo(pinchScale_ * spread(fingers) / pinchSpread_, pinchFocus_);
}

void NXTouchScreen::pinchUp()
{
    if (auto sv = std::move(pinched_)) sv->endPinch();
}
