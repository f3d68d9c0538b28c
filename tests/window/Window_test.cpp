// The client as a person uses it: in its window on a real X server, clicked
// and typed into with real X input, its pixels read back from the server.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "app/EquipSelectController.h"
#include "app/HelpViewController.h"
#include "app/MoreViewVESKController.h"
#include "app/ScreenFacts.h"
#include "appshell/SplashViewController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ListViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "phone/FamilyViewController.h"
#include "phone/SwTimeHighSettingController.h"
#include "platform/foundation/NSPropertyList.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/NXSnapshot.h"
#include "tests/window/WindowTest.h"
#include "tests/window/XSession.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/DeviceList.h"
#include "tools/service-double/PCModel.h"
#include "tools/service-double/ServiceDouble.h"

namespace windowtest {
namespace {

TEST_F(WindowTest, ADragTurnsTheHelpPagesAndABackDragTurnsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(client->clickAt(kShowMe.x, kShowMe.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWith(traced<HelpViewController>(), kBound)) << client->lastFrame();
    int width = 0;
    const auto first = restingScreen(width);

    // The pages follow the finger and rest on the next page, which is not the first.
    ASSERT_TRUE(client->drag(280, 240, 60, 240));
    ASSERT_TRUE(waitUntil([&] {
        int w = 0, h = 0;
        return differingBelowStatusBar(client->screenPixels(w, h), first, width) > 10000;
    }, kBound));
    const auto second = restingScreen(width);
    EXPECT_GT(differingBelowStatusBar(second, first, width), 10000);
    EXPECT_NE(client->lastFrame().find(traced<HelpViewController>()), std::string::npos) << client->lastFrame();

    // Dragged back, the first page rests where it was, to the pixel.
    ASSERT_TRUE(client->drag(60, 240, 280, 240));
    EXPECT_TRUE(waitUntil([&] {
        int w = 0, h = 0;
        return differingBelowStatusBar(client->screenPixels(w, h), first, width) == 0;
    }, kBound)) << "the first page does not come back";
}

TEST_F(WindowTest, AnAltDragPinchesTheMapAnAltClickZoomsItOutAndADoubleClickIn)
{
    ASSERT_NO_FATAL_FAILURE(openPCMap());
    ASSERT_TRUE(screenMatchesSnapshot());
    const int start = restingZoom();
    ASSERT_GE(start, 5);
    ASSERT_LE(start, 16);

    // The second finger mirrors the pointer about the screen's centre: the
    // fingers spread out from 57 to 141 points apart, and the map grows with
    // them while they are down (the window showing it so); as they lift, it
    // comes a level closer.
    ASSERT_TRUE(client->press(200, 280, true));
    ASSERT_TRUE(client->moveTo(200, 280, 260, 340));
    EXPECT_TRUE(waitUntil([&] { return mapScale() > 2; }, kBound)) << "the map does not follow the fingers: " << client->lastFrame();
    EXPECT_EQ(mapZoom(), start) << "the level changed before the fingers lifted";
    EXPECT_TRUE(screenMatchesSnapshot());
    ASSERT_TRUE(client->release(true));
    ASSERT_TRUE(waitUntil([&] { return restingZoom() > start; }, kBound)) << client->lastFrame();
    ASSERT_TRUE(screenMatchesSnapshot());
    const int closer = restingZoom();
    // Brought together again, it goes further away.
    ASSERT_TRUE(client->drag(260, 340, 180, 260, true));
    ASSERT_TRUE(waitUntil([&] { return restingZoom() > 0 && restingZoom() < closer; }, kBound)) << client->lastFrame();
    ASSERT_TRUE(screenMatchesSnapshot());
    // An Alt click is a two-finger tap: a level further away.
    const int further = restingZoom();
    ASSERT_TRUE(x.xdotool("keydown alt"));
    ASSERT_TRUE(client->clickAt(200, 280));
    ASSERT_TRUE(x.xdotool("keyup alt"));
    ASSERT_TRUE(waitUntil([&] { return restingZoom() == further - 1; }, kBound)) << client->lastFrame();
    // A double click is a double tap: a level closer again.
    ASSERT_TRUE(client->clickAt(200, 280, 2));
    ASSERT_TRUE(waitUntil([&] { return restingZoom() == further; }, kBound)) << client->lastFrame();
    // So it is when the client, busy, reads its second click long after the
    // first: the clicks are as far apart as the person made them.
    bool clicked = false;
    std::thread clicking([&] { clicked = client->clickAt(200, 280, 2, 200); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool stopped = client->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(client->resume());
    clicking.join();
    ASSERT_TRUE(stopped && clicked);
    EXPECT_TRUE(waitUntil([&] { return restingZoom() == further + 1; }, kBound)) << client->lastFrame();
}

// A button held on the map for a second and a half presses it long: the map
// takes no action on a long press, so it stays where it was, at its level.
TEST_F(WindowTest, AButtonHeldOnTheMapLeavesItWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(openPCMap());
    // Its tiles all come.
    ASSERT_TRUE(resting()) << client->lastFrame();
    int width = 0;
    const auto before = restingScreen(width);
    const int level = restingZoom();

    ASSERT_TRUE(client->press(200, 280));
    waitUntil([] { return false; }, 1.5);  // the button held down
    ASSERT_TRUE(client->release());
    ASSERT_TRUE(resting()) << client->lastFrame();
    EXPECT_EQ(restingZoom(), level) << client->lastFrame();
    EXPECT_EQ(differingBelowStatusBar(restingScreen(width), before, width), 0) << "the map moved";
    EXPECT_EQ(client->lastFrame().find("UIAlertView"), std::string::npos) << client->lastFrame();
}

// A drag on the map moves it by the pointer's way, and there it stays: the
// trace's centre of the map, two seconds after the button lifted and at
// rest. So it does when the system takes the finger mid-drag (another
// window takes the focus): the map stays where the pointer had moved it.
TEST_F(WindowTest, AMapDraggedStaysWhereThePointerLeftIt)
{
    constexpr int kWay = 60;  // points, up and to the left
    // How far (engine pixels) the map may lie past the pointer's way: a lift
    // while still moving glides on a few.
    constexpr long kGlide = 8;
    ASSERT_NO_FATAL_FAILURE(openPCMap());
    // The map's centre moved by the way from `from` (the map's y grows north,
    // the engine's pixels are two a point).
    const auto movedByTheWay = [&](std::pair<long, long> from) {
        const auto now = mapCentre();
        const long unit = 1L << (18 - mapZoom());
        const long wanted = 2 * kWay;
        return now && std::labs((now->first - from.first) / unit - wanted) <= kGlide &&
               std::labs((from.second - now->second) / unit - wanted) <= kGlide;
    };

    ASSERT_TRUE(resting()) << client->lastFrame();
    const auto start = *mapCentre();
    ASSERT_TRUE(client->drag(200, 300, 200 - kWay, 300 - kWay));
    waitUntil([] { return false; }, 2);
    ASSERT_TRUE(resting()) << client->lastFrame();
    EXPECT_TRUE(movedByTheWay(start)) << client->lastFrame();

    const auto dragged = *mapCentre();
    ASSERT_TRUE(client->press(200, 300));
    ASSERT_TRUE(client->moveTo(200, 300, 200 - kWay, 300 - kWay));
    {
        OtherWindow other(x, false);
        ASSERT_TRUE(other.shown());
        ASSERT_TRUE(resting()) << client->lastFrame();
        ASSERT_TRUE(client->release());
    }
    // The window taken back by a click on the status bar, which moves nothing.
    ASSERT_TRUE(client->clickAt(160, 10));
    ASSERT_TRUE(resting()) << client->lastFrame();
    EXPECT_TRUE(movedByTheWay(dragged)) << "the map went back: " << client->lastFrame();
}

// The location map's Options, which opens its panel, and the panel's "My
// position"; where the map's own pins stand, their points at its middle.
constexpr CGPoint kMapOptions{282, 42};
constexpr CGPoint kMyPosition{256, 83};
constexpr CGRect kPinsAtTheMiddle{{140, 225}, {40, 50}};

// The pixels of the pins' box that are the red of the own position's pin,
// as the server shows them now.
long ownPinRedPixels(const ClientProcess& client)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = client.screenPixels(width, height);
    if (width == 0) return 0;
    const double scale = width / 320.0;
    long red = 0;
    for (int y = static_cast<int>(CGRectGetMinY(kPinsAtTheMiddle) * scale); y < static_cast<int>(CGRectGetMaxY(kPinsAtTheMiddle) * scale); ++y)
        for (int x = static_cast<int>(CGRectGetMinX(kPinsAtTheMiddle) * scale); x < static_cast<int>(CGRectGetMaxX(kPinsAtTheMiddle) * scale); ++x) {
            const uint32_t p = shown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            red += r > 150 && g < 90 && b < 90;
        }
    return red;
}

// "My position" on the phone's location map in the window of the client
// scripts/client opens: the desktop has no position of its own, so the
// client walks the demo's walk, and the parent's red pin comes at the map's
// middle, where the server shows it within the bound.
TEST_F(WindowTest, MyPositionShowsTheParentsRedPin)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin(NX_DEMO_CLIENT_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow(kTomsPhoneStep));
    ASSERT_NO_FATAL_FAILURE(openLocationMap());
    ASSERT_TRUE(resting()) << client->lastFrame();
    // A pin of a red as large as the head of the own position's pin.
    constexpr long kPinHead = 300;
    ASSERT_LT(ownPinRedPixels(*client), kPinHead) << "a red pin shows before the parent asked";
    ASSERT_TRUE(client->clickAt(kMapOptions.x, kMapOptions.y));
    ASSERT_TRUE(resting()) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kMyPosition.x, kMyPosition.y));
    EXPECT_TRUE(waitUntil([&] { return ownPinRedPixels(*client) >= kPinHead; }, kBound))
        << ownPinRedPixels(*client) << " red pixels where the pin belongs: " << client->lastFrame();
}

// The day's web records of a busy PC are a list longer than the screen. The
// wheel moves the list under the pointer 40 points a notch (towards the
// person it shows what lies below), and nothing where no list is; a drag
// moves it too.
TEST_F(WindowTest, TheWheelAndADragScrollAListLongerThanTheScreen)
{
    busyPC.serve(service);
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kRecordsTab.x, kRecordsTab.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<SwRecordHomeViewController>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kSearchRecords.x, kSearchRecords.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<ListViewController>(), kBound)) << client->lastFrame();
    int width = 0;
    const auto top = restingScreen(width);

    // Three notches towards the person over the list: its rows move up by
    // 120 points (240 pixels), to the pixel.
    const auto rowsOutOfPlace = [&](const std::vector<uint32_t>& now) {
        // A band of rows (in pixels) that stays above the tab bar once shifted.
        constexpr int kShift = 240, kFirstRow = 200, kLastRow = 600;
        if (now.size() != top.size()) return -1L;
        long out = 0;
        for (int y = kFirstRow; y < kLastRow; ++y)
            for (int x = 0; x < width; ++x)
                out += now[static_cast<size_t>(y) * width + x] != top[static_cast<size_t>(y + kShift) * width + x];
        return out;
    };
    ASSERT_TRUE(client->wheel(160, 300, 3, true));
    EXPECT_TRUE(waitUntil([&] { return rowsOutOfPlace(screen()) == 0; }, kBound)) << "the rows did not move up by 120 points";
    ASSERT_TRUE(screenMatchesSnapshot());
    // Three notches over the navigation bar move nothing; three away from
    // the person over the list take it back to its top.
    ASSERT_TRUE(client->wheel(160, 40, 3, true));
    ASSERT_TRUE(client->wheel(160, 300, 3, false));
    EXPECT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), top, width) == 0; }, kBound));

    // A drag up the list moves it on, and it rests as the client drew it.
    ASSERT_TRUE(client->drag(160, 420, 160, 180));
    ASSERT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), top, width) > 10000; }, kBound));
    restingScreen(width);
    EXPECT_NE(client->lastFrame().find(traced<ListViewController>()), std::string::npos) << client->lastFrame();
}

