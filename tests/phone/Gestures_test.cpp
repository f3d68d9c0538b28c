// The gestures a parent makes with time in them, each performed with a finger
// over the clock as the parent makes it, and where each ends.

#include "app/EquipListViewController.h"
#include "app/EquipSelectController.h"
#include "app/TimeLimitViewController.h"
#include "app/CustomButton.h"
#include "phone/FamilyViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "tests/phone/MapFixture.h"

using namespace phonetest;

namespace {

class Gestures;

struct Hold {
    const char* name;
    UIView* (Gestures::*row)();
    NSTimeInterval held;
    CGFloat moved;
    const char* opens;  // nullptr: nothing
};

void PrintTo(const Hold& hold, std::ostream* out) { *out << hold.name; }

class Gestures : public PhoneTest, public ::testing::WithParamInterface<Hold> {
public:
    // The chooser's row for the first device.
    UIView* deviceRow()
    {
        launchToLogin();
        if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help now
        EquipSelectController* chooser = logIn();
        if (!chooser) return nullptr;
        driver.layout();
        return chooser->gameView()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).get();
    }
    // The row of Mum's number among the family numbers.
    UIView* familyRow()
    {
        if (!openPhone()) return nullptr;
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu || !tapRow(menu->lblRelatives.get())) return nullptr;
        settle();
        return driver.find<UITableViewCell>([](UITableViewCell& c) {
            auto* label = dynamic_cast<UILabel*>(c.viewWithTag(FamilyViewController::kNumberTag));
            return label && label->text() == NSString("13800138001");
        });
    }
    // An hour of the home side's hour grid, ten o'clock.
    UIView* hourCell()
    {
        if (!openPhone()) return nullptr;
        auto* tab = openTab<SwTimeHighSettingController>();
        UIView* grid = tab ? tab->setHomeView->viewWithTag(SwTimeHighSettingController::kTimeLimitTag) : nullptr;
        auto* hour = grid ? dynamic_cast<CustomButton*>(grid->viewWithTag(TimeLimitViewController::kFirstHourTag + 10)) : nullptr;
        return hour ? hour->btn() : nullptr;
    }
    // A finger down in the middle of the view, held, moved sideways by
    // `moved` points after a fifth of a second, held on and lifted.
    bool hold(UIView* view, NSTimeInterval seconds, CGFloat moved = 0)
    {
        if (!view) return false;
        const CGPoint p = view->convertPoint(CGPointMake(CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds())), nullptr);
        if (!driver.touchDown(p)) return false;
        driver.advanceClock(0.2);
        driver.touchMove(CGPointMake(p.x + moved, p.y));
        driver.advanceClock(seconds - 0.2);
        const bool showsWhileDown = driver.visibleAlert() != nullptr;
        driver.touchUp();
        return showsWhileDown;
    }
    // The message of the alert or sheet on top ("" for a sheet, nil for none).
    NSString shown() const
    {
        auto* panel = driver.visibleAlert();
        if (!panel) return NSString();
        auto* alert = dynamic_cast<UIAlertView*>(panel);
        return alert ? alert->message : NSString("");
    }
};

}  // namespace

// Held long enough, a row opens what it keeps for a hold while the finger is
// still down; held too briefly or moved past the allowance, nothing opens
// and the row is not chosen either.
TEST_P(Gestures, AHoldOpensItsDialogWhileTheFingerIsDown)
{
    const Hold& c = GetParam();
    UIView* row = (this->*c.row)();
    ASSERT_NE(row, nullptr);
    auto* before = topScreen();
    EXPECT_EQ(hold(row, c.held, c.moved), c.opens != nullptr);
    EXPECT_EQ(shown(), c.opens ? NSString(c.opens) : NSString());
    EXPECT_EQ(topScreen(), before) << "the held row was chosen";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Gestures,
    ::testing::Values(Hold{"DeviceHeld", &Gestures::deviceRow, 1, 0, ""},
                      Hold{"HourHeld", &Gestures::hourCell, 1, 0, "\n\n\n\n"},
                      Hold{"FamilyNumberHeld", &Gestures::familyRow, 1, 0, "familyviewctrl_suretodelete13800138001 ?"},
                      Hold{"FamilyNumberHeldWithinTheAllowance", &Gestures::familyRow, 1, 6, "familyviewctrl_suretodelete13800138001 ?"},
                      Hold{"FamilyNumberHeldAndMovedAway", &Gestures::familyRow, 1, 20, nullptr},
                      Hold{"FamilyNumberPressedBriefly", &Gestures::familyRow, 0.4, 0, nullptr}),
    [](const ::testing::TestParamInfo<Hold>& info) { return std::string(info.param.name); });

