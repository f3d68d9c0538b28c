#include "platform/display/NXWheel.h"

#include <SDL.h>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

namespace {

// One notch of the wheel scrolls this far (points).
constexpr CGFloat kWheelStep = 40;

// What the wheel turns at a point: the nearest picker or scrolling scroll
// view the touch there would reach.
UIView* wheelTargetAt(UIWindow& window, CGPoint p)
{
    for (UIView* v = window.hitTest(p, nullptr); v; v = v->superview()) {
        if (dynamic_cast<UIPickerView*>(v)) return v;
        if (auto* sv = dynamic_cast<UIScrollView*>(v); sv && sv->scrollEnabled) return sv;
    }
    return nullptr;
}

}  // namespace

bool NXTurnWheel(UIWindow& window, CGPoint p, const SDL_MouseWheelEvent& wheel)
{
    UIView* turned = wheelTargetAt(window, p);
    if (!turned) return false;
    // A notch away from the person shows what lies above: the content
    // comes down, a picker's earlier rows come into its band.
    const int way = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    if (auto* picker = dynamic_cast<UIPickerView*>(turned))
        picker->turnWheelAt(picker->convertPointFromView(p, nullptr), -way * wheel.y);
    else
        static_cast<UIScrollView*>(turned)->scrollBy(CGPointMake(-way * wheel.x * kWheelStep, way * wheel.y * kWheelStep));
    return true;
}
