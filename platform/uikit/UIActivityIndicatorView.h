#pragma once
// The turning spokes of something under way.

#include <memory>

#include "platform/foundation/NXNotInScreens.h"
#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIView.h"

class NSTimer;

enum UIActivityIndicatorViewStyle : NSInteger {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

// While it animates and is shown (in a window, not hidden) its spokes turn
// clockwise a twelfth of a turn each twelfth of a second on the main run
// loop's clock; otherwise it stands still and no timer wakes the loop for it.
class UIActivityIndicatorView : public UIView {
public:
    static std::shared_ptr<UIActivityIndicatorView> initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle style);
    ~UIActivityIndicatorView() override;
    NXShown<UIActivityIndicatorView, UIActivityIndicatorViewStyle> activityIndicatorViewStyle{this, UIActivityIndicatorViewStyleWhite};
    bool hidesWhenStopped = true;
    void startAnimating() NX_NOT_IN_SCREENS(NX_SCREENS_SPINNER);
    void stopAnimating() NX_NOT_IN_SCREENS(NX_SCREENS_SPINNER);
    bool isAnimating() const { return animating_; }
    // Twelve spokes fading round the circle behind the brightest.
    void drawRect(CGRect rect) override;
    void didMoveToWindow() override;

private:
    // Starts or stops the turning as the indicator is shown or not.
    void followShown();
    bool animating_ = false;
    int step_ = 0;  // the brightest spoke, clockwise from the top
    std::shared_ptr<NSTimer> turn_;
};
