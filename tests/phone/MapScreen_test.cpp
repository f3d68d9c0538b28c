// The location map driven as a parent uses it, against the service double
// (the phone's mode, its latest position and its days) and the map-service
// double (tiles and reverse geocoding), with the own position from scripted
// fixes: the latest position, a chosen day by place and by time, the
// position list, the own position, the satellite map, the messages of an
// offline phone, an empty day and a denied location, the positioning mode,
// and a screen that leaves nothing behind once popped.

#include "app/ScreenKit.h"
#include "mapsdk/IphoneGPSMan.h"
#include "mapsdk/Paopao.h"
#include "mapsdk/VIZPinAnnotationView.h"
#include "mapsdk/VIZUserLocation.h"
#include "platform/testing/NXScreenLint.h"
#include "protocol/Constant.h"
#include "tests/app/ServiceTexts.h"
#include "tests/phone/MapFixture.h"
#include "tools/snapshot/Snapshot.h"

using namespace phonetest;
using servicetexts::bytes;
using servicetexts::element;
using servicetexts::fields;
using servicetexts::NamedRow;
using servicetexts::Sent;
using servicetexts::sentValues;

namespace {

class MapScreenTest : public MapTest {
protected:
    explicit MapScreenTest(bool realTexts = false) : MapTest(realTexts) {}

    std::vector<std::shared_ptr<MapPointAnnotion>> pins(MapController* map) const
    {
        std::vector<std::shared_ptr<MapPointAnnotion>> out;
        for (const auto& a : map->_mapView->annotations())
            if (auto point = std::dynamic_pointer_cast<MapPointAnnotion>(a)) out.push_back(point);
        return out;
    }
    std::shared_ptr<MapPointAnnotion> pinTagged(MapController* map, int tag) const
    {
        for (const auto& p : pins(map))
            if (p->tag() == tag) return p;
        return nullptr;
    }
    VIZPinAnnotationView* pinView(MapController* map, const std::shared_ptr<MapPointAnnotion>& pin) const
    {
        return pin ? dynamic_cast<VIZPinAnnotationView*>(map->_mapView->viewForAnnotation(pin).get()) : nullptr;
    }
    // The colours of the day's places, by times text.
    std::map<NSString, unsigned> placeColours(MapController* map) const
    {
        std::map<NSString, unsigned> out;
        for (const auto& p : pins(map))
            if (auto* v = pinView(map, p); v && p->tag() > MapController::kPlacePinTag) out[p->title()] = v->pinColor();
        return out;
    }
    UIButton* timeButton(MapController* map, const char* time) const
    {
        for (const auto& v : map->_scroll->subviews())
            if (auto* b = dynamic_cast<UIButton*>(v.get()); b && b->titleForState(UIControlStateNormal) == NSString(time))
                return b;
        return nullptr;
    }
    size_t timeButtons(MapController* map) const
    {
        size_t n = 0;
        for (const auto& v : map->_scroll->subviews()) n += dynamic_cast<UIButton*>(v.get()) != nullptr;
        return n;
    }
    void openPanel(MapController* map)
    {
        if (!map->_verPanelLoc->isPopup()) {
            EXPECT_TRUE(driver.tapBarButtonItem(map->navigationItem()->rightBarButtonItem.get()));
        }
        driver.advanceClock(0.5);
    }
    // A tap on a button of the option bar, which is opened first with its
    // button beside it when it is shut, as a finger reaches it.
    bool tapOption(MapController* map, UIButton* button)
    {
        if (!map->_verPanelOpt->isPopup()) {
            if (!driver.tap(map->btnOptions.get())) return false;
            driver.advanceClock(0.5);
        }
        return driver.tap(button);
    }
    // The option bar shut again with its button.
    void shutOptions(MapController* map)
    {
        if (map->_verPanelOpt->isPopup()) {
            EXPECT_TRUE(driver.tap(map->btnOptions.get()));
        }
        driver.advanceClock(0.5);
    }
    // The platform's location manager running for the engine's positioning.
    void locating()
    {
        EXPECT_TRUE(driver.pumpUntil([] { return IphoneGPSMan::getInstance()->locationManager() != nullptr; }, 10));
    }
    // The reply handed to the main thread, before its message fades.
    void answered()
    {
        NSThread::joinDetachedThreads(10);
        driver.pumpUntil([] { return false; }, 0.05);
    }
    // The day picker from the location panel.
    MapDatePickerView* openPicker(MapController* map)
    {
        openPanel(map);
        EXPECT_TRUE(driver.tap(map->btnDeshistory.get()));
        driver.advanceClock(1);
        return map->pickerView();
    }
    // The day picker opened over the location map once the map has settled.
    MapDatePickerView* openPickerOverTheMap()
    {
        MapController* map = openMap();
        if (!map) return nullptr;
        driver.advanceClock(2);
        return openPicker(map);
    }
    static UIDatePicker* datePicker(MapDatePickerView* picker)
    {
        return static_cast<UIDatePicker*>(picker->viewWithTag(MapDatePickerView::kDatePickerTag));
    }
    UIButton* pickerButton(MapDatePickerView* picker, const NSString& title) const
    {
        return driver.find<UIButton>([&](UIButton& b) {
            return b.isDescendantOfView(picker) && b.titleForState(UIControlStateNormal) == title;
        });
    }
    // The day chosen in the picker (today when none is given) and its OK.
    void chooseDay(MapController* map, std::optional<NSTimeInterval> day = std::nullopt)
    {
        MapDatePickerView* picker = openPicker(map);
        ASSERT_NE(picker, nullptr);
        if (day) datePicker(picker)->pick(*day);
        ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
        answered();
    }
    // The own position: the button, then a scripted fix and its address.
    std::shared_ptr<MapPointAnnotion> ownPosition(MapController* map)
    {
        openPanel(map);
        EXPECT_TRUE(driver.tap(map->btnMyLoc.get()));
        locating();
        fixes->deliver(CLLocationCoordinate2DMake(39.9087, 116.3975), 65);
        driver.pumpUntil([&] { return pinTagged(map, 0) != nullptr; }, 10);
        return pinTagged(map, 0);
    }
    ::testing::AssertionResult snap(const char* name, snapshot::Tolerance tolerance = {}) const
    {
        return snapshot::viewMatchesExpected(app()->window.get(), std::string("tests/phone/snapshots/") + name,
                                             tolerance);
    }
    // A map centred on the parent's own fix. Every reading of the location
    // (each repaint of the location layer among them) steps the datum
    // offset's jitter of up to a metre, and the engine repaints and polls on
    // its own real-time timers, so the converted fix, and the map with it,
    // may sit up to a pixel off, between pixels at times: each pixel then
    // matches one a pixel away in the expected picture, or a blend of two
    // within half the tiles' edge contrast, and a few corner pixels (0.1%)
    // blend four. A pin or a button missing or recoloured is still a fault;
    // the pin itself is checked by the own-position test.
    static constexpr snapshot::Tolerance kOwnFixJitter{64, 0.001, 1};
};

TEST_F(MapScreenTest, OpensOnTheLatestPositionAsAPurplePin)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->title(), NSString("mapctrl_relativeloc"));
    EXPECT_TRUE(map->isOpening());
    EXPECT_EQ(map->view()->viewWithTag(MapController::kModeButtonTag), map->btnDeviceMode.get());
    EXPECT_EQ(map->btnDeviceMode->titleForState(UIControlStateNormal), NSString("mapctrl_closemode"));
    // Asked for the service's present (its clock, not the phone's), to the
    // second of the tap: the seconds are as long as the way to the button.
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2026-12-10 21:30:"), std::string::npos) << lastMessage("RQLocation");
    auto shown = pins(map);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->tag(), MapController::kLatestPinTag);
    EXPECT_EQ(shown[0]->title(), NSString("Dongsi, Dongcheng District, Beijing"));
    EXPECT_EQ(shown[0]->subtitle(), NSString("mapctrl_desloc"));
    EXPECT_NEAR(shown[0]->coordinate().latitude, 39.928934, 1e-9);
    EXPECT_NEAR(shown[0]->coordinate().longitude, 116.416812, 1e-9);
    ASSERT_NE(pinView(map, shown[0]), nullptr);
    EXPECT_EQ(pinView(map, shown[0])->pinColor(), VIZPinAnnotationColorPurple);
    EXPECT_NEAR(map->_mapView->centerCoordinate().latitude, 39.928934, 1e-3);
    EXPECT_NEAR(map->_mapView->centerCoordinate().longitude, 116.416812, 1e-3);
}

