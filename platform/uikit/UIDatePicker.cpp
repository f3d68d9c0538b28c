/*
 * Shows a date or a count-down as a row of wheels chosen by the mode, and turns the wheels' rows
 * back into a value. The picker owns the value, and the wheels reach it through their superview. A
 * value set in code is limited, stored and shown; a turn by the user runs the other way, from rows
 * through compose and the limits into the picker, then back to the wheels and out as a
 * value-changed event. Mode, interval and limits are plain fields, so the wheels compare them with
 * a stored snapshot before drawing or taking a touch.
 */
#include "platform/uikit/UIDatePicker.h"

// The date picker: wheels for the mode's fields, in the local time zone.

#include <algorithm>
#include <cmath>

#include "platform/foundation/CFGregorianDate.h"
#include "platform/foundation/NSClock.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UIPickerView.h"

namespace {

// Hour12, Minute and Meridiem belong to a time of day; Hours and Minutes are the count-down's,
// with their units drawn beside them.
enum class Field { Month, Day, Year, Days, Hour12, Minute, Meridiem, Hours, Minutes };

// Endless wheels repeat their values this many times; a wheel at rest is put
// back on the middle lap, so the user never meets an end.
constexpr NSInteger kLaps = 100;
// The year wheel runs from year 1 to 9999.
constexpr NSInteger kYears = 9999;

struct WheelKind {
    Field field;
    CGFloat share;  // of the width the wheels share
    UITextAlignment alignment;
};

// The order here is the order of the components, so an index into this list is also a component
// number. The shares of each mode add up to 1. An unknown mode gets the date-and-time wheels.
std::vector<WheelKind> wheelsOf(UIDatePickerMode mode)
{
    switch (mode) {
    case UIDatePickerModeDate:
        return {{Field::Month, 0.47, UITextAlignmentLeft}, {Field::Day, 0.19, UITextAlignmentRight}, {Field::Year, 0.34, UITextAlignmentLeft}};
    case UIDatePickerModeTime:
        return {{Field::Hour12, 0.36, UITextAlignmentRight}, {Field::Minute, 0.32, UITextAlignmentLeft}, {Field::Meridiem, 0.32, UITextAlignmentLeft}};
    case UIDatePickerModeCountDownTimer:
        return {{Field::Hours, 0.5, UITextAlignmentRight}, {Field::Minutes, 0.5, UITextAlignmentRight}};
    case UIDatePickerModeDateAndTime:
    default:
        return {{Field::Days, 0.43, UITextAlignmentRight}, {Field::Hour12, 0.19, UITextAlignmentRight},
                {Field::Minute, 0.19, UITextAlignmentLeft}, {Field::Meridiem, 0.19, UITextAlignmentLeft}};
    }
}

CFGregorianDate fieldsOf(NSTimeInterval since1970) { return CFAbsoluteTimeGetGregorianDate(since1970 - NSClock::referenceDateSince1970); }
NSTimeInterval timeOf(const CFGregorianDate& g) { return CFGregorianDateGetAbsoluteTime(g) + NSClock::referenceDateSince1970; }

// Noon lies farthest from both midnights, so a clock change of an hour cannot move the result to
// another day.
CFGregorianDate noon(int year, int month, int day)
{
    CFGregorianDate g;
    g.year = year;
    g.month = static_cast<int8_t>(month);
    g.day = static_cast<int8_t>(day);
    g.hour = 12;
    return g;
}

int daysInMonth(int year, int month)
{
    // Day 0 of the next month is this month's last.
    CFGregorianDate g = noon(year, month + 1, 0);
    return fieldsOf(timeOf(g)).day;
}

const CFGregorianDate kFirstDay = noon(1970, 1, 1);

NSInteger dayIndex(const CFGregorianDate& g)
{
    // Rounding absorbs an hour gained or lost to clock changes: 23 hours are 0.96 of a day and
    // still count as 1. 1 January 1970 is index 0 and days before it are negative.
    return static_cast<NSInteger>(std::lround((timeOf(noon(g.year, g.month, g.day)) - timeOf(kFirstDay)) / 86400));
}

CFGregorianDate dayAt(NSInteger index)
{
    // Whole days from noon never cross a day whatever the clocks do.
    return fieldsOf(timeOf(kFirstDay) + index * 86400.0);
}

// The date-and-time day wheel counts days from 1 January 1970 to the end of
// 2099.
NSInteger daysOnWheel()
{
    // Indexes start at 0, so the index of the first day past the end is also the number of rows,
    // 47482.
    static const NSInteger days = dayIndex(noon(2100, 1, 1));
    return days;
}

NSString monthName(int month, bool abbreviated)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // The added 12 lets month 0 wrap to December, and the remainder takes 13 to January.
    const std::string name = names[(month - 1 + 12) % 12];
    return NSString(abbreviated ? name.substr(0, 3) : name);
}

}  // namespace

