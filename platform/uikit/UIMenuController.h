#pragma once
// The edit menu: a small dark bar of buttons over the target rectangle (under
// it when there is no room above), one for each standard editing action the
// window's first responder can perform now, in the platform's order (Select,
// Select All, Cut, Copy, Paste). A tap on a button hides the menu and sends
// the action to the first responder.

#include <memory>
#include <utility>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"

class UIMenuController : public NSObject {
public:
    static UIMenuController& sharedMenuController();

    // Where the menu points, in the view's coordinates.
    void setTargetRect(CGRect rect, UIView* view);
    // Shown only when the first responder of the target view's window can
    // perform one of the actions.
    void setMenuVisible(bool visible, bool animated);
    bool menuVisible() const { return bar_ && bar_->superview(); }
    // The bar while the menu shows (tests find its buttons there).
    UIView* menuView() const { return menuVisible() ? bar_.get() : nullptr; }

private:
    void chose(const id& sender);
    std::weak_ptr<UIView> targetView_;
    CGRect targetRect_{};
    std::shared_ptr<UIView> bar_;
    std::vector<std::pair<UIButton*, SEL>> actions_;
};
