/*
 * Keeps settings in two places: values that outlive the process go to the user defaults,
 * enciphered for the account and plain for the rest, while flags of the running process sit in
 * atomics. The service's clock spans both: setServerTime stores the text in the defaults and the
 * moment of storing in an atomic, and serviceNow joins them for serverDay, serverToday and
 * serverNow. Login and package-alert updates run inside performChanges, since they touch several
 * values or read before they write.
 */
#include "protocol/Constant.h"

#include <atomic>
#include <chrono>
#include <limits>

#include "http/Reachability.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "protocol/EncipheredDefaults.h"
#include "protocol/ServiceConfig.h"
#include "protocol/ServiceTime.h"

namespace {

std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }

NSString stringFor(const char* key) { return defaults()->stringForKey(key); }
void setString(const NSString& value, const char* key) { defaults()->setObject(value, key); }
bool boolFor(const char* key) { return defaults()->boolForKey(key); }
void setBool(bool value, const char* key) { defaults()->setBool(value, key); }

// A formatter per call: formatters belong to one thread.
std::shared_ptr<NSDateFormatter> formatter(const char* pattern)
{
    auto f = NSDateFormatter::init();
    f->setDateFormat(pattern);
    return f;
}

// Used for writing and for reading back: isShowTaocanAlert parses with it, and serverToday and
// serverNow cut currentTime's text at index 10. The date must therefore stay in the first ten
// characters.
constexpr char kDateTime[] = "yyyy-MM-dd HH:mm:ss";
constexpr char kTaocanAlertKey[] = "taocanAlertLastShowTime";

// The stored account as the store keeps its name; "" when none is stored.
NSString accountKey()
{
    // Reads the raw entry, as userName() would decipher it. The cipher has one fixed key and
    // vector, so the same name gives the same text at every login and finds its entry again.
    const NSString name = stringFor("username");
    return name.isNil() ? NSString("") : name;
}

// When serverTime was stored, on the monotonic clock; kNever when it was not
// stored in this process.
constexpr NSClock::Ticks kNever = std::numeric_limits<NSClock::Ticks>::min();
// Held in memory alone: after a restart it is kNever although the serverTime text is still in the
// defaults, and serviceNow then returns that text's time without moving it on.
std::atomic<NSClock::Ticks> gServerTimeStoredAt{kNever};

std::atomic<bool> gFirstTime{true};
std::atomic<bool> gAutoLogin{true};
std::atomic<bool> gImageView{false};
std::atomic<bool> gLandScape{false};
std::atomic<bool> gSignedIn{false};

}  // namespace

NSString Constant::userName() { return EncipheredStringForKey("username"); }
void Constant::setUserName(const NSString& value) { SetEncipheredString(value, "username"); }
NSString Constant::userID() { return EncipheredStringForKey("userID"); }
void Constant::setUserID(const NSString& value) { SetEncipheredString(value, "userID"); }
NSString Constant::password() { return EncipheredStringForKey("password"); }
void Constant::setPassword(const NSString& value) { SetEncipheredString(value, "password"); }

NSString Constant::verificationCode() { return stringFor("verificationCode"); }
void Constant::setVerificationCode(const NSString& value) { setString(value, "verificationCode"); }
NSString Constant::imgDays() { return stringFor("imgDays"); }
void Constant::setImgDays(const NSString& value) { setString(value, "imgDays"); }
NSString Constant::recordDays() { return stringFor("recordDays"); }
void Constant::setRecordDays(const NSString& value) { setString(value, "recordDays"); }
NSString Constant::taocanDays() { return stringFor("taocanDays"); }
void Constant::setTaocanDays(const NSString& value) { setString(value, "taocanDays"); }
NSString Constant::serverTime() { return stringFor("serverTime"); }
void Constant::setServerTime(const NSString& value)
{
    setString(value, "serverTime");
    // Each new text restarts the elapsed time from zero, and removing the text resets the mark
    // with it.
    gServerTimeStoredAt = value.isNil() ? kNever : NSClock::monotonicTicks();
}