// The date picker's wheels serve themselves; the picker is their superview.
class NXDateWheels : public UIPickerView, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    // Null while the wheels have no superview or one that is not a date picker, so callers test it
    // before use.
    UIDatePicker* picker() const { return dynamic_cast<UIDatePicker*>(superview()); }

    NSInteger numberOfComponentsInPickerView(UIPickerView*) override { return static_cast<NSInteger>(wheelKinds().size()); }
    NSInteger pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger component) override;
    NSString pickerView_titleForRow_forComponent(UIPickerView*, NSInteger row, NSInteger component) override;
    std::optional<CGFloat> pickerView_widthForComponent(UIPickerView*, NSInteger component) override;

    // The wheels show the picker's value: at once, or turning there. Wheels
    // the user set turning turn on when `sparingTurns` (they tell their row
    // as they rest); otherwise they stop for the value.
    void show(bool animated, bool sparingTurns = false);
    // The date kept within the minimum and maximum dates and the years of
    // the year wheel.
    NSTimeInterval withinLimits(NSTimeInterval date) const;
    // The mode, interval or limits changed since the wheels were laid out.
    void refreshIfStale();

    void drawRect(CGRect rect) override
    {
        // Must come before the base class draws, or the rows would still be those of the old mode
        // or limits.
        refreshIfStale();
        UIPickerView::drawRect(rect);
    }
    void touchesBegan(const NSSetOfTouches& t, UIEvent* e) override
    {
        // Brings the wheels up to date before the touch is handled, so the user does not turn rows
        // of an old layout.
        refreshIfStale();
        UIPickerView::touchesBegan(t, e);
    }

protected:
    UITextAlignment alignmentForComponent(NSInteger component) const override { return wheelKinds()[component].alignment; }
    CGRect titleFrameInWheel(CGRect wheel, NSInteger component) const override;
    bool rowEnabled(NSInteger row, NSInteger component) const override;
    void userDidSelectRow(NSInteger row, NSInteger component) override;
    void drawOverWheels() override;

private:
    // What the rows depend on, as it was when the wheels were last refreshed; the default
    // comparison covers every field.
    struct Layout {
        UIDatePickerMode mode;
        NSInteger interval;
        std::optional<NSTimeInterval> minimum, maximum;
        bool operator==(const Layout&) const = default;
    };
    std::vector<WheelKind> wheelKinds() const { return wheelsOf(picker() ? picker()->datePickerMode : UIDatePickerModeDateAndTime); }
    NSInteger interval() const;
    NSInteger period(Field f) const;
    // A period of 0 marks a wheel that does not go round, where the row is the value. On the month
    // wheel row 613 is 613 % 12 = 1, February.
    NSInteger valueOfRow(Field f, NSInteger row) const { return period(f) ? row % period(f) : row; }
    // The values every wheel shows at rest.
    std::vector<NSInteger> selectedValues() const;
    std::vector<NSInteger> valuesOf(NSTimeInterval value) const;
    // The date (or count-down) the values give, the picker's date supplying
    // what the wheels do not show; the day is kept within its month.
    NSTimeInterval compose(const std::vector<NSInteger>& values) const;
    // Empty until the first refresh, so that one always finds a difference.
    std::optional<Layout> layout_;
};

NSInteger NXDateWheels::interval() const
{
    const NSInteger i = picker() ? picker()->minuteInterval : 1;
    // Only a divisor of 60 from 1 to 30 is used, so that the steps fill an hour evenly; 7 falls
    // back to 1. Code here must call this rather than read minuteInterval, which may also be 0.
    return i >= 1 && i <= 30 && 60 % i == 0 ? i : 1;
}

