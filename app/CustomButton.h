#pragma once
// The hour cell of the weekly grid: four quarter-hour pictures, a quarter
// mask and a lock mask.
//
// Quarter mask: bit i (i = 0 ... 3) stands for the minutes 15 i to 15 i + 14 of
// the hour; a set bit means the quarter is forbidden. Lock mask: a set bit
// means the quarter is school time and keeps its state.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"

class CustomButton;

class CustomButtonDelegate {
public:
    virtual ~CustomButtonDelegate() = default;

protected:
    // A cell tapped or held: the cell's steps.
    friend class CustomButton;
    // The cell's mask before any change; the delegate applies the tap rule.
    virtual void CustomButton_Clicked(CustomButton* cell, unsigned stat) = 0;
    virtual void CustomButton_LongPressed(CustomButton* cell, unsigned stat) = 0;
};

// The amber of locked quarters.
std::shared_ptr<UIColor> quarterLockColor();
// "TimeHour_left", "TimeHour_midle" or "TimeHour_right" for quarter 0 ... 3,
// with "_down" when forbidden.
NSString quarterImageName(int quarter, bool forbidden);

class CustomButton : public UIView {
public:
    static std::shared_ptr<CustomButton> initWithFrame(CGRect frame);

    unsigned stat() const { return stat_; }
    unsigned editableStat() const { return editableStat_; }
    std::shared_ptr<CustomButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CustomButtonDelegate>& d) { delegate_ = d; }

    // Stores the mask and repaints: locked quarters amber, the others their
    // allowed or forbidden picture.
    void setButtonState(unsigned stat);
    void setButtonEditableState(unsigned editableStat);
    // The tap rule over the free quarters: one free quarter flips; of several,
    // any forbidden one clears the whole mask, else all free ones become
    // forbidden. A wholly locked hour does not change.
    void setAllEditableButtonState();
    // The lock mask of the first hour of a span starting at the minute (up),
    // or of the last hour of one ending at it.
    static unsigned getStatByMinute(int minute, bool up);

    void setTitle(const NSString& title, UIControlState state) { btn_->setTitle(title, state); }
    void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) { btn_->setTitleColor(std::move(color), state); }
    void setTitleLabelFont(std::shared_ptr<UIFont> font) { btn_->titleLabel()->font = std::move(font); }
    UIButton* btn() const { return btn_.get(); }
    UIImageView* quarterView(int quarter) const { return quarters_[quarter].get(); }

private:
    void initUI();
    void btnClicked(const id& sender);
    void btnLongPress(const id& recognizer);

    std::shared_ptr<UIImageView> quarters_[4];
    std::shared_ptr<UIButton> btn_;
    unsigned stat_ = 0;
    unsigned editableStat_ = 0;
    std::weak_ptr<CustomButtonDelegate> delegate_;
};