// The records tab's date wheels: two notches of the wheel over the day's
// wheel, or a drag of it by two rows that rests before it lets go, turn it
// two days, and the search asks for that day. Away from the person (a drag
// down) the day goes back; in a month's first two days, where it cannot,
// it goes forward instead (a day the search refuses, so only the picture
// tells).
struct WheelTurn {
    const char* name;
    // Turns the day's wheel two rows back (earlier days) or on.
    bool (*turn)(const ClientProcess& client, bool back);
};

void PrintTo(const WheelTurn& turn, std::ostream* out) { *out << turn.name; }

class PickerTest : public WindowTest, public ::testing::WithParamInterface<WheelTurn> {};

TEST_P(PickerTest, TurnsTheWheelUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kRecordsTab.x, kRecordsTab.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<SwRecordHomeViewController>(), kBound)) << client->lastFrame();
    // The day each search asked for, the last one first.
    const auto daysAsked = [&] {
        std::vector<std::string> days;
        for (const auto& e : service.exchanges()) {
            const size_t at = e.message.find("<DataDate>");
            if (e.type == "RQUrlAccess" && at != std::string::npos) days.insert(days.begin(), e.message.substr(at + 10, 10));
        }
        return days;
    };
    // The day shown first: searched, and back to the tab.
    ASSERT_TRUE(client->clickAt(kSearchRecords.x, kSearchRecords.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<ListViewController>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(waitUntil([&] { return !daysAsked().empty(); }, kBound));
    const std::string today = daysAsked().front();
    ASSERT_TRUE(client->clickAt(kBack.x, kBack.y));
    ASSERT_TRUE(client->waitForFrameWithout(traced<ListViewController>(), kBound)) << client->lastFrame();
    int width = 0;
    const auto before = restingScreen(width);

    const int day = std::stoi(today.substr(8));
    const bool back = day > 2;
    ASSERT_TRUE(GetParam().turn(*client, back));
    EXPECT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), before, width) > 0; }, kBound)) << "the wheel did not turn";
    // The wheel comes to rest on its row before the search is asked.
    ASSERT_TRUE(resting()) << client->lastFrame();
    restingScreen(width);
    if (!back) return;
    ASSERT_TRUE(client->clickAt(kSearchRecords.x, kSearchRecords.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<ListViewController>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(waitUntil([&] { return daysAsked().size() >= 2; }, kBound));
    EXPECT_EQ(daysAsked().front(), today.substr(0, 8) + (day - 2 < 10 ? "0" : "") + std::to_string(day - 2));
}

// The wheel's rows are 44 points apart; a drag that rests before it lets go
// gives the wheel no speed to run on with.
constexpr double kWheelRow = 44;

INSTANTIATE_TEST_SUITE_P(
    Turns, PickerTest,
    ::testing::Values(WheelTurn{"Wheel", [](const ClientProcess& c, bool back) { return c.wheel(kDayWheel.x, kDayWheel.y, 2, !back); }},
                      WheelTurn{"Drag",
                                [](const ClientProcess& c, bool back) {
                                    const double way = back ? 1 : -1;
                                    const double from = kDayWheel.y - way * kWheelRow, to = kDayWheel.y + way * kWheelRow;
                                    const bool dragged = c.press(kDayWheel.x, from) && c.moveTo(kDayWheel.x, from, kDayWheel.x, to);
                                    waitUntil([] { return false; }, 0.5);  // the finger rests
                                    return c.release() && dragged;
                                }}),
    [](const ::testing::TestParamInfo<WheelTurn>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, APersonLogsInWithTheMouseAndTheKeyboardAndClosesTheWindow)
{
    reachLogin();
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
    // Chinese comes as text input, as from an input method; Backspace takes it back.
    ASSERT_TRUE(x.addKeysFor(U"家长"));
    type("家长");
    ASSERT_TRUE(client->waitForFrameWith("editing:家长", kBound)) << client->lastFrame();
    ASSERT_TRUE(x.xdotool("key --delay 30 BackSpace BackSpace"));
    ASSERT_TRUE(waitUntil([&] { return client->lastFrame().find("家") == std::string::npos; }, kBound)) << client->lastFrame();
    type("13800138000");
    ASSERT_TRUE(client->waitForFrameWith("editing:13800138000", kBound)) << client->lastFrame();
    ASSERT_NO_FATAL_FAILURE(typePasswordAndLogIn());
    EXPECT_TRUE(screenMatchesSnapshot()) << differingPixels(*client) << " pixels differ";

    ASSERT_TRUE(client->requestClose());
    EXPECT_EQ(client->waitForExit(kBound), std::optional<int>(0));
    const PlistValue settings =
        PlistValue::propertyListWithContentsOfFile(home / "Library/Preferences/ParentalControlClient.plist");
    ASSERT_NE(settings.dictionary(), nullptr) << "the settings file is not whole";
    EXPECT_FALSE(settings.dictionary()->empty());
}

// The network library (libcurl and the thirty libraries it brings), the
// public suffix list (libpsl) and libcrypto are loaded when the first
// request, cookie or cipher needs them, not with the program: the splash
// shows without them, and the login (its password enciphered, its request
// sent, its reply's cookies stored) still goes through them.
TEST_F(WindowTest, TheSplashShowsWithoutTheNetworkAndCryptoLibrariesAndTheLoginLoadsThem)
{
    const char* const libraries[] = {"libcurl", "libpsl", "libcrypto"};
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(client->waitForFrameWith(traced<SplashViewController>(), kStartBound)) << client->lastFrame();
    for (const char* library : libraries) EXPECT_FALSE(client->hasMapped(library)) << library;
    ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kStartBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const char* library : libraries) EXPECT_TRUE(client->hasMapped(library)) << library;
}

// The window hands its frames to the X server itself: no graphics driver is
// loaded, whichever SDL would choose for a renderer on this machine (Mesa's
// OpenGL on its software rasteriser where no GPU driver is installed).
TEST_F(WindowTest, TheWindowLoadsNoGraphicsDriver)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(client->waitForFrameWith(traced<SplashViewController>(), kStartBound)) << client->lastFrame();
    for (const char* library : {"libGL", "libEGL", "libLLVM", "_dri.so"}) EXPECT_FALSE(client->hasMapped(library)) << library;
}

