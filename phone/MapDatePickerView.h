#pragma once
// The location map's day picker: a dark rounded panel with a date picker, the
// chosen day as text ("yyyy-MM-dd") and OK and cancel buttons that tell the
// delegate.

#include <memory>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"

class MapDatePickerViewDelegate {
public:
    virtual ~MapDatePickerViewDelegate() = default;

protected:
    // OK or Cancel tapped: the panel's steps.
    friend class MapDatePickerView;
    virtual void btnOkClicked(const NSString& day) = 0;
    virtual void btnCancelClicked() = 0;
};

class MapDatePickerView : public UIView {
public:
    static constexpr NSInteger kDatePickerTag = 77000;

    static std::shared_ptr<MapDatePickerView> initWithFrame(CGRect frame);

    std::shared_ptr<UILabel> lblSelectDate;
    std::weak_ptr<MapDatePickerViewDelegate> delegate;

private:
    void initUI();

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void btnOkClicked();
    void btnCancelClicked();
    void datePickerValueChanged();
};
