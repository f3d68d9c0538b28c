// The settings store over the user defaults, in a home folder of its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "protocol/Constant.h"
#include "protocol/CrypHelper.h"
#include "protocol/TimeSettingConstant.h"

namespace {

// Checks what Constant and TimeSettingConstant keep in the shared user defaults: which values are
// enciphered, which belong to one device or account, which outlive a restart, and how the week and
// service-day rules come out. The fixture sets NX_APP_HOME to a temporary folder before it resets
// the shared defaults, so that the next access opens a store there. Tests call restart to drop the
// defaults held in memory and read the file again, while raw and storeFile look beneath the
// accessors at the entry and the file text.
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NX_APP_HOME", home_.c_str(), 1);
        NSUserDefaults::resetStandardUserDefaults();
    }

    void TearDown() override
    {
        // The shared defaults outlive the fixture, so they are dropped before the folder they
        // belong to is removed.
        NSUserDefaults::resetStandardUserDefaults();
        ::unsetenv("NX_APP_HOME");
    }

    // A new process would read the store file afresh.
    static void restart() { NSUserDefaults::resetStandardUserDefaults(); }

    static PlistValue raw(const char* key) { return NSUserDefaults::standardUserDefaults()->objectForKey(key); }

    // Gives the raw text of the store file, or an empty string when the file cannot be opened.
    std::string storeFile() const
    {
        std::ifstream in(NSUserDefaults::standardUserDefaults()->path().str());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Must stay declared before home_, whose initialiser reads this folder's path; members are
    // initialised in the order of declaration.
    TempFolder folder_;
    std::string home_ = folder_.path().str();
};

// Ties a store key to the static getter and setter that use it, so that one loop can cover the
// accessors of both classes.
struct Enciphered {
    const char* key;
    NSString (*get)();
    void (*set)(const NSString&);
};

// The keys must be the ones the accessors write under, because the tests also read and overwrite
// the entries directly by key.
const Enciphered kEnciphered[] = {
    {"username", &Constant::userName, &Constant::setUserName},
    {"userID", &Constant::userID, &Constant::setUserID},
    {"password", &Constant::password, &Constant::setPassword},
    {"TimeSettingCmdType", &TimeSettingConstant::cmdType, &TimeSettingConstant::setCmdType},
    {"TimeSettingTimeType", &TimeSettingConstant::timeType, &TimeSettingConstant::setTimeType},
    {"TimeSettingTimeLength", &TimeSettingConstant::timeLength, &TimeSettingConstant::setTimeLength},
    {"TimeSettingUnlimited", &TimeSettingConstant::unlimited, &TimeSettingConstant::setUnlimited},
};

TEST_F(SettingsStore, EncipheredValuesSurviveARestartAndAreNeverStoredInClear)
{
    for (const auto& e : kEnciphered) {
        EXPECT_TRUE(e.get().isNil()) << e.key;
        // The value has multi-byte characters to take through the cipher, and the key in it makes
        // it different for each entry, so two accessors sharing a key would be noticed.
        std::string value = std::string("家长-") + e.key;
        e.set(value);
        const PlistValue entry = raw(e.key);
        const NSString* stored = entry.string();
        ASSERT_NE(stored, nullptr) << e.key;
        // Enciphering the same text twice gives the same result, which is what allows the stored
        // entry to be compared with a fresh encryption.
        EXPECT_EQ(*stored, CrypHelper::encryptStr(value)) << e.key;
    }
    restart();
    const std::string file = storeFile();
    for (const auto& e : kEnciphered) {
        std::string value = std::string("家长-") + e.key;
        EXPECT_EQ(e.get(), NSString(value)) << e.key;
        EXPECT_EQ(file.find(value), std::string::npos) << e.key;
    }
}

// The time settings describe the chosen device: another device's never show
// while it is chosen, and storing for it drops the other device's values.
TEST_F(SettingsStore, TimeSettingsAreThoseOfTheChosenDevice)
{
    // Writes the DeviceId entry directly, since that is what decides whose time settings are
    // shown.
    auto choose = [](const char* device) {
        NSUserDefaults::standardUserDefaults()->setObject(PlistValue(NSString(device)), "DeviceId");
    };
    choose("PC-1");
    TimeSettingConstant::setTimeType("4");
    TimeSettingConstant::setTimeLength("90");
    restart();
    // The values still count as PC-1's after a restart, so the device they belong to is kept in
    // the store along with them.
    EXPECT_EQ(TimeSettingConstant::timeType(), "4");
    choose("PC-2");
    EXPECT_TRUE(TimeSettingConstant::timeType().isNil());
    EXPECT_TRUE(TimeSettingConstant::timeLength().isNil());
    // Storing "2" for PC-2 must also drop PC-1's length of "90"; otherwise PC-2 would show its own
    // type beside the other device's length.
    TimeSettingConstant::setTimeType("2");
    EXPECT_EQ(TimeSettingConstant::timeType(), "2");
    EXPECT_TRUE(TimeSettingConstant::timeLength().isNil()) << "the first PC's allowance is not the second's";
    // Choosing PC-1 again brings nothing back: its values were removed by the write for PC-2, not
    // merely hidden.
    choose("PC-1");
    EXPECT_TRUE(TimeSettingConstant::timeType().isNil());
    EXPECT_TRUE(TimeSettingConstant::timeLength().isNil());
}