// The phone's clock a day ahead of the service's, or a year behind it: the
// latest position is asked for the service's present, and the day picker
// opens on its day.
TEST_F(MapScreenTest, TheLatestPositionAndTheDayPickerFollowTheServicesClock)
{
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    const struct {
        const char* what;
        const char* serverTime;  // the phone says 2026-12-10
        std::string day;
    } clocks[] = {
        {"the phone a day ahead", "2026-12-09 21:30:10", "2026-12-09"},
        {"the phone a year behind", "2027-12-10 09:30:10", "2027-12-10"},
    };
    for (const auto& c : clocks) {
        Constant::setServerTime(c.serverTime);
        ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag))) << c.what;
        settleMap();
        MapController* map = screen<MapController>();
        ASSERT_NE(map, nullptr) << c.what;
        EXPECT_NE(lastMessage("RQLocation").find("<DataDate>" + c.day + " "), std::string::npos) << lastMessage("RQLocation");

        MapDatePickerView* picker = openPicker(map);
        ASSERT_NE(picker, nullptr) << c.what;
        EXPECT_EQ(picker->lblSelectDate->text(), NSString(c.day)) << c.what;
        ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok")))) << c.what;
        answered();
        settleMap();
        EXPECT_NE(lastMessage("RQLocation").find("<DataDate>" + c.day + "</DataDate>"), std::string::npos)
            << lastMessage("RQLocation");
        home->navigationController()->popViewControllerAnimated(false);
        settleMap();
    }
}

