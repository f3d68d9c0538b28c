#pragma once
// The popup panel with OK and Cancel.

#include <memory>

#include "platform/uikit/UIView.h"

class TimeLimitQuarterView;

class TimeLimitQuarterViewDelegate {
public:
    virtual ~TimeLimitQuarterViewDelegate() = default;
};

// A panel on the "TimeHourBg" pattern with OK and Cancel, which do nothing.
class TimeLimitQuarterView : public UIView {
public:
    static std::shared_ptr<TimeLimitQuarterView> initWithFrame(CGRect frame);
    std::weak_ptr<TimeLimitQuarterViewDelegate> delegate;

private:
    void initUI();

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void btnOkClicked() {}
    void btnCancelClicked() {}
};