namespace {

// The service's present: the time it told at the login moved on by the time
// elapsed since; none when it told no time.
std::optional<std::chrono::local_seconds> serviceNow()
{
    const NSString stored = Constant::serverTime();
    auto now = serviceTimeFromString(stored);
    // A full time is tried first. A bare date is the fallback and stands for 00:00:00 of that day,
    // from which the elapsed time is counted.
    if (!now)
        if (auto day = serviceDayFromString(stored)) now = *day;
    if (!now) return std::nullopt;
    // The service's clock runs on from the time it told, whatever the
    // parent's clock and zone do meanwhile.
    if (const NSClock::Ticks at = gServerTimeStoredAt; at != kNever)
        *now += std::chrono::duration_cast<std::chrono::seconds>(std::chrono::microseconds(NSClock::monotonicTicks() - at));
    return now;
}

}  // namespace

NSString Constant::serverDay()
{
    const auto now = serviceNow();
    // Rounding down to whole days drops the time of day. A service time of 23:59:50 stored 15
    // seconds ago now stands at 00:00:05, so the following day is returned.
    return now ? serviceDayString(std::chrono::floor<std::chrono::days>(*now)) : NSString();
}

NSString Constant::serverToday()
{
    const NSString day = serverDay();
    return day.isNil() ? currentTime().substringToIndex(10) : day;
}

