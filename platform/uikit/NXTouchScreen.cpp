#include "platform/uikit/NXTouchScreen.h"

#include "platform/uikit/UIGestureRecognizer.h"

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
