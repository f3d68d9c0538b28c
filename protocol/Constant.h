#pragma once
// The settings store: the login state, the account (kept enciphered), the
// package data of the last login and display flags in the user defaults, a few
// flags of the running process, and the message time stamp. Safe from any thread.

#include <optional>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"

class Constant {
public:
    // Enciphered; nil when absent or not decipherable. Setting nil removes the entry.
    static NSString userName();
    static void setUserName(const NSString& value);
    static NSString userID();
    static void setUserID(const NSString& value);
    static NSString password();
    static void setPassword(const NSString& value);

    // Plain strings; nil when absent. Setting nil removes the entry.
    static NSString verificationCode();
    static void setVerificationCode(const NSString& value);
    static NSString imgDays();
    static void setImgDays(const NSString& value);
    static NSString recordDays();
    static void setRecordDays(const NSString& value);
    static NSString taocanDays();
    static void setTaocanDays(const NSString& value);
    static NSString serverTime();
    // Also notes when it was stored, on the monotonic clock, for serverDay.
    static void setServerTime(const NSString& value);
    // The service's day now, "yyyy-MM-dd", in the service's own calendar: the
    // time serverTime tells (its date alone read as that day's start) moved
    // on by the time elapsed since it was stored in this process, so the day
    // turns at the service's midnight, never the parent's; nil when
    // serverTime names no day.
    static NSString serverDay();
    // The day every screen shows or checks as today: serverDay, or the local
    // day when serverTime names none.
    static NSString serverToday();
    // The service's present moment, "yyyy-MM-dd HH:mm:ss" on the service's
    // clock as serverDay runs it; when serverTime names a day alone, the
    // local time of day on serverToday.
    static NSString serverNow();
    static NSString mobileCount();
    static void setMobileCount(const NSString& value);
    static NSString taoCanType();
    static void setTaoCanType(const NSString& value);
    // Kept per account: the stored account's own answer to the package alert,
    // so that one parent's "never" does not silence another's.
    static NSString taocanAlertLastShowTime();
    static void setTaocanAlertLastShowTime(const NSString& value);

    // A successful login, stored as one change (a kill leaves the values of
    // the login before or all of these): the login state, the remember flag,
    // the name and the password. A login to another account than the stored
    // one also forgets the device the stored account chose and that device's
    // user ID, so that nothing of one account goes out under another.
    // NO when the store's file could not take it (a full disk): the file
    // keeps the whole login from before, and the store keeps this one for
    // the session (and for its next write).
    static bool storeLogin(const NSString& name, const NSString& password, bool rememberPassword);
    // A new password the service already took. NO when the store's file
    // could not take it (a full disk): the file keeps the whole login from
    // before, and the store keeps the new password for its next write, as the
    // service holds it now.
    static bool storePassword(const NSString& password);

    // Booleans; NO when absent.
    static bool isNotHelp();
    static void setNotHelp(bool value);
    static bool isLogin();
    static void setLogined(bool value);
    static bool isRecordPass();
    static void setRecordPass(bool value);
    static bool isPromptTimeEdit();
    static void setIsPromptTimeEdit(bool value);
    static bool isSyncTimeAndSoftTimeSetting();
    static void isSyncTimeAndSoftTimeSetting(bool value);

    // Flags of the running process, not kept.
    static bool firstTime();  // YES at start
    static void setFirstTime(bool value);
    static bool autoLogin();  // YES at start
    static void setAutoLogin(bool value);
    static bool isImageView();  // NO at start
    static void setImageView(bool value);
    static bool landScape();  // NO at start
    static void setLandScape(bool value);
    // A login has succeeded since the start or the last return to the login
    // screen; until then no message goes out under an account or a device
    // (MessageExchange), so the screens behind the login load for nobody.
    static bool signedIn();  // NO at start
    static void setSignedIn(bool value);

    // The present moment as "yyyy-MM-dd HH:mm:ss" in the local time zone.
    static NSString currentTime();
    // The date as "yyyy-MM-dd HH:mm:ss" in the local time zone.
    static NSString dateToString(const NSDate& date);
    // A "yyyy-MM-dd" text as a date; nil when it does not match.
    static std::optional<NSDate> stringToDate(const NSString& text);
    // Whether the date lies in the present week of the user's calendar, its
    // first instant included.
    static bool isDateThisWeek(const NSDate& date);
    // Whether the package alert is due: never shown, or last shown before this week.
    static bool isShowTaocanAlert();
    // Whether the service host can be reached now (a fresh monitor's status is
    // not "not reachable"); the service host is the only one the client talks to.
    static bool testConnection();
};
