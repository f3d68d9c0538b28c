#pragma once
// Alert views and action sheets share this panel. Their buttons are subviews
// (tag = button index + 1, so that no button has the default tag 0); showing
// records the panel on the window; a press, or a dismiss in code, ends with the
// delegate's did-dismiss.

#include <memory>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"


// What alerts and sheets share: titled buttons, showing and dismissing.
class NXButtonPanel : public UIView {
public:
    NSString title;
    NSInteger addButtonWithTitle(const NSString& title);
    NSInteger numberOfButtons() const { return static_cast<NSInteger>(buttons_.size()); }
    NSString buttonTitleAtIndex(NSInteger index) const;
    UIButton* buttonAtIndex(NSInteger index) const;
    NSInteger cancelButtonIndex = -1;
    NSInteger firstOtherButtonIndex = -1;
    // Shown and not on its way out.
    bool visible() const { return superview() != nullptr && !dismissing_; }
    // A press: clicked, then dismissed with that index.
    void pressButtonAtIndex(NSInteger index);
    // In code: will and did dismiss, no click. Animated, the panel goes as
    // the phone's does (dismissSeconds on the main run loop's clock), and
    // did-dismiss comes once it has gone; until then the window is in
    // transition, so no touch reaches anything (the second click of a double
    // click chooses nothing under it). Not animated, it goes at once.
    void dismissWithClickedButtonIndex(NSInteger index, bool animated);

protected:
    void showOn(UIView* host);
    // One of the panel's own buttons (not a control laid inside it).
    bool isOwnButton(const UIView* view) const;
    virtual void clicked(NSInteger index) = 0;
    virtual void willDismiss(NSInteger index) = 0;
    virtual void didDismiss(NSInteger index) = 0;
    // How long an animated dismissal lasts, and how the panel looks at a
    // share of it (0 shown, 1 gone); ended, it looks as before.
    virtual NSTimeInterval dismissSeconds() const = 0;
    virtual void showGoing(double share) = 0;

private:
    void buttonTapped(const id& sender);
    // Off the window, looking as before, did-dismiss told.
    void leave(NSInteger index);
    std::vector<std::shared_ptr<UIButton>> buttons_;
    bool dismissing_ = false;
    unsigned showings_ = 0;  // a dismissal ends only the showing it began in
    std::shared_ptr<NXFrameClock::Frames> going_;
};