TEST_F(MapScreenTest, ADayGroupsIntoPlacesAndATimeOrAPlaceTurnsItsPinRed)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    chooseDay(map);
    settleMap();
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2026-12-10</DataDate>"), std::string::npos);
    EXPECT_EQ(map->pickerView(), nullptr);
    EXPECT_EQ(map->disableViewOverlay()->superview(), nullptr);
    ASSERT_EQ(pins(map).size(), 6u);
    EXPECT_EQ(pinTagged(map, MapController::kPlacePinTag + 1)->title(), NSString(" 21:00 19:30 07:20"));
    EXPECT_EQ(pinTagged(map, MapController::kPlacePinTag + 3)->subtitle(), NSString("无"));
    for (const auto& [times, colour] : placeColours(map)) EXPECT_EQ(colour, VIZPinAnnotationColorGreen) << times;
    EXPECT_EQ(timeButtons(map), 10u);
    EXPECT_EQ(map->_scroll->contentSize().height, 290);
    // The map comes round the day's places: every one is in sight, clear of
    // the time list's side.
    for (const auto& pin : pins(map)) {
        const CGPoint at = map->_mapView->convertCoordinate_toPointToView(pin->coordinate(), map->_mapView.get());
        EXPECT_GE(at.x, 62 + 11) << pin->title();  // the pin's head too
        EXPECT_LE(at.x, 320 - 62 - 11) << pin->title();
        EXPECT_GE(at.y, 40) << pin->title();
        EXPECT_LE(at.y, 416 - 40) << pin->title();
    }

    ASSERT_TRUE(tapOption(map, map->btnTimeSearch.get()));
    driver.advanceClock(0.5);
    EXPECT_TRUE(map->_verPanelList->isPopup());
    ASSERT_TRUE(driver.tap(timeButton(map, "12:00")));
    auto colours = placeColours(map);
    EXPECT_EQ(colours[" 12:00 10:00"], VIZPinAnnotationColorRed);
    EXPECT_EQ(colours[" 16:40 08:05"], VIZPinAnnotationColorGreen);
    EXPECT_NEAR(map->_mapView->centerCoordinate().latitude, 39.9392, 1e-3);
    // Every pin, the recoloured one too, stands on its place.
    for (const auto& pin : pins(map)) {
        VIZPinAnnotationView* view = pinView(map, pin);
        if (!view || !view->superview()) continue;
        const CGRect f = view->superview()->convertRect(view->frame(), map->_mapView.get());
        const CGPoint at = map->_mapView->convertCoordinate_toPointToView(pin->coordinate(), map->_mapView.get());
        EXPECT_NEAR(f.origin.x + f.size.width / 2, at.x, 1) << pin->title();
        EXPECT_NEAR(f.origin.y + f.size.height, at.y, 1) << pin->title();
    }

    // The list of places: one row per place, chosen by equality.
    ASSERT_TRUE(tapOption(map, map->btnLocSearch.get()));
    settle();
    auto* list = dynamic_cast<PosSelectViewController*>(map->navigationController()->modalViewController().get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->_tableData.size(), 6u);
    auto* row = driver.find<UILabel>([](UILabel& l) {
        return l.tag() == PosSelectViewController::kRowLabelTag && l.text() == NSString("无(39.9374,116.4070)");
    });
    EXPECT_NE(row, nullptr);
    NSInteger andingmen = -1;
    for (size_t i = 0; i < list->_tableData.size(); ++i)
        if (list->_tableData[i]->description() == NSString(" 16:40 08:05")) andingmen = static_cast<NSInteger>(i);
    ASSERT_GE(andingmen, 0);
    EXPECT_TRUE(driver.tapRow(list->_table.get(), NSIndexPath::indexPathForRow(andingmen, 0)));
    settle();
    EXPECT_EQ(map->navigationController()->modalViewController(), nullptr);
    colours = placeColours(map);
    EXPECT_EQ(colours[" 16:40 08:05"], VIZPinAnnotationColorRed);
    EXPECT_EQ(colours[" 12:00 10:00"], VIZPinAnnotationColorGreen);

    // The own position starts from a clear map: every place and time goes.
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnMyLoc.get()));
    EXPECT_TRUE(pins(map).empty());
    EXPECT_EQ(timeButtons(map), 0u);
    EXPECT_FALSE(map->_verPanelList->isPopup());
}

// The map wants the full height: the list of places over it keeps the custom
// tab bar away, before and after a place is chosen; Back from the map brings
// the bar back on the home page.
TEST_F(MapScreenTest, TheTabBarStaysAwayOverTheMapAndComesBackWithBack)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(customTabBarShows());
    driver.advanceClock(2);
    chooseDay(map);
    settleMap();
    ASSERT_TRUE(tapOption(map, map->btnLocSearch.get()));
    settle();
    auto* list = dynamic_cast<PosSelectViewController*>(map->navigationController()->modalViewController().get());
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(customTabBarShows());
    EXPECT_TRUE(driver.tapRow(list->_table.get(), NSIndexPath::indexPathForRow(0, 0)));
    settle();
    ASSERT_EQ(map->navigationController()->modalViewController(), nullptr);
    EXPECT_FALSE(customTabBarShows());

    ASSERT_TRUE(driver.tap(map->navigationItem()->leftBarButtonItem->customView.get()));
    settle();
    EXPECT_NE(dynamic_cast<PhoneHomeViewCtrl*>(topScreen()), nullptr);
    EXPECT_TRUE(customTabBarTakesATap());
}

// The day chosen by touching the picker's day wheel is the day asked for.
TEST_F(MapScreenTest, ADayTouchedOnTheWheelIsTheDayAskedFor)
{
    MapDatePickerView* picker = openPickerOverTheMap();
    ASSERT_NE(picker, nullptr);
    UIPickerView* wheels = datePicker(picker)->wheels();
    const CGRect day = wheels->rectForComponent(1);
    // One row above the band: the day before.
    ASSERT_TRUE(driver.tapAt(wheels->convertPoint(
        CGPointMake(CGRectGetMidX(day), CGRectGetMidY(day) - UIPickerView::kRowHeight), nullptr)));
    driver.advanceClock(1);
    ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
    answered();
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2026-12-09</DataDate>"), std::string::npos)
        << lastMessage("RQLocation");
}

// A slow drag on the year wheel whose moves a busy machine hands over late,
// in one burst, released 150 ms after its last move: the wheel turns by the
// rows dragged and rests there, and the day it shows is the label's and the
// day asked for.
TEST_F(MapScreenTest, ASlowDragHandledLateRestsOnTheDayTheLabelAndTheRequestRead)
{
    MapDatePickerView* picker = openPickerOverTheMap();
    ASSERT_NE(picker, nullptr);
    UIPickerView* wheels = datePicker(picker)->wheels();
    const CGRect year = wheels->rectForComponent(2);
    const CGPoint from = wheels->convertPoint(CGPointMake(CGRectGetMidX(year), CGRectGetMidY(year)), nullptr);
    ASSERT_TRUE(driver.flickHandledLate(from, CGPointMake(from.x, from.y + 75), 0.5, 0.15));
    driver.advanceClock(1);
    EXPECT_FALSE(wheels->isSpinning(2));
    std::vector<NSString> shown;
    for (NSInteger c = 0; c < 3; ++c) shown.push_back(wheels->titleForRow(wheels->selectedRowInComponent(c), c));
    EXPECT_EQ(shown, (std::vector<NSString>{"December", "10", "2024"}));
    EXPECT_EQ(picker->lblSelectDate->text(), NSString("2024-12-10"));
    ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
    answered();
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2024-12-10</DataDate>"), std::string::npos)
        << lastMessage("RQLocation");
}

