#pragma once

#include <memory>
#include <optional>

#include "platform/uikit/UIControl.h"

class NXDateWheels;
class UIPickerView;

enum UIDatePickerMode : NSInteger {
    UIDatePickerModeTime = 0,
    UIDatePickerModeDate = 1,
    UIDatePickerModeDateAndTime = 2,
    UIDatePickerModeCountDownTimer = 3,
};

// Dates are seconds since 1970 until the Foundation dates are here. The
// wheels follow the mode, in the local time zone: date (month, day, year),
// time (hour, minute, AM/PM), date and time (day, hour, minute, AM/PM),
// count-down (hours, minutes). Month, day, hour and minute wheels go round
// endlessly; minutes step by minuteInterval. A date the user turns to
// outside the minimum or maximum date, or past the month's end, turns back
// to the nearest it may be; value-changed follows each change.
class UIDatePicker : public UIControl {
public:
    static std::shared_ptr<UIDatePicker> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIDatePicker>(frame); }
    UIDatePicker();
    void setFrame(CGRect frame) override;
    UIDatePickerMode datePickerMode = UIDatePickerModeDateAndTime;
    NSTimeInterval date() const { return date_; }
    // Kept within the minimum and maximum dates and the days the mode's
    // wheels hold (years 1 to 9999; the date-and-time day wheel's 1970 to
    // 2099); in code no event is sent.
    void setDate(NSTimeInterval date, bool animated = false);
    std::optional<NSTimeInterval> minimumDate, maximumDate;
    // Count-down mode: whole minutes below a day.
    NSTimeInterval countDownDuration() const { return countDown_; }
    void setCountDownDuration(NSTimeInterval seconds);
    NSInteger minuteInterval = 1;
    // The wheels (a picker view filling the date picker).
    UIPickerView* wheels() const;
    void layoutSubviews() override;

    // Test driver: the user picks a date (or duration in count-down mode):
    // value-changed follows.
    void pick(NSTimeInterval value);

private:
    friend class NXDateWheels;
    NSTimeInterval date_ = 0;
    NSTimeInterval countDown_ = 0;
    std::shared_ptr<NXDateWheels> wheels_;
};
