#pragma once
// The row of dots that tells which page is shown.

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIControl.h"

class UIPageControl : public UIControl {
public:
    static std::shared_ptr<UIPageControl> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIPageControl>(frame); }
    NSInteger numberOfPages() const { return pages_; }
    void setNumberOfPages(NSInteger n);
    NSInteger currentPage() const { return current_; }
    void setCurrentPage(NSInteger p);
    NXShown<UIPageControl, bool> hidesForSinglePage{this, false};
    // A row of dots centred in the bounds, the current page's white and the
    // others half transparent.
    void drawRect(CGRect rect) override;
    // A tap left of the current page's dot turns one page back, right of it
    // one page on, and sends the value-changed actions.
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;

private:
    // The centre of a page's dot across the bounds.
    CGFloat dotCentreX(NSInteger page) const;

    NSInteger pages_ = 0;
    NSInteger current_ = 0;
};