TEST_F(SettingsStore, SettingNilRemovesTheEncipheredEntry)
{
    for (const auto& e : kEnciphered) {
        // A value is stored first so that setting nil has an entry to remove.
        e.set("x");
        e.set(NSString());
        EXPECT_TRUE(raw(e.key).isNil()) << e.key;
        EXPECT_TRUE(e.get().isNil()) << e.key;
        // Empty and nil are different: nil deletes the entry, while an empty text is kept and
        // reads back as empty.
        e.set("");
        EXPECT_EQ(e.get(), "") << e.key;
    }
}

TEST_F(SettingsStore, UndecipherableValuesReadAsNil)
{
    // These texts go into the store behind the setters' backs. An entry that cannot be deciphered
    // reads like an absent one, so callers need only the one nil check.
    const char* garbage[] = {"PARAM ERROR", "%%%", "", "QUJD", "AAAAAAAAAAA="};
    for (const auto& e : kEnciphered) {
        for (const char* g : garbage) {
            NSUserDefaults::standardUserDefaults()->setObject(NSString(g), e.key);
            EXPECT_TRUE(e.get().isNil()) << e.key << " " << g;
        }
    }
}

struct Plain {
    const char* key;
    NSString (*get)();
    void (*set)(const NSString&);
};

TEST_F(SettingsStore, PlainStringsSurviveARestart)
{
    const Plain plain[] = {
        {"verificationCode", &Constant::verificationCode, &Constant::setVerificationCode},
        {"imgDays", &Constant::imgDays, &Constant::setImgDays},
        {"recordDays", &Constant::recordDays, &Constant::setRecordDays},
        {"taocanDays", &Constant::taocanDays, &Constant::setTaocanDays},
        {"serverTime", &Constant::serverTime, &Constant::setServerTime},
        {"mobileCount", &Constant::mobileCount, &Constant::setMobileCount},
        {"taoCanType", &Constant::taoCanType, &Constant::setTaoCanType},
    };
    for (const auto& p : plain) {
        EXPECT_TRUE(p.get().isNil()) << p.key;
        // Each value contains its own key, so an accessor that used another's key would read back
        // the wrong text.
        p.set(std::string("v-") + p.key);
    }
    restart();
    for (const auto& p : plain) {
        EXPECT_EQ(p.get(), NSString(std::string("v-") + p.key)) << p.key;
        EXPECT_NE(raw(p.key).string(), nullptr) << p.key;
        // As with the enciphered values, setting nil removes the entry instead of storing an empty
        // one.
        p.set(NSString());
        EXPECT_TRUE(raw(p.key).isNil()) << p.key;
    }
}

TEST_F(SettingsStore, BooleansAreNoWhenAbsentAndSurviveARestart)
{
    struct Flag {
        const char* key;
        bool (*get)();
        void (*set)(bool);
    };
    // The last pair is a getter and a setter overloaded under one name, so a cast has to pick the
    // signature for each pointer.
    const Flag flags[] = {
        {"isNotHelp", &Constant::isNotHelp, &Constant::setNotHelp},
        {"isLogin", &Constant::isLogin, &Constant::setLogined},
        {"isRecordPass", &Constant::isRecordPass, &Constant::setRecordPass},
        {"promptTimeSetting", &Constant::isPromptTimeEdit, &Constant::setIsPromptTimeEdit},
        {"syncTimeAndSoftTimeSetting", static_cast<bool (*)()>(&Constant::isSyncTimeAndSoftTimeSetting),
         static_cast<void (*)(bool)>(&Constant::isSyncTimeAndSoftTimeSetting)},
    };
    for (const auto& f : flags) {
        EXPECT_FALSE(f.get()) << f.key;
        f.set(true);
    }
    restart();
    for (const auto& f : flags) {
        EXPECT_TRUE(f.get()) << f.key;
        // The entry must be a real boolean in the store after the restart, not a text or number
        // that merely reads as true.
        EXPECT_NE(raw(f.key).boolean(), nullptr) << f.key;
        f.set(false);
        EXPECT_FALSE(f.get()) << f.key;
    }
}