// Where the desktop's session bus cannot be found (no address, nothing in the
// user's runtime folder, no dbus-launch to look further), the start forks no
// child to look for one: after a fork, every page the start writes would be
// copied.
TEST_F(WindowTest, AStartWithNoSessionBusToFindForksNothing)
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || std::system("command -v dbus-launch > /dev/null 2>&1") == 0 ||
        access("/usr/bin/dbus-launch", F_OK) == 0)
        GTEST_SKIP() << "a session bus can be found here";
    const TempFolder runtime;
    environment["XDG_RUNTIME_DIR"] = runtime.path().str();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(client->waitForFrameWith(traced<SplashViewController>(), kStartBound)) << client->lastFrame();
    EXPECT_EQ(client->endedChildrensFaults(), 0);
}

TEST_F(WindowTest, AClientAtRestDrawsNoFrame)
{
    reachLogin();
    ASSERT_TRUE(screenMatchesSnapshot());
    // Nothing is touched for three seconds of real time: no frame comes but
    // the one the status bar's clock draws when its minute turns, which
    // changes nothing below the status bar. The window's pixels are read
    // while no frame comes between, so each reading is of one frame.
    // First the client comes to rest: a second passes without a frame (what
    // the start left to do ends late on a loaded machine).
    bool resting = false;
    for (int second = 0; second < kBound && !resting; ++second) {
        const long seen = client->frames();
        waitUntil([] { return false; }, 1);
        resting = client->frames() == seen;
    }
    ASSERT_TRUE(resting) << "frames kept coming: " << client->lastFrame();
    int width = 0, height = 0;
    auto stillFrame = [&](long& frames, std::vector<uint32_t>& pixels) {
        frames = client->frames();
        if (!screenMatchesSnapshot()) return false;
        pixels = client->screenPixels(width, height);
        return client->frames() == frames;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        long before = 0, after = 0;
        std::vector<uint32_t> first, last;
        if (!stillFrame(before, first)) continue;
        waitUntil([] { return false; }, 3);
        if (!stillFrame(after, last)) continue;
        EXPECT_EQ(differingBelowStatusBar(last, first, width), 0) << client->lastFrame();
        EXPECT_EQ(after - before, first == last ? 0 : 1) << client->lastFrame();
        return;
    }
    FAIL() << "frames kept coming: " << client->lastFrame();
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// The chooser's log out button and the No of the question it asks (over the
// third device).
constexpr CGPoint kLogOut{36, 42};
constexpr CGPoint kLogOutNo{228, 285};

// The chooser lists forty phones more than the demo account's devices: a
// quick drag up its list lets it glide on. A click while it glides stops it
// and chooses no device; the next click on the list at rest chooses one.
TEST_F(WindowTest, AClickOnAGlidingListStopsItAndChoosesNothing)
{
    const std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser") +
                                servicedouble::DeviceList::morePhones(40);
    servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    ASSERT_TRUE(screenMatchesSnapshot());
    const auto homePagesAsked = [&] {
        size_t n = 0;
        for (const auto& e : service.exchanges()) n += e.type == "RQHomePage";
        return n;
    };

    const size_t asked = homePagesAsked();
    // Up from the list's foot past its head: it glides on for seconds. A
    // fling slowed before its release (xdotool held up on a busy machine)
    // lets go at rest and is made again, as a person would.
    bool gliding = false;
    for (int attempt = 0; attempt < 3 && !gliding; ++attempt) {
        ASSERT_TRUE(client->fling(160, 370, 160, 60));
        gliding = client->waitForFrameWith("(gliding)", 5);
    }
    ASSERT_TRUE(gliding) << "the list does not glide: " << client->lastFrame();
    ASSERT_TRUE(client->clickAt(160, 280));
    ASSERT_TRUE(client->waitForFrameWithout("(gliding)", kBound)) << client->lastFrame();
    ASSERT_TRUE(screenMatchesSnapshot());
    EXPECT_NE(client->lastFrame().find(traced<EquipSelectController>()), std::string::npos) << client->lastFrame();
    EXPECT_EQ(client->lastFrame().find(traced<HomeViewCtrl>()), std::string::npos) << "the click that stopped the glide chose a device";
    EXPECT_EQ(homePagesAsked(), asked);

    ASSERT_TRUE(client->clickAt(160, 280));
    EXPECT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
}

// The device sheet's Cancel (over the study PC).
constexpr CGPoint kSheetCancel{280, 218};

// A double click on a dialog's or sheet's button answers it, and it goes as
// the phone's do; the second click reaches nothing under it: no device of
// the chooser's list under the button is chosen, nor anything of a dialog
// the answer opens.
TEST_F(WindowTest, ADoubleClickOnADialogsButtonChoosesNothingUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    // The devices listed, the last under the dialogs' buttons.
    ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
    enum class Open { Click, Hold, AlreadyOpen };
    const struct {
        const char* name;
        Open how;
        CGPoint opener;
        const char* panel;  // what the opener opens
        CGPoint button;
        const char* then;  // what the answer opens, nullptr for nothing
    } rows[] = {
        {"device-limit alert, OK", Open::Click, kAddDevice, "UIAlertView", kLimitOK, nullptr},
        {"log out question, No", Open::Click, kLogOut, "UIAlertView", kLogOutNo, nullptr},
        {"device sheet, Cancel", Open::Hold, kStudyPC, "ZarpeActionSheet", kSheetCancel, nullptr},
        {"device sheet, Rename", Open::Hold, kStudyPC, "ZarpeActionSheet", kSheetRename, "UIAlertView"},
        {"rename dialog, OK", Open::AlreadyOpen, {}, "UIAlertView", kRenameOK, nullptr},
        {"device sheet, Remove", Open::Hold, kStudyPC, "ZarpeActionSheet", kSheetRemove, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
        if (row.how == Open::Click) {
            ASSERT_TRUE(client->clickAt(row.opener.x, row.opener.y));
        }
        if (row.how == Open::Hold) {
            ASSERT_TRUE(client->press(row.opener.x, row.opener.y));
        }
        ASSERT_TRUE(client->waitForFrameWith(row.panel, kBound)) << client->lastFrame();
        if (row.how == Open::Hold) {
            ASSERT_TRUE(client->release());
        }
        ASSERT_TRUE(client->clickAt(row.button.x, row.button.y, 2));
        ASSERT_TRUE(client->waitForFrameWithout(row.panel, kBound)) << client->lastFrame();
        if (row.then) {
            ASSERT_TRUE(client->waitForFrameWith(row.then, kBound)) << client->lastFrame();
        }
        EXPECT_TRUE(screenMatchesSnapshot());
        EXPECT_NE(client->lastFrame().find(traced<EquipSelectController>()), std::string::npos) << client->lastFrame();
        EXPECT_EQ(client->lastFrame().find(traced<HomeViewCtrl>()), std::string::npos) << client->lastFrame();
    }
}

// Tom's phone's time tab, the more menu's family numbers.
const Step kPhoneTimeTab{{96, 455}, traced<SwTimeHighSettingController>()};
const Step kFamilyNumbers{{160, 294}, traced<FamilyViewController>()};

// A button held on a row opens what the row keeps for a hold while the
// button is still down; let go, it stays, and the screen under it is still
// the one held on: nothing was chosen.
struct HeldRow {
    const char* name;
    std::vector<Step> road;  // from the device chooser
    CGPoint held;
    const char* opens;
};

void PrintTo(const HeldRow& row, std::ostream* out) { *out << row.name; }

class HeldTest : public WindowTest, public ::testing::WithParamInterface<HeldRow> {};

TEST_P(HeldTest, OpensWhatTheRowKeepsForAHoldWhileTheButtonIsDown)
{
    const HeldRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    std::string under = traced<EquipSelectController>();
    for (const Step& step : row.road) {
        ASSERT_NO_FATAL_FAILURE(follow(step));
        under = step.brings;
    }
    ASSERT_TRUE(screenMatchesSnapshot());
    ASSERT_TRUE(client->press(row.held.x, row.held.y));
    EXPECT_TRUE(client->waitForFrameWith(row.opens, kBound)) << client->lastFrame();
    ASSERT_TRUE(client->release());
    ASSERT_TRUE(screenMatchesSnapshot());
    const std::string shown = client->lastFrame();
    EXPECT_NE(shown.find(row.opens), std::string::npos) << shown;
    EXPECT_NE(shown.find(under), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeldTest,
    ::testing::Values(HeldRow{"Device", {}, kStudyPC, "ZarpeActionSheet"},
                      HeldRow{"FamilyNumber", {kTomsPhoneStep, kPhoneMoreTab, kFamilyNumbers}, {60, 117}, "UIAlertView"},
                      HeldRow{"Hour", {kTomsPhoneStep, kPhoneTimeTab}, {200, 258}, "CustomAlertView"}),
    [](const ::testing::TestParamInfo<HeldRow>& info) { return std::string(info.param.name); });

// The third of the capture strip's thumbnails; the middle of the capture
// viewer under it.
constexpr CGPoint kThirdThumbnail{199, 103};
constexpr CGPoint kViewerMiddle{160, 310};

// Swiping between captures is off in the viewer: on the third capture, with
// captures either side, a drag across it either way moves nothing while the
// button is down and leaves the capture, its time and the strip where they
// were once it lets go.
TEST_F(WindowTest, ADragAcrossTheCaptureViewerStaysOnItsCapture)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openCaptures());
    // The first capture's picture and the thumbnails come; the third is chosen.
    ASSERT_TRUE(resting()) << client->lastFrame();
    int width = 0;
    const auto first = restingScreen(width);
    ASSERT_TRUE(client->clickAt(kThirdThumbnail.x, kThirdThumbnail.y));
    ASSERT_TRUE(waitUntil([&] { return differingBelowStatusBar(screen(), first, width) > 0; }, kBound)) << "the third capture does not show";
    ASSERT_TRUE(resting()) << client->lastFrame();
    const auto shown = restingScreen(width);

    for (const double by : {-200.0, 200.0}) {
        SCOPED_TRACE(by);
        ASSERT_TRUE(client->press(kViewerMiddle.x - by / 2, kViewerMiddle.y));
        ASSERT_TRUE(client->moveTo(kViewerMiddle.x - by / 2, kViewerMiddle.y, kViewerMiddle.x + by / 2, kViewerMiddle.y));
        EXPECT_TRUE(resting()) << client->lastFrame();
        EXPECT_EQ(differingBelowStatusBar(screen(), shown, width), 0) << "the viewer follows the finger";
        ASSERT_TRUE(client->release());
        ASSERT_TRUE(resting()) << client->lastFrame();
        EXPECT_EQ(differingBelowStatusBar(restingScreen(width), shown, width), 0) << "the drag left another capture";
        EXPECT_NE(client->lastFrame().find("PixPhotoViewController"), std::string::npos) << client->lastFrame();
    }
}

// Resized, the window shows the phone at its own aspect between black bars,
// and a click lands on what the picture shows under the pointer.
TEST_F(WindowTest, AResizedWindowKeepsThePhonesAspectAndAClickLandsWhereThePictureShows)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(screenMatchesSnapshot());
    ASSERT_TRUE(client->resize(1280, 960));
    // The client's own picture, unscaled, 320 pixels in from either side.
    const auto letterboxed = [&] {
        int width = 0, height = 0;
        const auto pixels = client->screenPixels(width, height);
        const auto own = client->snapshot();
        if (width != 1280 || height != 960 || !own) return false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t shown = pixels[static_cast<size_t>(y) * width + x];
                if (x < 320 || x >= 960) {
                    if (shown != 0) return false;
                    continue;
                }
                const NXPixel p = NXImagePixelAt(own, CGPointMake(x - 320, y));
                const auto near = [](uint32_t channel, int value) { return std::abs(static_cast<int>(channel & 0xFF) - value) <= 2; };
                if (!near(shown >> 16, p.r) || !near(shown >> 8, p.g) || !near(shown, p.b)) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(letterboxed, kBound)) << "the picture is not the phone's between black bars";
    ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
    EXPECT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
}

