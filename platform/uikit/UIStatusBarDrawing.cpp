// The status bar the device lays over the top of the screen: the carrier and
// its signal at the left, the network activity indicator beside them while
// the application shows it, the time in the middle and the battery at the
// right, in the application's status bar style.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/detail/NXDrawing.h"

namespace {

// The carrier the stand-in's phone is on.
const NSString kCarrier("Carrier");

constexpr long long kMinute = 60;

// The time as the bar shows it, "9:41 AM", in the local zone, for the whole
// second `now` since 1970 on the process clock (virtual in tests, so a
// picture does not depend on the day). The zone is the one every date of the
// process is shown in: the C library's localtime_r keeps whatever zone it
// last loaded and would show an earlier TZ after the environment changed.
NSString clockTextAt(long long now)
{
    constexpr long long kDay = 24 * 3600;
    const NSDate date = NSDate::dateWithTimeIntervalSince1970(static_cast<NSTimeInterval>(now));
    const long long local = now + NSTimeZone::localTimeZone().secondsFromGMTForDate(date);
    const long long secondOfDay = (local % kDay + kDay) % kDay;
    const int hour24 = static_cast<int>(secondOfDay / 3600), minute = static_cast<int>(secondOfDay / 60 % 60);
    const int hour = hour24 % 12 == 0 ? 12 : hour24 % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, minute, hour24 < 12 ? "AM" : "PM");
    return NSString(text);
}

// The clock's text, built again (with its time-zone lookup) only when its
// minute or the zone the environment names changes: the window asks for it
// at every frame and wake-up. Zones lie whole minutes from UTC, so the text
// can change only at a whole minute of the process clock. Main thread only.
uint64_t clockTextsBuilt = 0;

const NSString& clockText()
{
    static long long shownMinute = std::numeric_limits<long long>::min();
    static std::optional<std::string> shownZone;
    static NSString text;
    const auto now = static_cast<long long>(std::floor(NSClock::timeIntervalSince1970()));
    const long long minute = now >= 0 ? now / kMinute : (now - kMinute + 1) / kMinute;
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> zone = tz ? std::optional<std::string>(tz) : std::nullopt;
    if (minute != shownMinute || zone != shownZone) {
        text = clockTextAt(minute * kMinute);
        shownMinute = minute;
        shownZone = zone;
        ++clockTextsBuilt;
    }
    return text;
}

void drawBackground(CGContextRef c, CGRect bar, UIStatusBarStyle style)
{
    if (style == UIStatusBarStyleDefault) {
        // The silver gradient, lighter at the top, with a darker last line.
        for (int row = 0; row < static_cast<int>(bar.size.height); ++row) {
            const CGFloat shade = 0.86 - 0.22 * row / bar.size.height;
            CGContextSetRGBFillColor(c, shade, shade, shade, 1);
            CGContextFillRect(c, CGRectMake(bar.origin.x, bar.origin.y + row, bar.size.width, 1));
        }
        CGContextSetRGBFillColor(c, 0.45, 0.45, 0.45, 1);
        CGContextFillRect(c, CGRectMake(bar.origin.x, CGRectGetMaxY(bar) - 1, bar.size.width, 1));
        return;
    }
    CGContextSetRGBFillColor(c, 0, 0, 0, style == UIStatusBarStyleBlackTranslucent ? 0.5 : 1);
    CGContextFillRect(c, bar);
}

// Five bars rising to the right, all lit; their right end.
CGFloat drawSignal(CGContextRef c, CGFloat x, CGFloat bottom)
{
    for (int i = 0; i < 5; ++i) {
        const CGFloat h = 3 + 2 * i;
        CGContextFillRect(c, CGRectMake(x + 4 * i, bottom - h, 3, h));
    }
    return x + 19;
}

void drawBattery(CGContextRef c, CGFloat right, CGFloat middle)
{
    const CGRect body = CGRectMake(right - 27, middle - 5.5, 24, 11);
    CGContextSetLineWidth(c, 1);
    CGContextStrokeRect(c, CGRectInset(body, 0.5, 0.5));
    CGContextFillRect(c, CGRectMake(CGRectGetMaxX(body), middle - 2.5, 2, 5));
    CGContextFillRect(c, CGRectInset(body, 2, 2));
}

}  // namespace

std::string NXStatusBarLook()
{
    const UIApplication& app = UIApplication::sharedApplication();
    return std::to_string(app.statusBarStyle()) + (app.networkActivityIndicatorVisible() ? " busy " : " ") + clockText().str();
}

NSTimeInterval NXStatusBarSecondsToNextMinute()
{
    const NSTimeInterval now = NSClock::timeIntervalSince1970();
    return (std::floor(now / kMinute) + 1) * kMinute - now;
}

uint64_t NXStatusBarClockTextsBuilt() { return clockTextsBuilt; }

void NXDrawStatusBar(CGContextRef c, CGRect bar)
{
    const UIApplication& app = UIApplication::sharedApplication();
    CGContextSaveGState(c);
    drawBackground(c, bar, app.statusBarStyle());
    const CGFloat ink = app.statusBarStyle() == UIStatusBarStyleDefault ? 0 : 1;
    CGContextSetRGBFillColor(c, ink, ink, ink, 1);
    CGContextSetRGBStrokeColor(c, ink, ink, ink, 1);
    const CGFloat middle = CGRectGetMidY(bar);
    const auto small = UIFont::boldSystemFontOfSize(12);
    CGFloat x = drawSignal(c, bar.origin.x + 4, middle + 5) + 4;
    const CGSize carrier = sizeWithFont(kCarrier, small);
    drawAtPoint(kCarrier, CGPointMake(x, middle - carrier.height / 2), small);
    x += carrier.width + 5;
    if (app.networkActivityIndicatorVisible()) NXContextDrawSpinner(c, CGRectMake(x, middle - 6, 12, 12), ink == 0 ? 0.25 : 1);
    const NSString& time = clockText();
    const auto timeFont = UIFont::boldSystemFontOfSize(14);
    const CGSize timeSize = sizeWithFont(time, timeFont);
    CGContextSetRGBFillColor(c, ink, ink, ink, 1);
    drawAtPoint(time, CGPointMake(CGRectGetMidX(bar) - timeSize.width / 2, middle - timeSize.height / 2), timeFont);
    drawBattery(c, CGRectGetMaxX(bar) - 4, middle);
    CGContextRestoreGState(c);
}