TEST_F(MapScreenTest, EmptyDaysOfflinePhonesAndADeniedLocationSayWhy)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    // The day before has no positions.
    chooseDay(map, kEvening - 86400);
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2026-12-09</DataDate>"), std::string::npos);
    EXPECT_TRUE(pins(map).empty());
    EXPECT_TRUE(hudSaying("mapctrl_nohis"));
    ASSERT_TRUE(tapOption(map, map->btnTimeSearch.get()));
    EXPECT_TRUE(hudSaying("mapctrl_searchhisfirst"));
    ASSERT_TRUE(tapOption(map, map->btnLocSearch.get()));
    EXPECT_EQ(map->navigationController()->modalViewController(), nullptr);

    // A phone without positions yet.
    records.setPositions(kPhone, {});
    settle();
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDesLoc.get()));
    answered();
    answered();
    EXPECT_TRUE(hudSaying("mapctrl_nowgetpos"));
    settle();
    EXPECT_TRUE(pins(map).empty());
    EXPECT_EQ(exchangesOf("RQLocation"), 3u);

    // An offline phone: no position is asked for.
    records.setStatus(kPhone, {"0"});
    driver.advanceClock(2);
    ASSERT_TRUE(driver.tap(map->btnDesLoc.get()));
    answered();
    EXPECT_TRUE(hudSaying("mapController_offline"));
    settle();
    EXPECT_EQ(exchangesOf("RQLocation"), 3u);

    // Positioning denied: no fix, no pin, positioning off again.
    ASSERT_TRUE(driver.tap(map->btnMyLoc.get()));
    EXPECT_TRUE(map->_mapView->showsUserLocation());
    locating();
    fixes->deliverError(kCLErrorDomain, kCLErrorDenied);
    driver.pumpUntil([&] { return !map->_mapView->showsUserLocation(); }, 5);
    EXPECT_FALSE(map->_mapView->showsUserLocation());
    settle();
    EXPECT_TRUE(pins(map).empty());
}

TEST_F(MapScreenTest, OwnPositionIsOneFixTurnedIntoAnAddressOnARedPin)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    auto own = ownPosition(map);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->title().isNil());
    EXPECT_NE(own->title(), NSString(""));
    EXPECT_EQ(own->subtitle(), NSString("mapctrl_myloc"));
    EXPECT_EQ(pinView(map, own)->pinColor(), VIZPinAnnotationColorRed);
    EXPECT_FALSE(map->_mapView->showsUserLocation()) << "one fix per press";
    EXPECT_EQ(pinTagged(map, MapController::kLatestPinTag), nullptr) << "the screen was cleared";

    // A second press while the gate is shut starts nothing; once it opens,
    // the press starts again from a clear map.
    EXPECT_TRUE(driver.tap(map->btnMyLoc.get()));
    EXPECT_FALSE(map->_mapView->showsUserLocation());
    EXPECT_EQ(pinTagged(map, 0), own);
    driver.advanceClock(2);
    EXPECT_TRUE(driver.tap(map->btnMyLoc.get()));
    EXPECT_TRUE(map->_mapView->showsUserLocation());
    EXPECT_TRUE(pins(map).empty());
}

TEST_F(MapScreenTest, ThePositioningModeIsSwitchedOnBeforeAPositionIsAsked)
{
    records.setLocationMode(kPhone, false);
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(exchangesOf("RQLocation"), 0u);
    EXPECT_NE(lastMessage("ADCmd").find("<Type>4</Type>"), std::string::npos);
    EXPECT_TRUE(records.locationMode(kPhone));
    EXPECT_TRUE(map->isOpening());
    EXPECT_EQ(map->btnDeviceMode->titleForState(UIControlStateNormal), NSString("mapctrl_closemode"));
    EXPECT_TRUE(map->btnDeviceMode->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::greenColor()));

    // Switched off by its button, and the outcome told two seconds after the reply.
    settle();
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDeviceMode.get()));
    answered();
    EXPECT_FALSE(records.locationMode(kPhone));
    EXPECT_FALSE(map->isOpening());
    EXPECT_EQ(map->btnDeviceMode->titleForState(UIControlStateNormal), NSString("mapctrl_openmode"));
    EXPECT_FALSE(hudSaying("serviceBackMessage_ok"));
    driver.advanceClock(2.1);
    answered();
    EXPECT_TRUE(hudSaying("serviceBackMessage_ok"));
}

// A day's position at the ends of the Earth's ranges is a place of its own;
// one past them, or whose latitude or longitude is no number or left out, is
// on no place of the map (not at 0, 0, nor wrapped round) and in no list.
TEST_F(MapScreenTest, APositionOffTheEarthIsNoPlace)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    const struct {
        const char* what;
        std::string position;  // the latitude and longitude elements as sent
        bool placed;
    } cases[] = {
        {"inside", element("Latitude", "-33.8568") + element("Longitude", "151.2153"), true},
        {"at the north pole, on the date line", element("Latitude", "90") + element("Longitude", "180"), true},
        {"at the south pole, on the date line", element("Latitude", "-90") + element("Longitude", "-180"), true},
        {"past the north pole", element("Latitude", "90.5") + element("Longitude", "116.4070"), false},
        {"past the date line", element("Latitude", "39.9374") + element("Longitude", "-180.01"), false},
        {"no number", element("Latitude", "north") + element("Longitude", "116.4070"), false},
        {"not all a number", element("Latitude", "39.9x") + element("Longitude", "116.4070"), false},
        {"empty", element("Latitude", "") + element("Longitude", ""), false},
        {"left out", element("Longitude", "116.4070"), false},
        {"not finite", element("Latitude", "nan") + element("Longitude", "inf"), false},
    };
    for (const auto& c : cases) {
        const std::string home = "<List>" + element("Longitude", "116.4070") + element("Latitude", "39.9374") +
                                 element("Address", "Home") + element("UpdateTime", "2026-12-10 08:00:00") + "</List>";
        const std::string other =
            "<List>" + c.position + element("Address", "Other") + element("UpdateTime", "2026-12-10 12:00:00") + "</List>";
        service.on("RQLocation", [=](const servicedouble::Exchange& e) {
            return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(e, home + other)};
        });
        chooseDay(map);
        settleMap();
        std::vector<std::string> places;
        for (const auto& pin : pins(map))
            if (pin->tag() > MapController::kPlacePinTag) places.push_back(pin->subtitle().str());
        std::sort(places.begin(), places.end());
        const std::vector<std::string> placed = {"Home", "Other"}, homeAlone = {"Home"};
        EXPECT_EQ(places, c.placed ? placed : homeAlone) << c.what;
        for (const auto& pin : pins(map)) {
            EXPECT_LE(std::abs(pin->coordinate().latitude), 90) << c.what;
            EXPECT_LE(std::abs(pin->coordinate().longitude), 180) << c.what;
            EXPECT_FALSE(pin->coordinate().latitude == 0 && pin->coordinate().longitude == 0) << c.what;
        }
        EXPECT_EQ(timeButtons(map), c.placed ? 2u : 1u) << c.what;
        driver.advanceClock(3);
    }
}