namespace {

// A gesture on the phone's map, made with fingers at a window point, and the
// levels it zooms by once the map has settled.
struct MapGesture {
    const char* name;
    void (*make)(NXUITestDriver&, CGPoint);
    int levels;
};

void PrintTo(const MapGesture& gesture, std::ostream* out) { *out << gesture.name; }

class MapGestures : public MapTest, public ::testing::WithParamInterface<MapGesture> {};

}  // namespace

// Each ends where the map's own handling says: a double tap one level in, a
// two-finger tap one level out, a pinch by its spread, and a hold leaves the
// map where it was.
TEST_P(MapGestures, AGestureOnTheMapEndsAtItsZoom)
{
    MapController* map = openMap();
    ASSERT_NE(map, nullptr);
    VIZMapView* view = map->_mapView.get();
    // Away from the pin in the middle, on the map itself.
    const CGRect b = view->bounds();
    const CGPoint at = view->convertPoint(CGPointMake(CGRectGetMidX(b) - 60, CGRectGetMidY(b) - 60), nullptr);
    UIView* hit = driver.window()->hitTest(at, nullptr);
    ASSERT_TRUE(hit && hit->isDescendantOfView(view->internal()->m_mapWrapperView.get()));
    const int before = view->zoomLevel();
    const CLLocationCoordinate2D centre = view->centerCoordinate();
    const std::vector<uint32_t> shown = shownMap(view);

    GetParam().make(driver, at);
    driver.advanceClock(1);
    if (GetParam().levels != 0) {
        settleMapChangedFrom(shown, view);
    } else {
        settleMap();
        EXPECT_EQ(view->centerCoordinate().latitude, centre.latitude);
        EXPECT_EQ(view->centerCoordinate().longitude, centre.longitude);
    }
    EXPECT_EQ(view->zoomLevel(), before + GetParam().levels);
}

INSTANTIATE_TEST_SUITE_P(
    Map, MapGestures,
    ::testing::Values(MapGesture{"DoubleTap", [](NXUITestDriver& d, CGPoint p) {
                                     d.tapAt(p);
                                     d.tapAt(p);
                                 }, 1},
                      MapGesture{"TwoFingerTap",
                                 [](NXUITestDriver& d, CGPoint p) {
                                     d.touchDown({CGPointMake(p.x - 20, p.y), CGPointMake(p.x + 20, p.y)});
                                     d.touchUp();
                                 },
                                 -1},
                      MapGesture{"PinchOpened", [](NXUITestDriver& d, CGPoint p) { d.pinchWithFingers(p, 1.6); }, 1},
                      MapGesture{"PinchClosed", [](NXUITestDriver& d, CGPoint p) { d.pinchWithFingers(p, 0.6); }, -1},
                      MapGesture{"Held",
                                 [](NXUITestDriver& d, CGPoint p) {
                                     d.touchDown(p);
                                     d.advanceClock(1.5);
                                     d.touchUp();
                                 },
                                 0}),
    [](const ::testing::TestParamInfo<MapGesture>& info) { return std::string(info.param.name); });

// A touch on the chooser's list while it glides stops it where it is and
// chooses no device; the next tap on the list at rest chooses one.
TEST_F(PhoneTest, ATouchOnAGlidingListStopsItAndChoosesNothing)
{
    listManyPhones(40);
    launchToLogin();
    if (driver.visibleAlert()) driver.pressAlertButton(1);  // no help now
    EquipSelectController* chooser = logIn();
    ASSERT_NE(chooser, nullptr);
    driver.layout();
    UITableView* list = chooser->gameView()->tableView();
    ASSERT_GT(list->contentSize().height, 3 * list->bounds().size.height);
    const CGRect b = list->bounds();
    const CGPoint middle = list->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    ASSERT_TRUE(driver.flick(CGPointMake(middle.x, middle.y + 80), CGPointMake(middle.x, middle.y - 80), 0.1));
    driver.advanceClock(0.1);
    ASSERT_TRUE(list->decelerating());
    const size_t asked = exchangesOf("RQHomePage");

    ASSERT_TRUE(driver.tapAt(middle));
    ASSERT_EQ(screen<EquipSelectController>(), chooser) << "the touch that stopped the glide chose a device";
    const CGPoint stopped = list->contentOffset();
    EXPECT_FALSE(list->decelerating());
    driver.advanceClock(1);
    EXPECT_EQ(list->contentOffset().y, stopped.y);
    EXPECT_EQ(exchangesOf("RQHomePage"), asked);

    ASSERT_TRUE(driver.tapAt(middle));
    EXPECT_TRUE(driver.pumpUntil([&] { return exchangesOf("RQHomePage") > asked; }));
}