// The window lets a window manager resize it, down to half the phone's
// points. Resized to half its height, it shows the whole phone at half its
// size between black bars, and the clicks of a login and of the chooser's
// corner control land where the picture shows them.
TEST_F(WindowTest, AWindowResizedToHalfItsHeightTakesALoginAndTheChoosersCorners)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ClientProcess::SizeBounds bounds;
    ASSERT_TRUE(client->sizeBounds(bounds));
    EXPECT_EQ(bounds.minWidth, 160);
    EXPECT_EQ(bounds.minHeight, 240);
    EXPECT_TRUE(bounds.maxWidth == 0 || bounds.maxWidth > 640) << bounds.maxWidth;
    EXPECT_TRUE(bounds.maxHeight == 0 || bounds.maxHeight > 960) << bounds.maxHeight;
    ASSERT_TRUE(client->resize(640, 480));
    ClientProcess::Geometry g;
    ASSERT_TRUE(waitUntil([&] { return client->geometry(g) && g.width == 640 && g.height == 480; }, kBound));
    ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow({kLogOut, "UIAlertView"}));
    ASSERT_TRUE(client->clickAt(kLogOutNo.x, kLogOutNo.y));
    EXPECT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    EXPECT_NE(client->lastFrame().find(traced<EquipSelectController>()), std::string::npos) << client->lastFrame();
}