// Today's places asked first and answered last do not replace the day the
// picker chose last.
TEST_F(MapScreenTest, ADayAnsweredLateDoesNotReplaceTheDayChosenLast)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    answered();
    service.hold("RQLocation");
    MapDatePickerView* picker = openPicker(map);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
    ASSERT_TRUE(service.waitForHeld("RQLocation"));
    picker = openPicker(map);
    ASSERT_NE(picker, nullptr);
    datePicker(picker)->pick(kEvening - 86400);
    ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
    ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("mapctrl_nohis") != nullptr; }, 10)) << "the day before, which has no places";
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2026-12-09</DataDate>"), std::string::npos);

    service.release("RQLocation");
    answered();
    answered();
    EXPECT_TRUE(pins(map).empty()) << "today's late places are not shown";
    EXPECT_EQ(timeButtons(map), 0u);
}

// The day's places never come: once the service's time-out has passed
// nothing is left over the map, and the day chosen again with the service
// healthy shows each place and time once.
TEST_F(MapScreenTest, ADayThatNeverComesLeavesTheMapFreeAndTheDayChosenAgainShowsEachPlaceOnce)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    answered();
    const size_t asked = service.exchangeCount("RQLocation");
    service.failNext("RQLocation", servicedouble::Fault::Stall, 1);
    MapDatePickerView* picker = openPicker(map);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver.tap(pickerButton(picker, L("mapdatepickerview_ok"))));
    ASSERT_TRUE(driver.pumpUntil([&] { return service.exchangeCount("RQLocation") > asked; }, 10));
    // The service's time-out (30 s, 45 s for a body not known to have all
    // gone out) passes a second at a time.
    for (int second = 0; second < 50; ++second) {
        driver.advanceClock(1);
        driver.pumpUntil([] { return false; }, 0.02);
    }
    answered();
    EXPECT_TRUE(pins(map).empty());
    EXPECT_EQ(timeButtons(map), 0u);
    EXPECT_EQ(map->pickerView(), nullptr);
    EXPECT_EQ(map->disableViewOverlay()->superview(), nullptr) << "nothing is left covering the map";
    EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);

    chooseDay(map);
    settleMap();
    EXPECT_EQ(pins(map).size(), 6u);
    EXPECT_EQ(timeButtons(map), 10u);
    EXPECT_EQ(service.exchangeCount("RQLocation"), asked + 2);
}

// The service down while the parent chooses the day again and again: each
// OK is one request and its failure is told, no place is made up, nothing is
// left over the map and nothing is asked unbidden; the day chosen once the
// service is back shows each place and time once.
TEST_F(MapScreenTest, DaysChosenWhileTheServiceFailsAreToldAndTheFirstAfterShowsEachPlaceOnce)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    answered();
    const size_t failures = 3;
    const size_t asked = service.exchangeCount("RQLocation");
    service.failNext("RQLocation", servicedouble::Fault::Http500, failures);
    for (size_t i = 0; i < failures; ++i) {
        SCOPED_TRACE(i);
        chooseDay(map);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(driver.pumpUntil([&] { return hudSaying("serviceBackMessage_failed") != nullptr; }, 10)) << "the failure is told";
        EXPECT_FALSE(hudSaying("mapctrl_nohis")) << "a day that did not come is no empty day";
        EXPECT_EQ(service.exchangeCount("RQLocation"), asked + i + 1) << "one request per day chosen";
        EXPECT_TRUE(pins(map).empty());
        EXPECT_EQ(timeButtons(map), 0u);
        driver.advanceClock(3);
        EXPECT_EQ(map->pickerView(), nullptr);
        EXPECT_EQ(map->disableViewOverlay()->superview(), nullptr) << "nothing is left covering the map";
        EXPECT_EQ(driver.find<ProgressHUD>([](ProgressHUD& h) { return h.alpha() > 0.05; }), nullptr);
    }
    driver.advanceClock(60);
    answered();
    EXPECT_EQ(service.exchangeCount("RQLocation"), asked + failures) << "nothing is asked unbidden";

    chooseDay(map);
    settleMap();
    EXPECT_EQ(pins(map).size(), 6u);
    EXPECT_EQ(timeButtons(map), 10u);
    EXPECT_EQ(service.exchangeCount("RQLocation"), asked + failures + 1);
}

