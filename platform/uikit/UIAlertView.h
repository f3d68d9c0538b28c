#pragma once
// An alert: a box over the window with a title, a message and buttons.

#include <memory>
#include <vector>

#include "platform/uikit/NXButtonPanel.h"

class UIAlertView;

// A button pressed and the alert going: the alert's steps alone.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

protected:
    friend class UIAlertView;
    virtual void alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index) {}
    virtual void alertView_willDismissWithButtonIndex(UIAlertView* alert, NSInteger index) {}
    virtual void alertView_didDismissWithButtonIndex(UIAlertView* alert, NSInteger index) {}
};

class UIAlertView : public NXButtonPanel {
public:
    // The cancel button, when given, is index 0; the others follow in order.
    // A subclass makes its alerts with initWithTitle<Subclass>(...).
    template <class T = UIAlertView>
    static std::shared_ptr<T> initWithTitle(const NSString& title, const NSString& message,
                                            const std::shared_ptr<UIAlertViewDelegate>& delegate,
                                            const NSString& cancelButtonTitle,
                                            const std::vector<NSString>& otherButtonTitles)
    {
        auto alert = UIView::initWithFrame<T>(CGRectMake(18, 0, 284, 100));
        alert->setUp(title, message, delegate, cancelButtonTitle, otherButtonTitles);
        return alert;
    }
    NSString message;
    std::weak_ptr<UIAlertViewDelegate> delegate;
    // Over the key window, its buttons laid out as the platform lays them:
    // two side by side with the cancel button on the left, one or three and
    // more stacked full width with the cancel button at the bottom; below
    // the title and message, and below whatever the alert holds besides its
    // buttons (a field laid inside), so that nothing covers a button.
    void show();
    // A rounded translucent box with the title and the message above the buttons.
    void drawRect(CGRect rect) override;

protected:
    void setUp(const NSString& title, const NSString& message, const std::shared_ptr<UIAlertViewDelegate>& delegate,
               const NSString& cancelButtonTitle, const std::vector<NSString>& otherButtonTitles);
    void clicked(NSInteger index) override;
    void willDismiss(NSInteger index) override;
    void didDismiss(NSInteger index) override;
    // It fades out.
    NSTimeInterval dismissSeconds() const override { return 0.3; }
    void showGoing(double share) override;

private:
    static constexpr CGFloat kTextMargin = 12;
    // Places the buttons from `top` down; the alert's height that holds them.
    CGFloat layOutButtons(CGFloat top);
    // Where the buttons may begin: below the text, the buttons' place as
    // laid before, and what else the alert holds.
    CGFloat buttonsTop() const;
    // Draws the title and message (or only measures them); where they end.
    CGFloat drawText(bool draw) const;
    CGFloat textHeight() const;
};