TEST_F(SettingsStore, ProcessFlagsStartAsGivenAndAreNotKept)
{
    // These flags belong to the process and not to the store, so resetting the defaults does not
    // bring back their starting values. The checks hold only if no earlier test in the process has
    // left a flag changed.
    EXPECT_TRUE(Constant::firstTime());
    EXPECT_TRUE(Constant::autoLogin());
    EXPECT_FALSE(Constant::isImageView());
    EXPECT_FALSE(Constant::landScape());
    // The setter takes a number, and 2 reads as true just as the starting value does.
    Constant::setAutoLogin(2);
    EXPECT_TRUE(Constant::autoLogin());
    Constant::setFirstTime(false);
    Constant::setImageView(true);
    Constant::setLandScape(true);
    EXPECT_FALSE(Constant::firstTime());
    EXPECT_TRUE(Constant::isImageView());
    EXPECT_TRUE(Constant::landScape());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("firstTime").isNil());
    // Put back by hand, because the changed flags would otherwise carry over into later tests in
    // the same process.
    Constant::setFirstTime(true);
    Constant::setImageView(false);
    Constant::setLandScape(false);
}

TEST_F(SettingsStore, ConcurrentReadersAndWriters)
{
    std::vector<std::thread> threads;
    // Each thread has its own counter, sized before any thread starts, so the counts need no lock
    // and are read only after the joins.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < 50; ++i) {
                // Threads 1 and 3 write while threads 0 and 2 read.
                if (t % 2) {
                    Constant::setUserName("user" + std::to_string(i));
                } else {
                    NSString name = Constant::userName();
                    // Nil is allowed because a reader may come before the first write. Any other
                    // value must begin with "user", as everything written here does.
                    if (!name.isNil() && !name.hasPrefix("user")) ++bad[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int b : bad) EXPECT_EQ(b, 0);
    EXPECT_TRUE(Constant::userName().hasPrefix("user"));
}

// ---- Time texts and the week rule ---------------------------------------------

TEST(ConstantTime, CurrentTimeAndDateTexts)
{
    NSString now = Constant::currentTime();
    // Ten characters of date, a space and eight of time make 19, so the first ten are the date
    // alone.
    ASSERT_EQ(now.length(), 19u);
    auto parsed = Constant::stringToDate(now.substringToIndex(10));
    ASSERT_TRUE(parsed.has_value());
    // A date without a time is read as midnight in the same zone that dateToString writes in, so
    // the round trip adds exactly " 00:00:00".
    EXPECT_EQ(Constant::dateToString(*parsed), now.substringToIndex(10).stringByAppendingString(" 00:00:00"));
    // A month 13 or day 40 is refused, not rolled over into the following year or month.
    EXPECT_FALSE(Constant::stringToDate("2012-13-40").has_value());
    EXPECT_FALSE(Constant::stringToDate("yesterday").has_value());
    EXPECT_FALSE(Constant::stringToDate(NSString()).has_value());
}

// The present week of the user's calendar, taken twice so that a week boundary
// passing meanwhile is noticed.
bool thisWeek(NSDate& start, NSTimeInterval& length)
{
    auto calendar = NSCalendar::currentCalendar();
    NSDate again;
    NSTimeInterval againLength = 0;
    // The operands run from left to right, so start and length are filled before the second
    // reading is compared. On false the caller must not use them.
    return calendar->rangeOfUnit(NSWeekCalendarUnit, &start, &length, NSDate::date()) &&
           calendar->rangeOfUnit(NSWeekCalendarUnit, &again, &againLength, NSDate::date()) && again == start;
}

TEST(ConstantTime, WeekIncludesItsFirstInstantAndExcludesItsEnd)
{
    NSDate start;
    NSTimeInterval length = 0;
    ASSERT_TRUE(thisWeek(start, length));
    EXPECT_TRUE(Constant::isDateThisWeek(start));
    EXPECT_TRUE(Constant::isDateThisWeek(NSDate::date()));
    // The length is the calendar's own, so these checks also hold in a week with a clock change,
    // which is not 604800 seconds long.
    EXPECT_TRUE(Constant::isDateThisWeek(start.dateByAddingTimeInterval(length - 1)));
    // The week is half open: start + length is already the first instant of the next one.
    EXPECT_FALSE(Constant::isDateThisWeek(start.dateByAddingTimeInterval(length)));
    EXPECT_FALSE(Constant::isDateThisWeek(start.dateByAddingTimeInterval(-1)));
}

TEST_F(SettingsStore, PackageAlertIsDueOncePerWeek)
{
    // A missing, an empty and an unreadable show time all count as never shown, so the alert is
    // due. No user name is stored in this test, so the time is also kept without an account.
    EXPECT_TRUE(Constant::isShowTaocanAlert());
    Constant::setTaocanAlertLastShowTime("");
    EXPECT_TRUE(Constant::isShowTaocanAlert());
    Constant::setTaocanAlertLastShowTime("not a time");
    EXPECT_TRUE(Constant::isShowTaocanAlert());

    NSDate start;
    NSTimeInterval length = 0;
    ASSERT_TRUE(thisWeek(start, length));
    // A show at the very first instant of the week counts as this week's, so the alert is no
    // longer due.
    Constant::setTaocanAlertLastShowTime(Constant::dateToString(start));
    EXPECT_FALSE(Constant::isShowTaocanAlert());
    Constant::setTaocanAlertLastShowTime(Constant::currentTime());
    EXPECT_FALSE(Constant::isShowTaocanAlert());
    // A day before the week's start falls in the week before, which makes the alert due again.
    Constant::setTaocanAlertLastShowTime(Constant::dateToString(start.dateByAddingTimeInterval(-24 * 3600)));
    EXPECT_TRUE(Constant::isShowTaocanAlert());
}

// ---- Time-type steps ------------------------------------------------------------

// A login keeps the device its own account chose; a login to another
// account forgets it, with the device's user ID, so that nothing of the
// account before is sent under the new one.
TEST_F(SettingsStore, ALoginKeepsItsOwnAccountsDeviceAndForgetsAnothers)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    const char* deviceKeys[] = {"DeviceId", "NickName", "DeviceType", "ManagerType"};
    Constant::storeLogin("13800138000", "demo2012", true);
    for (const char* key : deviceKeys) defaults->setObject(NSString(std::string("v-") + key), key);
    // The user ID is stored apart from storeLogin, so the second login below can show whether it
    // is kept.
    Constant::setUserID("1001");

    // The account name is the same, so the user ID and device entries stay, while the password and
    // the remember flag take the new values.
    Constant::storeLogin("13800138000", "demo2013", false);
    EXPECT_EQ(Constant::userID(), NSString("1001"));
    for (const char* key : deviceKeys) EXPECT_EQ(defaults->stringForKey(key), NSString(std::string("v-") + key)) << key;
    EXPECT_EQ(Constant::password(), NSString("demo2013"));
    EXPECT_FALSE(Constant::isRecordPass());

    Constant::storeLogin("13700137000", "other2012", true);
    // Restarting first shows that the removals reached the file and not only the defaults in
    // memory.
    restart();
    EXPECT_TRUE(Constant::userID().isNil());
    for (const char* key : deviceKeys) EXPECT_TRUE(raw(key).isNil()) << key;
    EXPECT_EQ(Constant::userName(), NSString("13700137000"));
    EXPECT_EQ(Constant::password(), NSString("other2012"));
    EXPECT_TRUE(Constant::isRecordPass());
    EXPECT_TRUE(Constant::isLogin());
}