NSInteger NXDateWheels::period(Field f) const
{
    switch (f) {
    case Field::Month: return 12;
    case Field::Day: return 31;
    case Field::Hour12: return 12;
    case Field::Hours: return 24;
    case Field::Minute:
    // Counted in steps, not minutes: an interval of 15 gives 4 values per lap, 0 to 3.
    case Field::Minutes: return 60 / interval();
    default: return 0;
    }
}

NSInteger NXDateWheels::pickerView_numberOfRowsInComponent(UIPickerView*, NSInteger component)
{
    const auto s = wheelKinds();
    if (component < 0 || component >= static_cast<NSInteger>(s.size())) return 0;
    const Field f = s[component].field;
    // An endless month wheel has 12 * 100 = 1200 rows. The others have one row per value, and
    // AM/PM has two.
    if (period(f)) return period(f) * kLaps;
    return f == Field::Year ? kYears : (f == Field::Days ? daysOnWheel() : 2);
}

NSString NXDateWheels::pickerView_titleForRow_forComponent(UIPickerView*, NSInteger row, NSInteger component)
{
    const Field f = wheelKinds()[component].field;
    const NSInteger v = valueOfRow(f, row);
    switch (f) {
    case Field::Month: return monthName(static_cast<int>(v) + 1, false);
    case Field::Day:
    case Field::Year: return NSString::stringWithFormat("%ld", static_cast<long>(v + 1));
    case Field::Days: {
        // Compared with the clock each time a title is asked for, so the label follows the current
        // day when titles are fetched again.
        if (v == dayIndex(fieldsOf(NSClock::timeIntervalSince1970()))) return "Today";
        static const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const CFGregorianDate g = dayAt(v);
        const int weekday = CFAbsoluteTimeGetDayOfWeek(CFGregorianDateGetAbsoluteTime(g));
        // Days of the week are numbered from 1 for Monday, hence the 1 taken off for the table.
        return NSString::stringWithFormat("%s %@ %d", weekdays[weekday - 1], monthName(g.month, true), static_cast<int>(g.day));
    }
    // The hour value runs from 0 to 11, which keeps the arithmetic in compose simple; only the
    // title turns 0 into 12.
    case Field::Hour12: return NSString::stringWithFormat("%ld", static_cast<long>(v == 0 ? 12 : v));
    case Field::Minute: return NSString::stringWithFormat("%02ld", static_cast<long>(v * interval()));
    case Field::Meridiem: return v == 0 ? "AM" : "PM";
    case Field::Hours: return NSString::stringWithFormat("%ld", static_cast<long>(v));
    case Field::Minutes: return NSString::stringWithFormat("%ld", static_cast<long>(v * interval()));
    }
    return NSString();
}

std::optional<CGFloat> NXDateWheels::pickerView_widthForComponent(UIPickerView*, NSInteger component)
{
    const auto s = wheelKinds();
    const CGFloat shared = bounds().size.width - 18 - 4 * (static_cast<CGFloat>(s.size()) - 1);
    // Rounding down keeps the sum of the widths within the shared space. At 320 points three
    // wheels share 320 - 18 - 8 = 294, which gives 138, 55 and 99.
    return std::floor(std::max<CGFloat>(shared, 0) * s[component].share);
}

CGRect NXDateWheels::titleFrameInWheel(CGRect wheel, NSInteger component) const
{
    // Count-down numbers stand left of their unit, which the band carries.
    if (wheelKinds()[component].field == Field::Hours || wheelKinds()[component].field == Field::Minutes)
        return CGRectMake(wheel.origin.x + 8, wheel.origin.y, wheel.size.width * 0.42 - 8, wheel.size.height);
    return CGRectInset(wheel, 6, 0);
}