// Two phones switched in turn through the device chooser: each map shows
// only its own phone's positioning mode, latest position and day of places,
// asked with that phone's IDs; the mode switched off on Amy's phone leaves
// Tom's on.
TEST_F(MapScreenTest, EachPhonesMapShowsItsOwnDayAndModeWhenPhonesAreSwitched)
{
    listTwoPhones();
    records.setPositions(kPhoneB, {{"116.300000", "39.990000", "Summer Palace, Haidian District, Beijing", "2026-12-10 18:00:00"},
                                   {"116.310000", "39.960000", "Haidian Park, Haidian District, Beijing", "2026-12-10 09:15:00"}});
    records.setLocationMode(kPhoneB, false);
    auto back = [&](MapController* map) {
        ASSERT_TRUE(driver.tap(map->navigationItem()->leftBarButtonItem->customView.get()));
        settle();
    };
    // Today's places on the map: their count, and all of them north of the
    // latitude or all south of it (Amy's lie north of every one of Tom's).
    auto dayShows = [&](MapController* map, size_t places, bool north) {
        driver.advanceClock(2);
        chooseDay(map);
        settleMap();
        EXPECT_EQ(pins(map).size(), places);
        EXPECT_EQ(timeButtons(map), places == 6 ? 10u : places);
        for (const auto& pin : pins(map)) EXPECT_EQ(pin->coordinate().latitude > 39.95, north) << pin->title();
    };
    auto showsTom = [&](MapController* map) {
        EXPECT_TRUE(map->isOpening());
        const auto shown = pins(map);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->title(), NSString("Dongsi, Dongcheng District, Beijing"));
        dayShows(map, 6, false);
    };

    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    showsTom(map);
    EXPECT_TRUE(sentFor(0, "RQLocation", "BID", kPhone, kPhoneUser));
    back(map);

    ASSERT_NE(choosePhone(kPhoneB), nullptr);
    size_t mark = service.exchanges().size();
    ASSERT_TRUE(driver.tap(screen<PhoneHomeViewCtrl>()->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)));
    settleMap();
    map = screen<MapController>();
    ASSERT_NE(map, nullptr);
    // Amy's mode was off: the map switched it on and showed her latest position.
    EXPECT_TRUE(records.locationMode(kPhoneB));
    EXPECT_TRUE(map->isOpening());
    settle();
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDesLoc.get()));
    answered();
    settleMap();
    {
        const auto shown = pins(map);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->title(), NSString("Summer Palace, Haidian District, Beijing"));
    }
    dayShows(map, 2, true);
    // Switched off by its button: Amy's alone.
    settle();
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDeviceMode.get()));
    answered();
    settle();
    EXPECT_FALSE(records.locationMode(kPhoneB));
    EXPECT_TRUE(records.locationMode(kPhone));
    EXPECT_TRUE(sentFor(mark, "RQCmdLocation", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "ADCmd", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(sentFor(mark, "RQLocation", "BID", kPhoneB, kPhoneBUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhone, kPhoneUser));
    back(map);

    ASSERT_NE(choosePhone(kPhone), nullptr);
    mark = service.exchanges().size();
    ASSERT_TRUE(driver.tap(screen<PhoneHomeViewCtrl>()->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)));
    settleMap();
    map = screen<MapController>();
    ASSERT_NE(map, nullptr);
    showsTom(map);
    EXPECT_EQ(exchangesOf("ADCmd"), 2u) << "Tom's mode was on: nothing to switch";
    EXPECT_TRUE(sentFor(mark, "RQCmdLocation", "BID", kPhone, kPhoneUser));
    EXPECT_TRUE(sentFor(mark, "RQLocation", "BID", kPhone, kPhoneUser));
    EXPECT_TRUE(nothingSentFor(mark, kPhoneB, kPhoneBUser));
}

TEST_F(MapScreenTest, APoppedScreenGoesAwayWithItsMapAndSearch)
{
    PhoneHomeViewCtrl* home = openPhone();
    ASSERT_NE(home, nullptr);
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(driver.tap(home->scrollView()->viewWithTag(PhoneHomeViewCtrl::kLocationButtonTag)));
        settleMap();
        MapController* map = screen<MapController>();
        ASSERT_NE(map, nullptr);
        std::weak_ptr<NSObject> screenLeft = map->shared_from_this();
        std::weak_ptr<UIView> mapLeft = map->_mapView;
        ASSERT_NE(map->search(), nullptr);
        std::weak_ptr<NSObject> searchLeft = map->search()->shared_from_this();
        ASSERT_TRUE(driver.tapBarButtonItem(map->navigationItem()->leftBarButtonItem.get()));
        settle();
        EXPECT_TRUE(screenLeft.expired()) << "visit " << visit;
        EXPECT_TRUE(mapLeft.expired()) << "visit " << visit;
        EXPECT_TRUE(searchLeft.expired()) << "visit " << visit;
    }
}

}  // namespace

// With the shipped resources: the pins have their pictures, so a finger
// finds them.
class MapScreenPictures : public MapScreenTest {
protected:
    MapScreenPictures() : MapScreenTest(true) {}
};

// A place's address in every script is the callout's second line and
// names it in the list of places; an address left out or sent empty leaves
// both without a name, never "(null)".
TEST_F(MapScreenPictures, APlacesAddressInEveryScriptIsItsCalloutAndItsRow)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    const NamedRow place{
        "the day's place",
        [&](const Sent& v) {
            records.refuse("RQLocation", false);
            service.on("RQLocation", [v](const servicedouble::Exchange& e) {
                return servicedouble::Reply{servicedouble::ServiceDouble::innerReply(
                    e, "<List>" + fields({"Address"}, v, element("Longitude", "116.4070") + element("Latitude", "39.9374") +
                                                             element("UpdateTime", "2026-12-10 12:00:00")) +
                           "</List>")};
            });
        },
        [&] {
            std::vector<NSString> texts;
            chooseDay(map);
            settleMap();
            auto pin = pinTagged(map, MapController::kPlacePinTag + 1);
            VIZPinAnnotationView* view = pinView(map, pin);
            if (!view || !driver.tap(view)) return texts;
            driver.advanceClock(1);
            auto bubble = std::dynamic_pointer_cast<ActionPaopaoView>(view->paopaoView());
            texts.push_back(bubble ? bubble->paopaoButton()->detailLabel()->text() : NSString("no callout"));
            if (!tapOption(map, map->btnLocSearch.get())) return texts;
            settle();
            auto* list = dynamic_cast<PosSelectViewController*>(map->navigationController()->modalViewController().get());
            if (!list) return texts;
            auto* row = driver.find<UILabel>([](UILabel& l) { return l.tag() == PosSelectViewController::kRowLabelTag; });
            texts.push_back(row ? row->text() : NSString("no row"));
            driver.tapRow(list->_table.get(), NSIndexPath::indexPathForRow(0, 0));
            settle();
            return texts;
        },
        [](const std::string& v) { return std::vector<NSString>{v, v + "(39.9374,116.4070)"}; }};
    for (const auto& [what, value] : sentValues()) {
        place.serve(value);
        EXPECT_EQ(bytes(place.open()), bytes(place.shows(value.value_or("")))) << what;
        EXPECT_EQ(nullTexts(), std::vector<std::string>{}) << what;
    }
}

