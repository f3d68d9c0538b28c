/*
 * Draws one month as a grid with Monday first, and turns touches into month changes or a selected
 * day. The shown month, the selected date and the day marks are the state behind it; drawing reads
 * them afresh each time. Changing the month takes a picture of the old one, alters the date and
 * slides the two past each other, telling the delegate before and after. Day cells are placed by
 * cellOrigin and found again from a touch by touchAtDate, so the two formulas must change
 * together.
 */
#include "ui/MonthCalendarView.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIStringDrawing.h"

namespace {

constexpr NSTimeInterval kSlideDuration = 0.5;

// The first drawing of any calendar tells its delegate the month it shows;
// one flag for the whole program, not one per calendar.
bool gFirstDrawingDone = false;

// Monday first, in step with the weekday numbers 1 to 7 that place the days; the last two entries
// are the ones drawn in red.
const char* const kWeekdayKeys[7] = {
    "monthcalendarview_monday",   "monthcalendarview_tuesday", "monthcalendarview_wednesday", "monthcalendarview_thursday",
    "monthcalendarview_friday",   "monthcalendarview_saturday", "monthcalendarview_sunday",
};

CGContextRef context() { return UIGraphicsGetCurrentContext(); }
void fillRGB(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) { CGContextSetRGBFillColor(context(), r, g, b, a); }

void line(CGFloat x0, CGFloat y0, CGFloat x1, CGFloat y1)
{
    CGContextRef c = context();
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
    CGContextStrokePath(c);
}

bool isToday(const CFGregorianDate& today, const CFGregorianDate& month, int day)
{
    return today.year == month.year && today.month == month.month && today.day == day;
}

}  // namespace

std::shared_ptr<MonthCalendarView> MonthCalendarView::initWithFrame(CGRect frame)
{
    auto v = UIView::initWithFrame<MonthCalendarView>(frame);
    v->initCalView();
    return v;
}

void MonthCalendarView::initCalView()
{
    currentTime_ = CFAbsoluteTimeGetCurrent();
    currentMonthDate_ = CFAbsoluteTimeGetGregorianDate(currentTime_);
    // The day is held at 1 so that stepping from month to month cannot produce a date such as 31
    // February.
    currentMonthDate_.day = 1;
    // Year 0 stands for no selection; getCurSelectData and drawCurrentSelectDate both test for it.
    currentSelectDate_.year = 0;
    clearAllDayFlag();
}

