#pragma once
// An on and off switch.

#include "platform/uikit/UIControl.h"

class UISwitch : public UIControl {
public:
    static std::shared_ptr<UISwitch> initWithFrame(CGRect frame) { return UIView::initWithFrame<UISwitch>(CGRectMake(frame.origin.x, frame.origin.y, 94, 27)); }
    bool on() const { return on_; }
    void setOn(bool on, bool animated = false) { changeState(on_, on); }
    // A tap flips it and sends value-changed.
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    // A rounded track, blue when on and light grey when off, with a white
    // knob at its right or left end.
    void drawRect(CGRect rect) override;

private:
    bool on_ = false;
};