TEST_F(MapScreenPictures, EveryStepAsTheParentSeesIt)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(snap("map-latest"));
    auto latest = pinTagged(map, MapController::kLatestPinTag);
    ASSERT_TRUE(driver.tap(pinView(map, latest)));
    driver.advanceClock(1);
    EXPECT_NE(pinView(map, latest)->paopaoView(), nullptr);
    EXPECT_TRUE(snap("map-latest-callout"));

    driver.advanceClock(2);
    ASSERT_NE(openPicker(map), nullptr);
    EXPECT_TRUE(snap("map-day-picker"));
    ASSERT_TRUE(driver.tap(pickerButton(map->pickerView(), L("mapdatepickerview_ok"))));
    settleMap();
    // The time list from the option bar, which is shut again for the picture.
    ASSERT_TRUE(tapOption(map, map->btnTimeSearch.get()));
    shutOptions(map);
    EXPECT_TRUE(snap("map-day-places"));
    ASSERT_TRUE(driver.tap(timeButton(map, "12:00")));
    settleMap();
    EXPECT_TRUE(snap("map-time-selected"));

    ASSERT_TRUE(tapOption(map, map->btnLocSearch.get()));
    settle();
    EXPECT_TRUE(snap("map-places-list"));
    auto* list = dynamic_cast<PosSelectViewController*>(map->navigationController()->modalViewController().get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(driver.tapRow(list->_table.get(), NSIndexPath::indexPathForRow(0, 0)));
    settle();
    shutOptions(map);

    auto own = ownPosition(map);
    ASSERT_NE(own, nullptr);
    settleMap();
    EXPECT_TRUE(snap("map-own-position", kOwnFixJitter));

    ASSERT_TRUE(driver.tap(map->btnOptions.get()));
    driver.advanceClock(0.5);
    const std::vector<uint32_t> standard = shownMap(map->_mapView.get());
    ASSERT_TRUE(driver.tap(map->btnMapMode.get()));
    settleMapChangedFrom(standard, map->_mapView.get());
    EXPECT_EQ(map->_mapView->mapType(), 4u);
    EXPECT_TRUE(snap("map-satellite", kOwnFixJitter));
}

// Both panels open and shut read well (the positioning mode's green title
// among them) and leave nothing half outside the window: the shut option bar
// lies wholly below it.
TEST_F(MapScreenPictures, ThePanelsReadWellOpenAndShut)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isOpening());
    auto findings = [&] {
        std::string out;
        for (const auto& f : NXLintViewTree(driver.window())) out += NXLintDescription(f) + "\n";
        return out;
    };
    EXPECT_EQ(findings(), "");
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnOptions.get()));
    driver.advanceClock(0.5);
    ASSERT_TRUE(map->_verPanelOpt->isPopup());
    EXPECT_EQ(findings(), "");
    ASSERT_TRUE(driver.tap(map->btnOptions.get()));
    driver.advanceClock(0.5);
    EXPECT_EQ(findings(), "");
}

TEST_F(MapScreenPictures, TheMessagesOfAnEmptyDayAndAnOfflinePhone)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    chooseDay(map, kEvening - 86400);
    driver.letTransitionsEnd();  // the message has faded in
    EXPECT_TRUE(snap("map-empty-day"));
    settle();
    records.setStatus(kPhone, {"0"});
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDesLoc.get()));
    answered();
    driver.letTransitionsEnd();
    EXPECT_TRUE(snap("map-offline"));
}

class PCMapTest : public MapScreenTest {
protected:
    // Logs in, chooses the PC and opens its map tab.
    PCMapController* openPCMap()
    {
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);
        EquipSelectController* chooser = logIn();
        if (!chooser) return nullptr;
        EquipListViewController* list = chooser->gameView();
        for (size_t row = 0; row < list->list().size(); ++row)
            if (list->list()[row]->typeName() == NSString("PC-HOME-01")) {
                // The tap replaces the chooser and its list with the PC's tab set.
                EXPECT_TRUE(driver.tapRow(list->tableView(), NSIndexPath::indexPathForRow(static_cast<NSInteger>(row), 0)));
                break;
            }
        driver.advanceClock(1);
        settle();
        auto* map = openTab<PCMapController>();
        settleMap();
        return map;
    }
};

// The tab bar keeps the bottom of the window: the option button and the bar
// it opens lie above it, within the parent's reach.
TEST_F(PCMapTest, TheOptionBarOpensAboveTheTabBar)
{
    PCMapController* map = openPCMap();
    ASSERT_NE(map, nullptr);
    UIButton* options = nullptr;
    for (const auto& v : map->view()->subviews())
        if (auto* b = dynamic_cast<UIButton*>(v.get())) options = b;
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(driver.tap(options));
    driver.advanceClock(0.5);
    ASSERT_TRUE(map->_verPanelOpt->isPopup());
    ASSERT_TRUE(driver.tap(map->btnMapMode.get()));
    EXPECT_EQ(map->_mapView->mapType(), 4u);
}

