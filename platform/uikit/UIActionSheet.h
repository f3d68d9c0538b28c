#pragma once
// A sheet of choices that rises from the bottom of the screen.

#include <memory>
#include <utility>
#include <vector>

#include "platform/uikit/NXButtonPanel.h"
#include "platform/uikit/UIStringDrawing.h"

class UIActionSheet;
class UITabBar;
class UIToolbar;

// A button pressed and the sheet going: the sheet's steps alone.
class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;

protected:
    friend class UIActionSheet;
    virtual void actionSheet_clickedButtonAtIndex(UIActionSheet* sheet, NSInteger index) {}
    virtual void actionSheet_willDismissWithButtonIndex(UIActionSheet* sheet, NSInteger index) {}
    virtual void actionSheet_didDismissWithButtonIndex(UIActionSheet* sheet, NSInteger index) {}
};

enum UIActionSheetStyle : NSInteger {
    UIActionSheetStyleAutomatic = -1,
    UIActionSheetStyleDefault = 0,
    UIActionSheetStyleBlackTranslucent = 2,
    UIActionSheetStyleBlackOpaque = 1,
};

class UIActionSheet : public NXButtonPanel {
public:
    // The destructive button first, then the others, the cancel button last.
    static std::shared_ptr<UIActionSheet> initWithTitle(const NSString& title,
                                                        const std::shared_ptr<UIActionSheetDelegate>& delegate,
                                                        const NSString& cancelButtonTitle,
                                                        const NSString& destructiveButtonTitle,
                                                        const std::vector<NSString>& otherButtonTitles);
    template <class T = UIActionSheet>
    static std::shared_ptr<T> init()
    {
        return UIView::initWithFrame<T>(CGRectMake(0, 0, 320, 0));
    }
    std::weak_ptr<UIActionSheetDelegate> delegate;
    UIActionSheetStyle actionSheetStyle = UIActionSheetStyleAutomatic;
    NSInteger destructiveButtonIndex = -1;
    // Over the window of the given view, at the bottom of the screen, laid
    // out as the device does: the title's lines (a line every kTitleLine
    // points), then the buttons; the sheet grows to hold subviews added to
    // it beside its buttons.
    void showInView(UIView* view);
    static constexpr CGFloat kTitleLine = 16;  // the device's line of its 13-point title
    void showFromTabBar(UITabBar* tabBar);
    void showFromToolbar(UIToolbar* toolbar);

    // A dark translucent panel with the title's lines.
    void drawRect(CGRect rect) override;

protected:
    static UIFontRef titleFont();
    std::vector<std::pair<NSString, CGFloat>> titleParagraphs() const;
    void clicked(NSInteger index) override;
    void willDismiss(NSInteger index) override;
    void didDismiss(NSInteger index) override;
    // It slides down off the screen.
    NSTimeInterval dismissSeconds() const override { return 0.4; }
    void showGoing(double share) override;

private:
    CGFloat shownY_ = 0;  // where it rests while shown
};