void NXDateWheels::drawOverWheels()
{
    const auto s = wheelKinds();
    const auto font = UIFont::boldSystemFontOfSize(17);
    const CGFloat lineHeight = sizeWithFont("h", font).height;
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    const auto values = selectedValues();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].field != Field::Hours && s[i].field != Field::Minutes) continue;
        const CGRect wheel = rectForComponent(static_cast<NSInteger>(i));
        // The value counts steps, so it is multiplied out before the test: step 1 at an interval
        // of 5 is 5 mins, not 1 min. Zero takes the plural.
        const bool one = values[i] * (s[i].field == Field::Minutes ? interval() : 1) == 1;
        const NSString unit = s[i].field == Field::Hours ? (one ? "hour" : "hours") : (one ? "min" : "mins");
        // Uses the same 42 percent split as titleFrameInWheel, so change both together. In a wheel
        // 100 points wide the number gets 8 to 42 and the unit 48 to 100.
        drawInRect(unit, CGRectMake(wheel.origin.x + wheel.size.width * 0.42 + 6, CGRectGetMidY(bounds()) - lineHeight / 2,
                                    wheel.size.width * 0.58 - 6, lineHeight),
                   font, UILineBreakModeClip, UITextAlignmentLeft);
    }
}

std::vector<NSInteger> NXDateWheels::selectedValues() const
{
    const auto s = wheelKinds();
    std::vector<NSInteger> values(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        values[i] = valueOfRow(s[i].field, std::max<NSInteger>(selectedRowInComponent(static_cast<NSInteger>(i)), 0));
    return values;
}

// The reverse of compose, with one value per wheel in component order. The caller passes a
// duration in count-down mode and a date otherwise, as the same number is read both ways here.
std::vector<NSInteger> NXDateWheels::valuesOf(NSTimeInterval value) const
{
    const auto s = wheelKinds();
    std::vector<NSInteger> values;
    const CFGregorianDate g = fieldsOf(value);
    const auto minutes = static_cast<NSInteger>(value / 60);
    for (const auto& wheel : s) {
        switch (wheel.field) {
        case Field::Month: values.push_back(g.month - 1); break;
        case Field::Day: values.push_back(g.day - 1); break;
        case Field::Year: values.push_back(std::clamp<NSInteger>(g.year - 1, 0, kYears - 1)); break;
        case Field::Days: values.push_back(std::clamp<NSInteger>(dayIndex(g), 0, daysOnWheel() - 1)); break;
        case Field::Hour12: values.push_back(g.hour % 12); break;
        // Rounds down to a step: minute 44 at an interval of 15 gives 2, shown as 30. The date
        // itself is not changed by this.
        case Field::Minute: values.push_back(g.minute / interval()); break;
        case Field::Meridiem: values.push_back(g.hour >= 12 ? 1 : 0); break;
        case Field::Hours: values.push_back(minutes / 60); break;
        // A count-down of 5400 seconds is 90 minutes, so Hours gets 1 and Minutes gets 30, or step
        // 2 at an interval of 15.
        case Field::Minutes: values.push_back(minutes % 60 / interval()); break;
        }
    }
    return values;
}

NSTimeInterval NXDateWheels::compose(const std::vector<NSInteger>& values) const
{
    const auto s = wheelKinds();
    auto* p = picker();
    if (p && p->datePickerMode == UIDatePickerModeCountDownTimer) {
        NSTimeInterval seconds = 0;
        for (size_t i = 0; i < s.size(); ++i)
            seconds += s[i].field == Field::Hours ? values[i] * 3600.0 : values[i] * interval() * 60.0;
        // The wheels never rest on no time at all.
        return seconds > 0 ? seconds : interval() * 60.0;
    }
    // Starts from the picker's date, so time mode keeps the day and date mode keeps the time of
    // day.
    CFGregorianDate g = fieldsOf(p ? p->date() : 0);
    // Hour and AM/PM come from separate wheels, so they are held apart and joined after the loop.
    // Noon is hour 0 with PM, 0 + 12 = 12, and midnight is hour 0 with AM.
    int hour12 = g.hour % 12;
    bool pm = g.hour >= 12;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto v = static_cast<int>(values[i]);
        switch (s[i].field) {
        case Field::Month: g.month = static_cast<int8_t>(v + 1); break;
        case Field::Day: g.day = static_cast<int8_t>(v + 1); break;
        case Field::Year: g.year = v + 1; break;
        case Field::Days: {
            const CFGregorianDate d = dayAt(v);
            g.year = d.year;
            g.month = d.month;
            g.day = d.day;
            break;
        }
        case Field::Hour12: hour12 = v; break;
        case Field::Minute: g.minute = static_cast<int8_t>(v * interval()); break;
        case Field::Meridiem: pm = v == 1; break;
        default: break;
        }
    }
    g.hour = static_cast<int8_t>(hour12 + (pm ? 12 : 0));
    // Has to wait until year and month are both final. Turning from 31 January to February gives
    // 28, or 29 in a leap year, and show then moves the day wheel to match.
    g.day = static_cast<int8_t>(std::min<int>(g.day, daysInMonth(g.year, g.month)));
    return timeOf(g);
}