// The package alert's answer is the stored account's own: one parent's
// "never" does not silence another's, it comes back with its account after a
// restart, and the file names no account in plain text.
TEST_F(SettingsStore, PackageAlertAnswerStaysWithItsAccount)
{
    Constant::setUserName("13800138000");
    Constant::setTaocanAlertLastShowTime(Constant::currentTime());
    EXPECT_FALSE(Constant::isShowTaocanAlert());
    // Changing the stored user name is all it takes to switch to the other account's answer.
    Constant::setUserName("13700137000");
    EXPECT_TRUE(Constant::isShowTaocanAlert());
    EXPECT_TRUE(Constant::taocanAlertLastShowTime().isNil());
    Constant::setTaocanAlertLastShowTime("2026-01-01 10:00:00");
    restart();
    EXPECT_EQ(Constant::taocanAlertLastShowTime(), NSString("2026-01-01 10:00:00"));
    Constant::setUserName("13800138000");
    EXPECT_FALSE(Constant::isShowTaocanAlert());
    // Nil clears the answer of the current account only; the other account's time is still there
    // below.
    Constant::setTaocanAlertLastShowTime(NSString());
    EXPECT_TRUE(Constant::isShowTaocanAlert());
    Constant::setUserName("13700137000");
    EXPECT_EQ(Constant::taocanAlertLastShowTime(), NSString("2026-01-01 10:00:00"));
    // The entry is a dictionary from an account key to its time. The key must not contain the
    // start of the second account's number.
    const auto stored = NSUserDefaults::standardUserDefaults()->dictionaryForKey("taocanAlertLastShowTime");
    ASSERT_TRUE(stored);
    for (const auto& [account, time] : *stored) EXPECT_EQ(account.str().find("1370"), std::string::npos) << account;
}