// A desktop's screen and its scale: the window opens at twice the desktop's
// factor, lowered until the whole phone screen fits the screen's work area
// (what a panel leaves of it), never below one pixel a point. Every corner
// of the phone is then on the screen and takes a click: the chooser's log
// out at the top left, the tab bar's first and last tabs at the bottom.
struct Desktop {
    const char* name;
    int width, height;
    int dots;             // Xft.dpi, 0 for none
    const char* gdkScale;  // GDK_SCALE, nullptr for none
    int scale;             // the window's pixels a point
    int panel = 0;         // the rows a panel reserves at the screen's top
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

class DesktopTest : public WindowTest, public ::testing::WithParamInterface<Desktop> {
protected:
    DesktopTest() : WindowTest(GetParam().width, GetParam().height) {}
};

// The PC's first and last tabs.
const Step kPCHomeTab{{32, 455}, traced<HomeViewCtrl>()};
const Step kPCMoreTab{{288, 455}, traced<MoreViewVESKController>()};

TEST_P(DesktopTest, TheWindowFitsTheScreenAtTheDesktopsScaleAndEveryCornerTakesAClick)
{
    const Desktop& desktop = GetParam();
    if (desktop.dots) {
        ASSERT_TRUE(x.setResourceDots(desktop.dots));
    }
    if (desktop.panel) {
        ASSERT_TRUE(x.reserveTop(desktop.panel));
    }
    environment["NX_WINDOW_SCALE"] = "";
    if (desktop.gdkScale) environment["GDK_SCALE"] = desktop.gdkScale;
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ClientProcess::Geometry g;
    ASSERT_TRUE(client->geometry(g));
    EXPECT_EQ(g.width, 320 * desktop.scale);
    EXPECT_EQ(g.height, 480 * desktop.scale);
    EXPECT_TRUE(g.left >= 0 && g.top >= desktop.panel && g.left + g.width <= g.screenWidth && g.top + g.height <= g.screenHeight)
        << g.width << "x" << g.height << " at " << g.left << "," << g.top;
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow({kLogOut, "UIAlertView"}));
    ASSERT_TRUE(client->clickAt(kLogOutNo.x, kLogOutNo.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
    ASSERT_NO_FATAL_FAILURE(follow(kPCMoreTab));
    ASSERT_NO_FATAL_FAILURE(follow(kPCHomeTab));
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopTest,
                         ::testing::Values(Desktop{"Screen1280x720", 1280, 720, 0, nullptr, 1},
                                           Desktop{"Screen1280x720At200", 1280, 720, 192, nullptr, 1},
                                           Desktop{"Screen1366x768", 1366, 768, 96, nullptr, 1},
                                           // Twice the phone's height fits the screen, not what the panel leaves.
                                           Desktop{"Screen1280x1024WithAPanel", 1280, 1024, 0, nullptr, 1, 100},
                                           Desktop{"Screen1366x768At200ByGdk", 1366, 768, 0, "2", 1},
                                           Desktop{"Screen3840x2160", 3840, 2160, 0, nullptr, 2},
                                           Desktop{"Screen3840x2160At200", 3840, 2160, 192, nullptr, 4},
                                           Desktop{"Screen3840x2160At200ByGdk", 3840, 2160, 0, "2", 4}),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

// A button held on a device while the system takes the window from it is no
// press: minimised (the button let go once it is back), another window
// raised over it (the button let go there), or a window switcher taking the
// keyboard. Neither the device's sheet (a hold) nor its screen (a tap)
// opens, and the next hold on it, the click that brings the window back,
// opens the sheet. The client is stopped meanwhile, so that it reads the
// press and the loss together, as a busy client would.
enum class Loss { Minimised, OtherWindowRaised, SwitcherShown };

class LostFingerTest : public WindowTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(LostFingerTest, AHoldTheWindowLosesOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(screenMatchesSnapshot());
    // The home page under the login, seen as the login slid in, is no tap.
    const size_t beforePress = client->tracedLines();
    ASSERT_TRUE(client->stop());
    ASSERT_TRUE(client->press(kStudyPC.x, kStudyPC.y));
    {
        std::unique_ptr<OtherWindow> other;
        if (GetParam() == Loss::Minimised) {
            ASSERT_TRUE(client->minimise());
        } else {
            other = std::make_unique<OtherWindow>(x, GetParam() == Loss::SwitcherShown);
        }
        ASSERT_TRUE(!other || other->shown());
        ASSERT_TRUE(client->resume());
        // Longer than a hold takes.
        ASSERT_TRUE(resting()) << client->lastFrame();
        // Minimised, the button is let go once the window is back.
        if (GetParam() == Loss::Minimised) {
            ASSERT_TRUE(client->restore());
        }
        ASSERT_TRUE(client->release());
        ASSERT_TRUE(resting()) << client->lastFrame();
    }
    EXPECT_FALSE(client->everShowed("ZarpeActionSheet", beforePress)) << "a hold opened the sheet";
    EXPECT_FALSE(client->everShowed(traced<HomeViewCtrl>(), beforePress)) << "a tap chose the device";

    ASSERT_TRUE(screenMatchesSnapshot());
    // A person clicks the window to take it back before holding a row
    // again; the status bar's click chooses nothing.
    ASSERT_TRUE(client->clickAt(160, 10));
    ASSERT_TRUE(resting()) << client->lastFrame();
    ASSERT_TRUE(client->press(kStudyPC.x, kStudyPC.y));
    EXPECT_TRUE(client->waitForFrameWith("ZarpeActionSheet", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->release());
}

INSTANTIATE_TEST_SUITE_P(Losses, LostFingerTest, ::testing::Values(Loss::Minimised, Loss::OtherWindowRaised, Loss::SwitcherShown),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             switch (info.param) {
                             case Loss::Minimised: return std::string("Minimised");
                             case Loss::OtherWindowRaised: return std::string("OtherWindowRaised");
                             case Loss::SwitcherShown: return std::string("SwitcherShown");
                             }
                             return std::string();
                         });

// A button pressed on the window and let go while the window is minimised
// (where the window never hears the release) costs no later click: once the
// window is back, the first click on a device chooses it. The client is
// stopped meanwhile, so that it reads the press and the loss together.
TEST_F(WindowTest, TheFirstClickAfterAPressLetGoWhileMinimisedActs)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
    ASSERT_TRUE(client->stop());
    ASSERT_TRUE(client->press(kStudyPC.x, kStudyPC.y));
    ASSERT_TRUE(client->minimise());
    ASSERT_TRUE(client->release());
    ASSERT_TRUE(client->resume());
    ASSERT_TRUE(resting()) << client->lastFrame();
    ASSERT_TRUE(client->restore());
    ASSERT_TRUE(resting()) << client->lastFrame();
    EXPECT_EQ(client->lastFrame().find(traced<HomeViewCtrl>()), std::string::npos) << "the lost press chose a device";

    ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
    EXPECT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << "the first click did nothing: " << client->lastFrame();
}

// A file system of the test's own, `bytes` large, on a folder: a tmpfs in a
// mount namespace of this test program's own, which the client it starts
// shares and the rest of the machine never sees.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, size_t bytes) : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string size = "size=" + std::to_string(bytes);
        mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // What room is left taken by one file; whether the disk is then full.
    bool fill() const
    {
        const int fd = ::open((folder_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::vector<char> block(4096);
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

// The file's bytes, nullopt when there is none.
std::optional<std::string> contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The OK of the alert that says a login will not be remembered.
constexpr CGPoint kNotRememberedOK{160, 287};

// The home folder's disk fills up while the login screen shows: the login the
// service accepts still lets the parent in for the session, and one alert
// says it will not be remembered. The settings file stays as it was, and the
// session goes on without the disk: a device opens.
TEST_F(WindowTest, ALoginOnAFullDiskLetsTheParentInForTheSession)
{
    SmallDisk disk((home / "disk").str(), 4 << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no file system of the test's own can be mounted here";
    environment["NX_APP_HOME"] = (home / "disk").str();
    environment["NX_LOG_STDERR"] = "1";
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    const std::string settings = (home / "disk/Library/Preferences/ParentalControlClient.plist").str();
    const auto before = contentsOf(settings);
    ASSERT_TRUE(disk.fill());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
    EXPECT_TRUE(waitUntil([&] { return client->errors().find("login not saved: login_notremembered") != std::string::npos; }, kBound))
        << client->errors();
    EXPECT_EQ(contentsOf(settings), before);

    ASSERT_TRUE(client->clickAt(kNotRememberedOK.x, kNotRememberedOK.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
    EXPECT_FALSE(client->lastFrame().find("UIAlertView") != std::string::npos) << "said more than once";
    EXPECT_EQ(contentsOf(settings), before);
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

using Stop = SignalStop;

// The stops the screens' facts name, in the road's order. A stop none names
// is left out here, and the catalogue's own test fails on it.
std::vector<Stop> stopsOfTheCatalogue()
{
    const std::vector<CataloguedScreen> screens = ScreenCatalogue::screens();
    std::vector<Stop> stops;
    for (const Stop stop : kSignalStops)
        if (std::any_of(screens.begin(), screens.end(), [&](const CataloguedScreen& screen) {
                return std::find(screen.facts.signalStops.begin(), screen.facts.signalStops.end(), stop) != screen.facts.signalStops.end();
            }))
            stops.push_back(stop);
    return stops;
}

// Past the device chooser's stops a device has been chosen.
bool deviceChosen(Stop stop) { return stop > Stop::Sheet; }

// The request whose reply the service holds back at the stop, nullptr for none.
const char* heldAt(Stop stop)
{
    if (stop == Stop::PCHomeLoading) return "RQHomePage";
    if (stop == Stop::FamilyNumbersLoading) return "RQFamilyPhone";
    return nullptr;
}

// SIGTERM, SIGINT and SIGHUP end the client as closing its window does,
// wherever it is on its road, with a dialog, a sheet or a request on its way
// or not: status 0 (or the signal's own), no crash, the settings whole and
// holding what was chosen.
class SignalTest : public WindowTest, public ::testing::WithParamInterface<std::tuple<Stop, int>> {
protected:
    void reach(Stop stop)
    {
        if (stop == Stop::Splash) {
            ASSERT_NO_FATAL_FAILURE(start());
            ASSERT_TRUE(client->waitForFrameWith(traced<SplashViewController>(), kStartBound)) << client->lastFrame();
            return;
        }
        if (stop == Stop::HelpOffer) return launch();
        // A request held stays on its way past the test's bounds: the end
        // waits for no reply.
        if (heldAt(stop)) environment["NX_SERVICE_TIMEOUT"] = "3600";
        const bool map = stop == Stop::PCMap || stop == Stop::LocationMap;
        ASSERT_NO_FATAL_FAILURE(reachLogin(map ? NX_DEMO_CLIENT_PROGRAM : NX_CLIENT_PROGRAM));
        if (stop == Stop::Login) return;
        ASSERT_NO_FATAL_FAILURE(logIn());
        if (stop >= Stop::PhoneHome) return reachOnThePhone(stop);
        if (deviceChosen(stop)) return reachOnThePC(stop);
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
        if (stop == Stop::Dialog) {
            ASSERT_TRUE(client->clickAt(kLogOut.x, kLogOut.y));
            ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
        }
        if (stop == Stop::Sheet) {
            ASSERT_TRUE(client->press(kStudyPC.x, kStudyPC.y));
            ASSERT_TRUE(client->waitForFrameWith("ZarpeActionSheet", kBound)) << client->lastFrame();
            ASSERT_TRUE(client->release());
        }
    }

    // From the device chooser to the study PC's screens.
    void reachOnThePC(Stop stop)
    {
        if (stop == Stop::Captures) return openCaptures();
        if (stop == Stop::PCHomeLoading) service.hold(heldAt(stop));
        ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
        ASSERT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
        if (stop == Stop::PCHomeLoading) {
            ASSERT_TRUE(service.waitForHeld(heldAt(stop), testserver::Millis{60000}));
        }
        if (stop == Stop::PCMap) {
            ASSERT_TRUE(client->clickAt(kMapTab.x, kMapTab.y));
            ASSERT_TRUE(waitUntil([&] { return restingZoom() > 0; }, kBound)) << client->lastFrame();
        }
        if (stop == Stop::PCRecords) {
            ASSERT_TRUE(client->clickAt(kRecordsTab.x, kRecordsTab.y));
            ASSERT_TRUE(client->waitForFrameWith(traced<SwRecordHomeViewController>(), kBound)) << client->lastFrame();
            ASSERT_TRUE(client->clickAt(kSearchRecords.x, kSearchRecords.y));
            ASSERT_TRUE(client->waitForFrameWith(traced<ListViewController>(), kBound)) << client->lastFrame();
        }
    }

    // From the device chooser to Tom's phone's screens.
    void reachOnThePhone(Stop stop)
    {
        if (stop == Stop::PhoneHome) {
            ASSERT_TRUE(client->clickAt(kTomsPhoneStep.at.x, kTomsPhoneStep.at.y));
            ASSERT_TRUE(client->waitForFrameWith(kTomsPhoneStep.brings, kBound)) << client->lastFrame();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(follow(kTomsPhoneStep));
        if (stop == Stop::PhoneTime) return follow(kPhoneTimeTab);
        if (stop == Stop::LocationMap) return openLocationMap();
        ASSERT_NO_FATAL_FAILURE(follow(kPhoneMoreTab));
        if (stop == Stop::FamilyNumbers) return follow(kFamilyNumbers);
        service.hold(heldAt(stop));
        ASSERT_TRUE(client->clickAt(kFamilyNumbers.at.x, kFamilyNumbers.at.y));
        ASSERT_TRUE(client->waitForFrameWith(kFamilyNumbers.brings, kBound)) << client->lastFrame();
        ASSERT_TRUE(service.waitForHeld(heldAt(stop), testserver::Millis{60000}));
    }
};

TEST_P(SignalTest, EndsTheClientAsClosingItsWindowDoes)
{
    const auto [stop, number] = GetParam();
    ASSERT_NO_FATAL_FAILURE(reach(stop));
    ASSERT_TRUE(client->signal(number));
    const std::optional<int> status = client->waitForEnd(kBound);
    if (const char* held = heldAt(stop)) service.release(held);
    ASSERT_TRUE(status.has_value()) << "the client did not end";
    EXPECT_EQ(client->errors().find("Sanitizer"), std::string::npos) << "the client ended with a sanitizer's finding";
    EXPECT_TRUE((WIFEXITED(*status) && WEXITSTATUS(*status) == 0) || (WIFSIGNALED(*status) && WTERMSIG(*status) == number))
        << (WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status)) : "status " + std::to_string(WEXITSTATUS(*status)));
    const NSString path = home / "Library/Preferences/ParentalControlClient.plist";
    if (stop < Stop::Chooser && access(path.UTF8String(), F_OK) != 0) return;  // nothing kept yet
    const PlistValue settings = PlistValue::propertyListWithContentsOfFile(path);
    ASSERT_NE(settings.dictionary(), nullptr) << "the settings file is not whole";
    if (stop >= Stop::Chooser) {
        EXPECT_FALSE(settings.dictionary()->empty());
    }
    if (deviceChosen(stop)) {
        EXPECT_TRUE(settings.dictionary()->count("DeviceId")) << "the device chosen is not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Road, SignalTest,
                         ::testing::Combine(::testing::ValuesIn(stopsOfTheCatalogue()),
                                            ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<Stop, int>>& info) {
                             const int number = std::get<1>(info.param);
                             return std::string(nameOf(std::get<0>(info.param))) +
                                    (number == SIGTERM ? "_SIGTERM" : number == SIGINT ? "_SIGINT" : "_SIGHUP");
                         });

}  // namespace
}  // namespace windowtest