NSString MonthCalendarView::getCurSelectData() const
{
    CFGregorianDate d = currentSelectDate_;
    // Without a selection the answer is today, as of the last drawing, since drawRect renews
    // currentTime_.
    if (d.year == 0 || d.month == 0 || d.day == 0) d = CFAbsoluteTimeGetGregorianDate(currentTime_);
    return NSString::stringWithFormat("%d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month), static_cast<int>(d.day));
}

int MonthCalendarView::getDayCountOfaMonth(CFGregorianDate date) const
{
    switch (date.month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        // So 2024 and 2000 are leap years, while 1900 is not.
        const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

int MonthCalendarView::getMonthWeekday(CFGregorianDate date) const
{
    CFGregorianDate first = date;
    first.day = 1;
    first.hour = 0;
    first.minute = 0;
    first.second = 1;
    // The result runs from 1 for Monday to 7 for Sunday, whatever day of the month was passed in.
    return CFAbsoluteTimeGetDayOfWeek(CFGregorianDateGetAbsoluteTime(first));
}

int MonthCalendarView::rowsForMonth(CFGregorianDate month) const
{
    // The empty cells before the 1st count too, weekday - 1 of them. A month of 31 days starting
    // on a Sunday gives (31 + 7 - 2) / 7 + 1 = 6 rows; 28 days starting on a Monday give 4.
    return (getDayCountOfaMonth(month) + getMonthWeekday(month) - 2) / 7 + 1;
}

CGFloat MonthCalendarView::heightForMonth(CFGregorianDate month) const
{
    return rowsForMonth(month) * kRowHeight + kTitleHeight;
}

// Whole points only: a width of 320 gives cells of 45.
int MonthCalendarView::cellWidth() const { return static_cast<int>(frame().size.width) / 7; }

CGPoint MonthCalendarView::cellOrigin(int day, int weekdayOfFirst) const
{
    // The cell's index from 0, counted row by row. In a month starting on Wednesday (3), the 10th
    // has index 11, which is column 4 of row 1.
    const int i = day + weekdayOfFirst - 2;
    return CGPointMake((i % 7) * cellWidth(), (i / 7) * kRowHeight + kTitleHeight);
}

// A day outside 1 to 31 reads as unmarked.
int MonthCalendarView::getDayFlag(int day) const { return day >= 1 && day <= 31 ? monthFlagArray_[day - 1] : 0; }

void MonthCalendarView::setDayFlag(int day, int flag)
{
    // A zero leaves the day's mark as it was; marks are taken away by clearAllDayFlag. Other
    // values are reduced to their sign, the two cases drawDot tells apart.
    if (day < 1 || day > 31 || flag == 0) return;
    monthFlagArray_[day - 1] = flag > 0 ? 1 : -1;
}

void MonthCalendarView::clearAllDayFlag()
{
    for (int& f : monthFlagArray_) f = 0;
}

// ---- Changing the month --------------------------------------------------------

std::shared_ptr<UIImage> MonthCalendarView::renderedImage()
{
    // Opens an image context that has to be closed again below, after the image is taken, so that
    // the previous context becomes current once more.
    UIGraphicsBeginImageContext(bounds().size);
    layer()->renderInContext(UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

void MonthCalendarView::movePrevMonth()
{
    // The snapshot shows the month as it was drawn, before it changes.
    auto shown = renderedImage();
    // January steps back to December of the year before.
    if (currentMonthDate_.month <= 1) {
        currentMonthDate_.month = 12;
        --currentMonthDate_.year;
    } else {
        --currentMonthDate_.month;
    }
    slide(0, shown);
}

void MonthCalendarView::moveNextMonth()
{
    // Taken before the month changes, as in movePrevMonth, because this picture is what slides
    // away.
    auto shown = renderedImage();
    if (currentMonthDate_.month >= 12) {
        currentMonthDate_.month = 1;
        ++currentMonthDate_.year;
    } else {
        ++currentMonthDate_.month;
    }
    slide(1, shown);
}

// Leaves the month as it is and just runs the slide: 1 moves as for the next month, any other
// value as for the previous one.
void MonthCalendarView::movePrevNext(int isNext) { slide(isNext, renderedImage()); }

void MonthCalendarView::slide(int isNext, const std::shared_ptr<UIImage>& oldMonth)
{
    // Holds the calendar for the length of the call, so a delegate that lets go of it in one of
    // the calls below does not destroy it halfway.
    auto keep = self();
    // A selection belongs to the month it was made in, and drawCurrentSelectDate places it by the
    // shown month's weekdays, so it is dropped here.
    currentSelectDate_.year = 0;
    // The month is already the new one but is not yet drawn, so marks the delegate sets now appear
    // with it. The slide itself neither clears nor sets marks, so those of the old month are the
    // delegate's to clear.
    if (auto d = calendarViewDelegate()) d->beforeMonthChange_willto(this, currentMonthDate_);

    // The left offset is added so that the old picture goes fully out to the left: at x = 10 and
    // 300 wide it moves by 310, which brings its right edge to 0.
    const int width = static_cast<int>(frame().size.width) + static_cast<int>(frame().origin.x);
    const CGFloat distance = isNext == 1 ? width : -width;

    // One image view, placed beside the calendar in its superview, is made at the first slide and
    // used again for later ones.
    if (!viewImageView_) {
        viewImageView_ = UIImageView::initWithImage(oldMonth);
        viewImageView_->setCenter(center());
        if (superview()) superview()->addSubview(viewImageView_);
    } else {
        viewImageView_->setImage(oldMonth);
    }
    // The last slide left the picture moved aside; it has to start over the calendar again.
    viewImageView_->setTransform(CGAffineTransformIdentity);
    viewImageView_->setHidden(false);

    setHidden(true);
    setNeedsDisplay();
    // The new month starts a full distance to one side. The animation brings it back to its place
    // while the picture leaves by the same distance the other way.
    setTransform(CGAffineTransformMakeTranslation(distance, 0));
    setHidden(false);
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kSlideDuration);
    setTransform(CGAffineTransformIdentity);
    viewImageView_->setTransform(CGAffineTransformMakeTranslation(-distance, 0));
    UIView::commitAnimations();

    // Comes after the transform is back to identity, because UIKit's frame follows the transform:
    // the origin reported is the resting place, not the shifted one.
    if (auto d = calendarViewDelegate())
        d->monthChanged_viewLeftTop_height(currentMonthDate_, frame().origin, heightForMonth(currentMonthDate_));
}

// ---- Touches -------------------------------------------------------------------------

void MonthCalendarView::touchesEnded(const NSSetOfTouches& touches, UIEvent* event)
{
    if (touches.empty()) return;
    const CGPoint p = touches.front()->locationInView(this);
    const int width = static_cast<int>(frame().size.width);
    // The outer 40 points at each end of the title bar change the month; a touch between them does
    // nothing.
    if (p.x < 40 && p.y < kTitleHeight) movePrevMonth();
    else if (p.x > width - 40 && p.y < kTitleHeight) moveNextMonth();
    else if (p.y > kTitleHeight) touchAtDate(p);
}

void MonthCalendarView::touchAtDate(CGPoint p)
{
    // The reverse of cellOrigin: column + row * 7 - weekday + 2. In a month starting on Wednesday,
    // column 4 of row 1 gives 4 + 7 - 3 + 2 = 10.
    const int day = static_cast<int>(p.x * 7 / frame().size.width) + static_cast<int>((p.y - kTitleHeight) / kRowHeight) * 7 -
                    getMonthWeekday(currentMonthDate_) + 2;
    // The blank cells before the 1st and after the last day come out of range here and leave the
    // selection alone.
    if (day < 1 || day > getDayCountOfaMonth(currentMonthDate_)) return;
    currentSelectDate_ = CFGregorianDate{currentMonthDate_.year, currentMonthDate_.month, static_cast<int8_t>(day), 0, 0, 1.0};
    // The selection is stored first, so getCurSelectData already gives the new date inside this
    // call.
    if (auto d = calendarViewDelegate()) d->selectDateChanged(currentSelectDate_);
    setNeedsDisplay();
}

// ---- Drawing -------------------------------------------------------------------------

void MonthCalendarView::drawRect(CGRect rect)
{
    // Read anew at each drawing, so that the highlighted day moves on after midnight.
    currentTime_ = CFAbsoluteTimeGetCurrent();
    drawTopGradientBar();
    drawTopBarWords();
    drawGirdLines();
    if (!gFirstDrawingDone) {
        // Set before the delegate is called, so a drawing started from within these calls does not
        // repeat them.
        gFirstDrawingDone = true;
        if (auto d = calendarViewDelegate()) {
            d->monthChanged_viewLeftTop_height(currentMonthDate_, frame().origin, heightForMonth(currentMonthDate_));
            d->beforeMonthChange_willto(this, currentMonthDate_);
        }
    }
    // Comes after the delegate calls, so marks set there show in this same drawing. The order
    // below matters as well: today's box covers its plain number, and the selection covers both.
    drawDateWords();
    drawToday();
    drawCurrentSelectDate();
}

void MonthCalendarView::drawTopGradientBar()
{
    const CGFloat components[12] = {1, 1, 1, 1, 0.5, 0.5, 0.5, 1, 1, 1, 1, 1};
    const CGFloat locations[3] = {0, 0.5, 1};
    auto gradient = CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components, locations, 3);
    // Equal x values make the gradient vertical: white at the top and bottom of the bar, grey in
    // the middle.
    CGContextDrawLinearGradient(context(), gradient, CGPointMake(60, 0), CGPointMake(60, kTitleHeight), 0);
    fillRGB(0, 0, 0);
    // The arrows are 20 wide and lie 15 from each edge, inside the 40-point zones that
    // touchesEnded reacts to.
    drawPrevButton(CGPointMake(15, 12));
    drawNextButton(CGPointMake(frame().size.width - 35, 12));
}

void MonthCalendarView::drawPrevButton(CGPoint p)
{
    CGContextRef c = context();
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, p.x, p.y + 10);
    CGContextAddLineToPoint(c, p.x + 20, p.y);
    CGContextAddLineToPoint(c, p.x + 20, p.y + 20);
    CGContextClosePath(c);
    CGContextFillPath(c);
}

void MonthCalendarView::drawNextButton(CGPoint p)
{
    CGContextRef c = context();
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, p.x, p.y);
    CGContextAddLineToPoint(c, p.x + 20, p.y + 10);
    CGContextAddLineToPoint(c, p.x, p.y + 20);
    CGContextClosePath(c);
    CGContextFillPath(c);
}

void MonthCalendarView::drawTopBarWords()
{
    fillRGB(0, 0, 0);
    const NSString title = NSString::stringWithFormat("%d年%d月", static_cast<int>(currentMonthDate_.year), static_cast<int>(currentMonthDate_.month));
    drawAtPoint(title, CGPointMake(static_cast<int>(frame().size.width) / 2 - 75, 0), UIFont::systemFontOfSize(30));
    const auto font = UIFont::boldSystemFontOfSize(12);
    const CGFloat y = static_cast<int>(UIFont::buttonFontSize()) + 23;
    for (int n = 0; n < 7; ++n) {
        // Saturday turns the fill red and it stays so for Sunday; black is put back after the
        // loop.
        if (n >= 5) fillRGB(1, 0, 0);
        drawAtPoint(NSLocalizedString(kWeekdayKeys[n], ""), CGPointMake(n * cellWidth() + 9, y), font);
    }
    fillRGB(0, 0, 0);
}

void MonthCalendarView::drawGirdLines()
{
    CGContextRef c = context();
    const int rows = rowsForMonth(currentMonthDate_);
    const int bottom = static_cast<int>(rows * kRowHeight + kTitleHeight);
    const CGFloat width = frame().size.width;
    const int w = cellWidth();
    NX_LOG("row_Count %d", rows);
    // The line of text goes below the grid, and a month of six rows is drawn without it.
    if (rows <= 5) {
        fillRGB(1, 0, 0);
        const NSString info = NSString::stringWithFormat("%@%d%@", NSLocalizedString("monthcalendarview_infostart", ""), 3,
                                                         NSLocalizedString("monthcalendarview_infoend", ""));
        // Centred by counting 12 points a character: ten characters are taken as 120 wide and
        // start 60 left of the middle.
        drawAtPoint(info, CGPointMake(width / 2 - static_cast<CGFloat>(info.length() * 12) / 2, bottom + 17.5),
                    UIFont::systemFontOfSize(12));
        fillRGB(0, 0, 0);
    }
    CGContextSetLineWidth(c, 1);
    CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
    line(0, kTitleHeight, 0, bottom);
    line(width, kTitleHeight, width, bottom);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    // Each column border is a pair, this white line and the grey one drawn at the end: with cells
    // of 45 the first pair is at 44 and 47.
    for (int k = 1; k <= 6; ++k) line(k * w - 1, kTitleHeight, k * w - 1, bottom);
    // Runs to rows inclusive, as the grid has one more horizontal line than it has rows.
    for (int i = 0; i <= rows; ++i) {
        CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
        line(0, i * kRowHeight + 63, width, i * kRowHeight + 63);
        CGContextSetRGBStrokeColor(c, 0.3, 0.3, 0.3, 1);
        line(0, i * kRowHeight + kTitleHeight, width, i * kRowHeight + kTitleHeight);
    }
    CGContextSetRGBStrokeColor(c, 0.3, 0.3, 0.3, 1);
    for (int k = 1; k <= 6; ++k) line(k * w + 2, kTitleHeight, k * w + 2, bottom);
}

void MonthCalendarView::drawDot(int day, CGPoint origin, bool white)
{
    const int flag = getDayFlag(day);
    if (flag == 0) return;
    // White is for the selected day, whose filled box would clash with the mark's own colour;
    // otherwise 1 is red and -1 green.
    if (white) fillRGB(1, 1, 1);
    else if (flag == 1) fillRGB(1, 0, 0);
    else fillRGB(0, 1.0, 0.3);
    drawAtPoint(".", CGPointMake(origin.x + 19, origin.y + 6), UIFont::boldSystemFontOfSize(25));
}

void MonthCalendarView::drawDateWords()
{
    const int first = getMonthWeekday(currentMonthDate_);
    const auto font = UIFont::boldSystemFontOfSize(16);
    for (int d = 1; d <= getDayCountOfaMonth(currentMonthDate_); ++d) {
        const CGPoint o = cellOrigin(d, first);
        // Set again for each day, because drawDot leaves its own colour behind.
        fillRGB(0, 0, 0);
        drawAtPoint(NSString::stringWithFormat("%2d", d), CGPointMake(o.x + 15, o.y + 8), font);
        drawDot(d, o, false);
    }
    fillRGB(0, 0, 0);
}

void MonthCalendarView::drawToday()
{
    const CFGregorianDate today = CFAbsoluteTimeGetGregorianDate(currentTime_);
    // Compared with the month shown, so other months have no highlighted day.
    if (today.year != currentMonthDate_.year || today.month != currentMonthDate_.month) return;
    const CGPoint o = cellOrigin(today.day, getMonthWeekday(currentMonthDate_));
    const int w = cellWidth();
    fillRGB(0, 0, 0.7, 0.5);
    CGContextFillRect(context(), CGRectMake(o.x + 4, o.y + 4, w - 6, 29));
    fillRGB(1, 1, 1);
    // The half-transparent box has been laid over the number and its mark, so both are drawn again
    // on top.
    drawAtPoint(NSString::stringWithFormat("%2d", static_cast<int>(today.day)), CGPointMake(o.x + 15, o.y + 8), UIFont::boldSystemFontOfSize(16));
    drawDot(today.day, o, false);
    fillRGB(0, 0, 0);
}

void MonthCalendarView::drawCurrentSelectDate()
{
    if (currentSelectDate_.year == 0) return;
    const int day = currentSelectDate_.day;
    // The shown month's first weekday is right for the selection too, since touchAtDate takes year
    // and month from it and a slide clears it.
    const CGPoint o = cellOrigin(day, getMonthWeekday(currentMonthDate_));
    const int w = cellWidth();
    const bool today = isToday(CFAbsoluteTimeGetGregorianDate(currentTime_), currentSelectDate_, day);
    if (today) fillRGB(0, 0.8, 0);
    else fillRGB(0, 1, 0);
    CGContextFillRect(context(), CGRectMake(o.x + 4, o.y + 4, w - 6, 29));
    if (today) {
        fillRGB(0, 0, 1);
        // One point higher and one wider than the green box, so when today is selected a green
        // strip one point high is left showing along the bottom.
        CGContextFillRect(context(), CGRectMake(o.x + 4, o.y + 3, w - 5, 29));
    }
    fillRGB(1, 1, 1);
    drawAtPoint(NSString::stringWithFormat("%2d", day), CGPointMake(o.x + 15, o.y + 8), UIFont::boldSystemFontOfSize(16));
    drawDot(day, o, true);
    fillRGB(0, 0, 0);
}