TEST(TimeSettingConstant, NextTimeTypeFollowsTheSwitchTable)
{
    // The first column is the present type and the next three are the results of switches 0, 1 and
    // 2. Using a switch twice does not always lead back: from "1", switch 2 gives "2", and once
    // more gives "-1".
    const char* table[][4] = {
        {"-1", "0", "1", "2"}, {"0", "-1", "3", "4"}, {"1", "3", "-1", "2"},
        {"2", "4", "1", "-1"}, {"3", "1", "0", "4"},  {"4", "2", "3", "0"},
    };
    for (const auto& row : table) {
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(TimeSettingConstant::nextTimeType(row[0], s), row[s + 1]) << row[0] << " switch " << s;
        }
        // An unknown switch leaves the type as it was, whereas an unknown type below gives nil
        // even with a valid switch.
        EXPECT_EQ(TimeSettingConstant::nextTimeType(row[0], 3), row[0]);
        EXPECT_EQ(TimeSettingConstant::nextTimeType(row[0], -1), row[0]);
    }
    EXPECT_TRUE(TimeSettingConstant::nextTimeType("5", 0).isNil());
    EXPECT_TRUE(TimeSettingConstant::nextTimeType(NSString(), 0).isNil());
    EXPECT_TRUE(TimeSettingConstant::nextTimeType("", 1).isNil());
}

}  // namespace

// The service's day runs on the service's clock from the time it told at
// login, whatever the parent's zone or clock change: a parent in New York
// who logged in at 23:50 keeps the service's day past the parent's midnight
// and gets the next one at the service's.
TEST_F(SettingsStore, TheServicesDayTurnsAtTheServicesMidnightInAnyZone)
{
    struct Case {
        const char* zone;
        NSTimeInterval loginAt;  // since 1970
        const char* serviceTime;
        // The offsets must not decrease, because the loop moves the clock forward by the
        // difference between neighbours.
        std::vector<std::pair<NSTimeInterval, const char*>> after;  // seconds since login, the service's day
    };
    // At 12:50 the service's midnight is 11 h 10 min away, so 11 h 9 min after login is still
    // 2026-12-08 and 11 h 10 min is 2026-12-09. From 14:30 the distance is 9 h 30 min.
    const Case cases[] = {
        // 2026-12-07 23:50 in New York, 2026-12-08 12:50 in Shanghai.
        {"America/New_York", 1796705400, "2026-12-08 12:50:00",
         {{0, "2026-12-08"}, {20 * 60, "2026-12-08"}, {11 * 3600 + 9 * 60, "2026-12-08"}, {11 * 3600 + 10 * 60, "2026-12-09"}}},
        {"Asia/Shanghai", 1796705400, "2026-12-08 12:50:00",
         {{11 * 3600 + 9 * 60 + 59, "2026-12-08"}, {11 * 3600 + 10 * 60, "2026-12-09"}, {35 * 3600 + 10 * 60, "2026-12-10"}}},
        // 2027-03-14 01:30 in New York, half an hour before its clocks
        // spring forward; the service at 14:30.
        {"America/New_York", 1805005800, "2027-03-14 14:30:00",
         {{3600, "2027-03-14"}, {9 * 3600 + 29 * 60, "2027-03-14"}, {9 * 3600 + 30 * 60, "2027-03-15"}}},
        // A date alone is read as that day's start.
        {"UTC", 1796705400, "2026-12-08", {{86399, "2026-12-08"}, {86400, "2026-12-09"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.serviceTime);
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // The clock must be set before the server time is stored, since the service's day is
        // reckoned by the time passed from that moment.
        NSClock::useVirtualClock(c.loginAt);
        Constant::setServerTime(c.serviceTime);
        NSTimeInterval passed = 0;
        for (const auto& [at, day] : c.after) {
            // advance takes a step and not a total: for the first case the steps are 0, 1200,
            // 38940 and 60 seconds.
            NSClock::advance(at - passed);
            passed = at;
            EXPECT_EQ(Constant::serverDay(), NSString(day)) << at;
        }
    }
    // The virtual clock and the zone are process-wide, so both are set back for the tests that
    // follow.
    NSClock::useRealClock();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With an unreadable server time there is no day at all; the parent's own date does not take
    // its place.
    Constant::setServerTime("soon");
    EXPECT_TRUE(Constant::serverDay().isNil());
}