NSString Constant::serverNow()
{
    // A service that told its day alone tells no time of day: the phone's
    // clock gives it, on the service's day.
    const auto now = serviceNow();
    // The second test catches a stored date without a time, for which serviceNow also gives a
    // value. The text from index 10 on begins with the space before the time, so the two parts
    // join without a separator.
    if (!now || !serviceTimeFromString(serverTime()))
        return NSString::stringWithFormat("%@%@", serverToday(), currentTime().substringFromIndex(10));
    // Rounding down makes the remainder the time since that day's midnight, which is never
    // negative and stays below 24 hours.
    const auto day = std::chrono::floor<std::chrono::days>(*now);
    const std::chrono::hh_mm_ss clock(*now - day);
    return NSString::stringWithFormat("%@ %02d:%02d:%02d", serviceDayString(day), static_cast<int>(clock.hours().count()),
                                      static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
}
NSString Constant::mobileCount() { return stringFor("mobileCount"); }
void Constant::setMobileCount(const NSString& value) { setString(value, "mobileCount"); }
NSString Constant::taoCanType() { return stringFor("taoCanType"); }
void Constant::setTaoCanType(const NSString& value) { setString(value, "taoCanType"); }
// The package-alert times by account, each under the account's name as the
// store keeps it (enciphered), so the file names no account in plain text.
NSString Constant::taocanAlertLastShowTime()
{
    const auto times = defaults()->dictionaryForKey(kTaocanAlertKey);
    if (!times) return NSString();
    const auto time = times->find(accountKey());
    // An account without an entry gets nil just as a missing map does, and isShowTaocanAlert takes
    // nil as never shown.
    return time == times->end() ? NSString() : time->second;
}

void Constant::setTaocanAlertLastShowTime(const NSString& value)
{
    auto store = defaults();
    // The whole map is rewritten to change one account's entry, so the read belongs in the same
    // change as the write. A copy read earlier could put back old times for the other accounts.
    store->performChanges([&] {
        auto times = store->dictionaryForKey(kTaocanAlertKey).value_or(std::map<NSString, NSString>());
        if (value.isNil())
            times.erase(accountKey());
        else
            times[accountKey()] = value;
        store->setObject(times.empty() ? PlistValue() : PlistValue(times), kTaocanAlertKey);
    });
}

bool Constant::storeLogin(const NSString& name, const NSString& password, bool rememberPassword)
{
    auto store = defaults();
    return store->performChanges([&] {
        // Must run before setUserName below: once the new name is stored the two would be equal,
        // and the previous account's device values would stay. userName() deciphers the stored
        // name, so plain text is compared with plain text.
        if (userName() != name)
            for (const char* key : {"userID", "DeviceId", "NickName", "DeviceType", "ManagerType"}) store->removeObjectForKey(key);
        setLogined(true);
        setRecordPass(rememberPassword);
        setUserName(name);
        setPassword(password);
    });
}

bool Constant::storePassword(const NSString& password)
{
    // A single write is still wrapped in performChanges for its result: setPassword returns
    // nothing, so the caller could not learn otherwise whether the file took the value.
    return defaults()->performChanges([&] { setPassword(password); });
}

bool Constant::isNotHelp() { return boolFor("isNotHelp"); }
void Constant::setNotHelp(bool value) { setBool(value, "isNotHelp"); }
bool Constant::isLogin() { return boolFor("isLogin"); }
void Constant::setLogined(bool value) { setBool(value, "isLogin"); }
bool Constant::isRecordPass() { return boolFor("isRecordPass"); }
void Constant::setRecordPass(bool value) { setBool(value, "isRecordPass"); }
bool Constant::isPromptTimeEdit() { return boolFor("promptTimeSetting"); }
void Constant::setIsPromptTimeEdit(bool value) { setBool(value, "promptTimeSetting"); }
bool Constant::isSyncTimeAndSoftTimeSetting() { return boolFor("syncTimeAndSoftTimeSetting"); }
// The setter shares the getter's name and differs by its argument: a call without one reads the
// flag.
void Constant::isSyncTimeAndSoftTimeSetting(bool value) { setBool(value, "syncTimeAndSoftTimeSetting"); }

bool Constant::firstTime() { return gFirstTime; }
void Constant::setFirstTime(bool value) { gFirstTime = value; }
bool Constant::autoLogin() { return gAutoLogin; }
void Constant::setAutoLogin(bool value) { gAutoLogin = value; }
bool Constant::isImageView() { return gImageView; }
void Constant::setImageView(bool value) { gImageView = value; }
bool Constant::landScape() { return gLandScape; }
void Constant::setLandScape(bool value) { gLandScape = value; }
bool Constant::signedIn() { return gSignedIn; }
void Constant::setSignedIn(bool value) { gSignedIn = value; }

NSString Constant::currentTime() { return dateToString(NSDate::date()); }

NSString Constant::dateToString(const NSDate& date) { return formatter(kDateTime)->stringFromDate(date); }

std::optional<NSDate> Constant::stringToDate(const NSString& text) { return formatter("yyyy-MM-dd")->dateFromString(text); }

bool Constant::isDateThisWeek(const NSDate& date)
{
    NSDate start;
    NSTimeInterval length = 0;
    // Without a week range to compare with, the answer is no, which in isShowTaocanAlert makes the
    // alert due.
    if (!NSCalendar::currentCalendar()->rangeOfUnit(NSWeekCalendarUnit, &start, &length, NSDate::date())) return false;
    // The end is excluded because it is the first instant of the next week, so no moment belongs
    // to two weeks.
    return date >= start && date < start.dateByAddingTimeInterval(length);
}

bool Constant::isShowTaocanAlert()
{
    NSString last = taocanAlertLastShowTime();
    if (last.isNil() || last.length() == 0) return true;
    std::optional<NSDate> shown = formatter(kDateTime)->dateFromString(last);
    // What counts is the calendar week, not seven days gone by: an alert shown in the last hour of
    // a week is due again an hour later.
    return !shown || !isDateThisWeek(*shown);
}

bool Constant::testConnection()
{
    auto reach = Reachability::reachabilityWithHostName(ServiceConfig::host());
    // A null monitor counts as no connection.
    return reach && reach->currentReachabilityStatus() != NotReachable;
}