TEST_F(PCMapTest, TheMapTabLocatesTheParentAndHasNoPositionForAPC)
{
    PCMapController* map = openPCMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->navigationItem()->title, NSString("mapctrl_relativeloc"));
    EXPECT_EQ(map->navigationItem()->leftBarButtonItem, nullptr);
    EXPECT_EQ(exchangesOf("RQCmdLocation"), 1u);
    EXPECT_EQ(exchangesOf("RQLocation"), 0u) << "the mode query asks for nothing more";

    // The own position is located at once.
    EXPECT_TRUE(map->_mapView->showsUserLocation());
    locating();
    fixes->deliver(CLLocationCoordinate2DMake(39.9087, 116.3975), 65);
    ASSERT_TRUE(driver.pumpUntil([&] { return pinTagged(map, 0) != nullptr; }, 10));
    EXPECT_EQ(pinTagged(map, 0)->subtitle(), NSString("mapctrl_myloc"));

    settle();
    const size_t statusReads = exchangesOf("RQHomePage");
    openPanel(map);
    ASSERT_TRUE(driver.tap(map->btnDesLoc.get()));
    EXPECT_TRUE(hudSaying("mapctrl_pccannotgetpos"));
    settle();
    EXPECT_EQ(exchangesOf("RQHomePage"), statusReads) << "no online check for a PC";
}

// A memory warning while another screen is pushed over the map releases its
// view; back on the map it shows what it showed: the callout left open, and
// the chosen day with its coloured pins, time list and map type, without
// asking for the latest position again (which would clear the day).
TEST_F(MapScreenPictures, AMemoryWarningLeavesTheMapAsItWas)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    UINavigationController* nav = map->navigationController();
    auto picture = [&] {
        settleMap();
        restBeforePicture();
        driver.layout();
        return snapshot::renderView(app()->tabBarController->view().get());
    };
    auto leftAndShownAgain = [&] {
        nav->pushViewController(UIViewController::init<UIViewController>(), false);
        settleMap();
        UIApplication::sharedApplication().receiveMemoryWarning();
        EXPECT_FALSE(map->isViewLoaded());
        nav->popViewControllerAnimated(false);
        return picture();
    };

    picture();
    auto latest = pinTagged(map, MapController::kLatestPinTag);
    ASSERT_NE(latest, nullptr);
    ASSERT_NE(pinView(map, latest), nullptr);
    ASSERT_TRUE(driver.tap(pinView(map, latest)));
    driver.advanceClock(1);
    const snapshot::Image callout = picture();
    EXPECT_TRUE(snapshot::matches(callout, leftAndShownAgain()));
    ASSERT_NE(pinView(map, latest), nullptr);
    EXPECT_NE(pinView(map, latest)->paopaoView(), nullptr);

    driver.advanceClock(2);
    chooseDay(map);
    settleMap();
    ASSERT_TRUE(tapOption(map, map->btnTimeSearch.get()));
    driver.advanceClock(0.5);
    ASSERT_TRUE(driver.tap(timeButton(map, "12:00")));
    settleMap();
    ASSERT_TRUE(map->_verPanelOpt->isPopup()) << "the option bar stays open for the map type";
    const std::vector<uint32_t> plane = shownMap(map->_mapView.get());
    ASSERT_TRUE(driver.tap(map->btnMapMode.get()));
    settleMapChangedFrom(plane, map->_mapView.get());
    const snapshot::Image day = picture();
    const auto colours = placeColours(map);
    const size_t times = timeButtons(map), dayReads = exchangesOf("RQLocation");

    EXPECT_TRUE(snapshot::matches(day, leftAndShownAgain()));
    EXPECT_EQ(placeColours(map), colours);
    EXPECT_EQ(timeButtons(map), times);
    EXPECT_EQ(map->_mapView->mapType(), 4u);
    EXPECT_EQ(exchangesOf("RQLocation"), dayReads);

    // The time list shut with its own button stays shut when the map is made again.
    ASSERT_TRUE(map->_verPanelList->isPopup());
    ASSERT_TRUE(driver.tap(map->btnCloseScroll.get()));
    settleMap();
    ASSERT_FALSE(map->_verPanelList->isPopup());
    leftAndShownAgain();
    EXPECT_FALSE(map->_verPanelList->isPopup());
}

// The parent in New York on the day its clocks spring forward: positions the
// service stamped in the hour those clocks skip keep the times the service
// wrote, on the time list and on the pins.
TEST_F(MapScreenTest, TimesInTheHourTheParentsClocksSkipShowAsTheServiceWroteThem)
{
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    NSClock::useVirtualClock(1805061600);  // 2027-03-14 18:00 in New York
    records.setPositions(kPhone, {{"116.416812", "39.928934", "Dongsi, Dongcheng District, Beijing", "2027-03-14 02:30:00"},
                                  {"116.410201", "39.936112", "Ditan Park, Dongcheng District, Beijing", "2027-03-14 02:05:00"},
                                  {"116.416812", "39.928934", "Dongsi, Dongcheng District, Beijing", "2027-03-14 01:40:00"}});
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    driver.advanceClock(2);
    chooseDay(map);
    settleMap();
    EXPECT_NE(lastMessage("RQLocation").find("<DataDate>2027-03-14</DataDate>"), std::string::npos);
    EXPECT_NE(timeButton(map, "02:30"), nullptr);
    EXPECT_NE(timeButton(map, "02:05"), nullptr);
    EXPECT_NE(timeButton(map, "01:40"), nullptr);
    ASSERT_NE(pinTagged(map, MapController::kPlacePinTag + 1), nullptr);
    EXPECT_EQ(pinTagged(map, MapController::kPlacePinTag + 1)->title(), NSString(" 02:30 01:40"));
    ASSERT_NE(pinTagged(map, MapController::kPlacePinTag + 2), nullptr);
    EXPECT_EQ(pinTagged(map, MapController::kPlacePinTag + 2)->title(), NSString(" 02:05"));
}
