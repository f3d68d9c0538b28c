/*
 * Turns the service's date texts into calendar values and back without touching a time zone. Both
 * readers check the text's shape first, and only then take digits out of it by fixed position and
 * let the calendar reject impossible days. The two writers format a day and a clock time.
 */
#include "protocol/ServiceTime.h"

#include <cstdio>
#include <string_view>

namespace {

// True when the text begins with the shape, '9' standing for any digit.
bool beginsWithShape(std::string_view text, std::string_view shape)
{
    if (text.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '9' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i]) return false;
    return true;
}

// Needs a digit at each place it reads, which a beginsWithShape check beforehand guarantees:
// ("2024-03-09", 5, 2) gives 3.
unsigned number(std::string_view text, size_t at, size_t digits)
{
    unsigned n = 0;
    for (size_t i = at; i < at + digits; ++i) n = n * 10 + static_cast<unsigned>(text[i] - '0');
    return n;
}

constexpr std::string_view kDayShape = "9999-99-99";
constexpr std::string_view kTimeShape = "9999-99-99 99:99:99";

std::optional<std::chrono::local_days> dayAtStart(std::string_view text)
{
    const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(number(text, 0, 4))),
                                          std::chrono::month(number(text, 5, 2)), std::chrono::day(number(text, 8, 2))};
    // The shape alone lets "2023-02-30" through; the calendar check stops it here.
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::local_days(ymd);
}

}  // namespace

std::optional<std::chrono::local_seconds> serviceTimeFromString(const NSString& text)
{
    const std::string_view s = text.view();
    // Demanding the exact length also turns away a text with anything after the seconds.
    if (text.isNil() || s.size() != kTimeShape.size() || !beginsWithShape(s, kTimeShape)) return std::nullopt;
    const unsigned h = number(s, 11, 2), m = number(s, 14, 2), sec = number(s, 17, 2);
    const auto day = dayAtStart(s);
    if (!day || h > 23 || m > 59 || sec > 59) return std::nullopt;
    return *day + std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(sec);
}

std::optional<std::chrono::local_days> serviceDayFromString(const NSString& text)
{
    const std::string_view s = text.view();
    if (text.isNil() || !beginsWithShape(s, kDayShape)) return std::nullopt;
    // "2024-03-09T08:00" passes, "2024-03-091" does not.
    if (s.size() > kDayShape.size() && s[kDayShape.size()] != ' ' && s[kDayShape.size()] != 'T') return std::nullopt;
    return dayAtStart(s);
}

NSString serviceDayString(std::chrono::local_days day)
{
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return NSString(text);
}

NSString serviceClockString(std::chrono::local_seconds time)
{
    // Rounding down to the day, not towards zero, keeps the remainder from 0 to under 24 hours
    // even for times before 1970.
    const std::chrono::hh_mm_ss clock{time - std::chrono::floor<std::chrono::days>(time)};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()));
    return NSString(text);
}
