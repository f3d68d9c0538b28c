// The location map's grouping of a day's positions by place, its day picker
// and its position list.

#include <gtest/gtest.h>

#include "phone/MapDatePickerView.h"
#include "phone/MapPlaces.h"
#include "phone/PhoneParts.h"
#include "phone/PosSelectViewController.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDatePicker.h"
#include "tools/service-double/PhoneRecords.h"

namespace {

// A null address leaves the message's address unset, which is a different case from an empty text.
// The latitude comes before the longitude.
std::shared_ptr<MapMessage> position(const char* lat, const char* lon, const char* address, const char* time)
{
    auto p = std::make_shared<MapMessage>();
    p->setLatitude(lat);
    p->setLongitude(lon);
    if (address) p->setAddress(address);
    p->setUpdateTime(time);
    return p;
}

// The records' order is kept, since a place's key is an index into this list.
MapPlaceList demoDay()
{
    MapPlaceList day;
    for (const auto& p : servicedouble::PhoneRecords::demoDay("2026-12-10"))
        day.push_back(position(p.latitude.c_str(), p.longitude.c_str(), p.address.c_str(), p.updateTime.c_str()));
    return day;
}

TEST(MapPlaces, DemoDayGroupsIntoSixPlacesKeyedByFirstIndexInTextOrder)
{
    const MapPlaceList day = demoDay();
    ASSERT_EQ(day.size(), 10u);
    // A place's key is the index of its first position, as text. The keys 1, 6, 7 and 9 are
    // missing below because those positions joined earlier places. Places "4" and "5" share one
    // address and still stay apart, so the address does not decide the grouping.
    const MapPlaces places = groupPositionsByPlace(day);
    struct Expected {
        const char* key;
        const char* times;
        const char* address;
    } const expected[] = {
        {"0", " 21:00 19:30 07:20", "Dongsi, Dongcheng District, Beijing"},
        {"2", " 18:10", "Ditan Park, Dongcheng District, Beijing"},
        {"3", " 17:20", "无"},
        {"4", " 16:40 08:05", "Andingmen Inner Street, Dongcheng District, Beijing"},
        {"5", " 12:00 10:00", "Andingmen Inner Street, Dongcheng District, Beijing"},
        {"8", " 07:40", "Beixinqiao, Dongcheng District, Beijing"},
    };
    // The loop below steps an iterator along with the table, so a shorter map has to stop the test
    // here.
    ASSERT_EQ(places.size(), std::size(expected));
    auto place = places.begin();
    for (const Expected& e : expected) {
        EXPECT_EQ(place->first, NSString(e.key));
        EXPECT_EQ(placeTimes(place->second), NSString(e.times)) << e.key;
        EXPECT_EQ(namedPosition(place->second)->address(), NSString(e.address)) << e.key;
        ++place;
    }
    // The texts are rewritten in the records to four decimals.
    EXPECT_EQ(day[3]->latitude(), NSString("39.9374"));
    // The list is const but its messages are shared, so grouping rewrites the very objects read
    // here. The trailing zero stays: the text has a fixed number of decimals.
    EXPECT_EQ(day[3]->longitude(), NSString("116.4070"));
}

TEST(MapPlaces, KeysOrderAsTextsAndSinglePositionsKeepTheirTexts)
{
    // Twelve places: "10" and "11" sort before "2".
    MapPlaceList day;
    // Steps of 0.01 degrees, from 39.90 to 40.01, keep every position a place of its own.
    for (int i = 0; i < 12; ++i)
        day.push_back(position(std::to_string(39.9 + i * 0.01).c_str(), "116.4", "", "2026-12-10 08:00:00"));
    std::vector<NSString> keys;
    for (const auto& [key, place] : groupPositionsByPlace(day)) keys.push_back(key);
    ASSERT_EQ(keys.size(), 12u);
    // The text order is "0", "1", "10", "11", "2", so "10" is at index 2 and "2" at index 4.
    EXPECT_EQ(keys[2], NSString("10"));
    EXPECT_EQ(keys[4], NSString("2"));

    // A list of one position keeps its six decimals, unlike the day grouped above.
    MapPlaceList one{position("39.928934", "116.416812", "Dongsi", "2026-12-10 21:00:00")};
    EXPECT_EQ(groupPositionsByPlace(one).size(), 1u);
    EXPECT_EQ(one[0]->latitude(), NSString("39.928934"));
}

TEST(MapPlaces, SubtitleIsTheLastRealAddressElseTheFirstPosition)
{
    struct Case {
        std::vector<const char*> addresses;  // nullptr: no address
        // The index in addresses of the position expected back. An empty text, a missing address
        // and "无" all count as no real address.
        size_t named;
    } const cases[] = {
        {{"A", "B", "无"}, 1},
        {{"", nullptr, "无"}, 0},
        {{"无", "C"}, 1},
    };
    for (const Case& c : cases) {
        MapPlaceList place;
        for (const char* a : c.addresses) place.push_back(position("39.9", "116.4", a, "2026-12-10 08:15:00"));
        // Shared pointers are compared, so it must be the same message and not one with equal
        // texts.
        EXPECT_EQ(namedPosition(place), place[c.named]);
    }
    // A time that cannot be read still takes its slot in the text, as "(null)".
    MapPlaceList place{position("39.9", "116.4", "", "2026-12-10 08:15:00"), position("39.9", "116.4", "", "bad")};
    EXPECT_EQ(placeTimes(place), NSString(" 08:15 (null)"));
}

// The service's times are shown as the service wrote them, in whatever zone
// the parent is: a position stamped in the hour New York's clocks skip, or
// twice in the hour they repeat, keeps its time, and its day stays its day.
TEST(MapPlaces, TimesShowAsTheServiceWroteThemInTheParentsZone)
{
    // Shanghai and Kiritimati run ahead of UTC: a time read as UTC and shown in local time would
    // move 23:59:59 into the next day.
    for (const char* zone : {"America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        MapPlaceList place{position("40.7", "-74.0", "", "2027-03-14 02:30:00"),
                           position("40.7", "-74.0", "", "2027-11-07 01:30:00"),
                           position("40.7", "-74.0", "", "2026-12-31 23:59:59")};
        // Seconds are cut off, not rounded: 23:59:59 shows as 23:59.
        EXPECT_EQ(placeTimes(place), NSString(" 02:30 01:30 23:59"));
        EXPECT_EQ(hourMinuteOf("2027-03-14 02:30:00"), NSString("02:30"));
        EXPECT_EQ(dayOf("2027-03-14 02:30:00"), NSString("2027-03-14"));
        EXPECT_EQ(dayOf("2026-12-31 23:59:59"), NSString("2026-12-31"));
        // A date without a time gives an empty text, not the date.
        EXPECT_EQ(dayOf("2026-12-31"), NSString(""));
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

// The fixture is the panel's delegate itself and logs each call in days, in order, with "cancel"
// standing for the Cancel button.
class MapDatePickerTest : public ::testing::Test, public MapDatePickerViewDelegate {
protected:
    void SetUp() override
    {
        // The panel opens on the service's day kept in the defaults: a home of the
        // test's own, so no day another program kept there is read.
        ::setenv("NX_APP_HOME", home_.path().UTF8String(), 1);
        // The reset follows the change of home, so that defaults already loaded from another home
        // are not used. TearDown keeps the same order.
        NSUserDefaults::resetStandardUserDefaults();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // One hour before the new year, so a small move of the picker changes day, month and year
        // together.
        NSClock::useVirtualClock(1356998400 - 3600);  // 2012-12-31 23:00 UTC
    }
    void TearDown() override
    {
        NSClock::useRealClock();
        ::unsetenv("NX_APP_HOME");
        NSUserDefaults::resetStandardUserDefaults();
    }
    void btnOkClicked(const NSString& day) override { days.push_back(day); }
    void btnCancelClicked() override { days.push_back("cancel"); }

    TempFolder home_;
    std::vector<NSString> days;
};

TEST_F(MapDatePickerTest, DayTextFollowsThePickerAndOkHandsItOver)
{
    NXUITestDriver driver(1356998400 - 3600);
    // The deleter does nothing because googletest owns and deletes the fixture; an ordinary one
    // would delete it twice.
    auto self = std::shared_ptr<MapDatePickerTest>(this, [](MapDatePickerTest*) {});
    auto panel = MapDatePickerView::initWithFrame(CGRectMake(15, 40, 290, 260));
    panel->delegate = self;
    driver.window()->addSubview(panel);
    // OK at the panel's left, Cancel at its right.
    auto button = [&](bool ok) {
        // The buttons are told apart by their left edge alone: below 100 is OK, anything else in
        // the panel is Cancel.
        return driver.find<UIButton>([&](UIButton& b) { return b.isDescendantOfView(panel.get()) && (b.frame().origin.x < 100) == ok; });
    };
    EXPECT_EQ(panel->lblSelectDate->text(), NSString("2012-12-31"));
    ASSERT_TRUE(driver.tap(button(true)));  // never moved: today
    auto* picker = static_cast<UIDatePicker*>(panel->viewWithTag(MapDatePickerView::kDatePickerTag));
    // Two hours after the start, which in UTC is already the next day.
    picker->pick(1356998400 + 3600);  // 2013-01-01 01:00
    EXPECT_EQ(panel->lblSelectDate->text(), NSString("2013-01-01"));
    ASSERT_TRUE(driver.tap(button(true)));
    ASSERT_TRUE(driver.tap(button(false)));
    // Cancel hands over no day, although the picker still stands on 2013-01-01.
    EXPECT_EQ(days, (std::vector<NSString>{"2012-12-31", "2013-01-01", "cancel"}));
}

}  // namespace