NSTimeInterval NXDateWheels::withinLimits(NSTimeInterval date) const
{
    // The days the wheels hold: from the first day of their first year (or
    // day) to the end of their last.
    const auto midnight = [](int year, int month, int day) {
        CFGregorianDate g = noon(year, month, day);
        g.hour = 0;
        return timeOf(g);
    };
    const auto wheels = wheelKinds();
    for (const auto& w : wheels) {
        // One second before the next midnight is the last moment the wheel can show.
        if (w.field == Field::Year) date = std::clamp(date, midnight(1, 1, 1), midnight(kYears + 1, 1, 1) - 1);
        if (w.field == Field::Days) date = std::clamp(date, midnight(1970, 1, 1), midnight(2100, 1, 1) - 1);
    }
    if (auto* p = picker()) {
        if (p->minimumDate) date = std::max(date, *p->minimumDate);
        // Applied last, so the maximum wins if it lies before the minimum.
        if (p->maximumDate) date = std::min(date, *p->maximumDate);
    }
    return date;
}

// Tries the row by putting its value among the other wheels' present values and asking whether the
// resulting date is allowed.
bool NXDateWheels::rowEnabled(NSInteger row, NSInteger component) const
{
    auto* p = picker();
    if (!p || p->datePickerMode == UIDatePickerModeCountDownTimer) return true;
    const Field f = wheelKinds()[component].field;
    auto values = selectedValues();
    values[component] = valueOfRow(f, row);
    if (f == Field::Day) {
        const CFGregorianDate g = fieldsOf(p->date());
        const auto s = wheelKinds();
        int year = g.year, month = g.month;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i].field == Field::Year) year = static_cast<int>(values[i]) + 1;
            if (s[i].field == Field::Month) month = static_cast<int>(values[i]) + 1;
        }
        // Must be tested before compose, which would pull 31 April back to the 30th and make the
        // row look valid.
        if (values[component] + 1 > daysInMonth(year, month)) return false;
    }
    const NSTimeInterval date = compose(values);
    const bool wholeDays = f == Field::Month || f == Field::Day || f == Field::Year || f == Field::Days;
    // A row on a time wheel stands for one moment, while a row on a day, month or year wheel
    // stands for the whole day it leads to. With a minimum of 10 March 15:00, the 10 March row
    // stays enabled even when the wheels stand at 9:00, because the day ends after the minimum;
    // withinLimits then moves the time to 15:00.
    NSTimeInterval first = date, last = date;
    if (wholeDays) {
        CFGregorianDate g = fieldsOf(date);
        g.hour = g.minute = 0;
        g.second = 0;
        first = timeOf(g);
        // May step past the month's end, which the conversion carries into the next month.
        ++g.day;
        last = timeOf(g) - 1;
    }
    return !(p->minimumDate && last < *p->minimumDate) && !(p->maximumDate && first > *p->maximumDate);
}

void NXDateWheels::show(bool animated, bool sparingTurns)
{
    auto* p = picker();
    if (!p) return;
    // Comes first because the mode may have changed the number of wheels and rows that are
    // selected below.
    reloadAllComponents();
    const auto s = wheelKinds();
    const auto wanted = valuesOf(p->datePickerMode == UIDatePickerModeCountDownTimer ? p->countDownDuration() : p->date());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<NSInteger>(i);
        const NSInteger per = period(s[i].field);
        const NSInteger row = selectedRowInComponent(c);
        // A wheel still turning reports its own row when it rests, and that report runs show again
        // for the rest.
        if (sparingTurns && isSpinning(c)) continue;
        if (animated && row >= 0 && valueOfRow(s[i].field, row) != wanted[i]) {
            // The nearest row with the value, going round the shorter way.
            NSInteger target = wanted[i];
            if (per) {
                // Minutes from row 3058 (value 58) to value 2 give a step of 4 and row 3062, not
                // 56 rows back. From 2 to 58 the step is 56, more than half of 60, so it becomes
                // -4.
                NSInteger step = (wanted[i] - row % per + per) % per;
                if (step > per / 2) step -= per;
                target = row + step;
            }
            selectRow(target, c, true);
        } else {
            // Also taken when an animated wheel already has the right value: it jumps unseen to
            // the same value on the middle lap, for months 50 * 12 = 600 plus the value.
            selectRow(per ? kLaps / 2 * per + wanted[i] : wanted[i], c, false);
        }
    }
}

void NXDateWheels::refreshIfStale()
{
    auto* p = picker();
    if (!p) return;
    // Holds the interval as corrected, so a change between two unusable values does not count as
    // one.
    const Layout now{p->datePickerMode, interval(), p->minimumDate, p->maximumDate};
    if (layout_ == now) return;
    layout_ = now;
    // Written directly, so new limits move the date without sending an event.
    p->date_ = withinLimits(p->date_);
    show(false);
}

void NXDateWheels::userDidSelectRow(NSInteger, NSInteger)
{
    auto* p = picker();
    if (!p) return;
    // An action sent below may release the picker, whose wheels are running this code.
    auto keep = p->self();
    const NSTimeInterval value = compose(selectedValues());
    bool changed;
    if (p->datePickerMode == UIDatePickerModeCountDownTimer) {
        // An all-zero choice arrives here as one interval, so the wheels turn on from zero when
        // they are shown again.
        changed = value != p->countDown_;
        p->countDown_ = value;
    } else {
        const NSTimeInterval date = withinLimits(value);
        changed = date != p->date_;
        p->date_ = date;
    }
    // Wheels on a value the picker cannot take turn back to the one it took.
    show(true, true);
    // Sent last, so a handler reads the new value from the picker. A turn that ends on the old
    // value after limiting sends nothing.
    if (changed) p->sendActionsForControlEvents(UIControlEventValueChanged);
}

UIDatePicker::UIDatePicker() : date_(NSClock::timeIntervalSince1970()) {}

// Creates the wheels on first use; later calls return the same ones. Members that use wheels_
// directly call this first, because the pointer is null until then.
UIPickerView* UIDatePicker::wheels() const
{
    if (!wheels_) {
        auto* self = const_cast<UIDatePicker*>(this);
        // Stored before the frame is set and the view added, so a nested call to wheels() finds
        // this set instead of making a second one.
        self->wheels_ = std::make_shared<NXDateWheels>();
        wheels_->dataSource = wheels_;
        wheels_->delegate = wheels_;
        wheels_->showsSelectionIndicator = true;
        wheels_->setFrame(bounds());
        self->addSubview(wheels_);
    }
    return wheels_.get();
}

void UIDatePicker::setFrame(CGRect frame)
{
    // The base class goes first because the wheels take their frame from the bounds it sets.
    UIControl::setFrame(NXPickerFrame(frame));
    wheels()->setFrame(bounds());
}

void UIDatePicker::layoutSubviews()
{
    UIControl::layoutSubviews();
    wheels()->setFrame(bounds());
}

void UIDatePicker::setDate(NSTimeInterval date, bool animated)
{
    wheels();
    // The limits are those of the mode at the time of the call. A later change of mode limits the
    // date again on the next refresh.
    date_ = wheels_->withinLimits(date);
    wheels_->show(animated);
}

void UIDatePicker::setCountDownDuration(NSTimeInterval seconds)
{
    // Drops the seconds and stays below a day: 90 seconds become 60, and 86400 becomes 1439
    // minutes, or 23:59. Zero is accepted here, unlike from the user's wheels.
    const double minutes = std::floor(std::clamp(seconds, 0.0, 86399.0) / 60);
    countDown_ = minutes * 60;
    wheels();
    wheels_->show(false);
}

void UIDatePicker::pick(NSTimeInterval value)
{
    if (datePickerMode == UIDatePickerModeCountDownTimer) setCountDownDuration(value);
    else setDate(value);
    // Sent even when the value stays the same, whereas a real turn of the wheels sends only on a
    // change.
    sendActionsForControlEvents(UIControlEventValueChanged);
}
