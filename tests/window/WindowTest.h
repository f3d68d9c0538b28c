#pragma once
// The client driven through its window: the fixture of the window tests,
// which starts the client on a real X server against the service double and
// takes it to the screens a test begins on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/EquipSelectController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/SwRecordHomeViewController.h"
#include "phone/MapController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "platform/testing/TempFolder.h"
#include "platform/uikit/NXSnapshot.h"
#include "tests/window/TwoPictures.h"
#include "tests/window/XSession.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/PCModel.h"
#include "tools/service-double/ServiceDouble.h"

namespace windowtest {

// Points of the phone's screen the tests click past the login (XSession.h
// has those before it): the device chooser's first device, the PC set's map
// and records tabs, the records tab's search button.
constexpr CGPoint kStudyPC{160, 200};
constexpr CGPoint kMapTab{224, 455};
constexpr CGPoint kRecordsTab{160, 455};
constexpr CGPoint kSearchRecords{160, 379};
// The records tab's kinds of search that list programs, its second, and
// screen captures, its third.
constexpr CGPoint kSoftwareKind{160, 99};
constexpr CGPoint kCapturesKind{248, 99};
// The navigation bar's back button; the middle of the records tab's day wheel.
constexpr CGPoint kBack{30, 42};
constexpr CGPoint kDayWheel{172, 254};
// The device chooser's add button and the OK of the alert it brings while the
// demo account has all the home devices it may have (over the third device).
constexpr CGPoint kAddDevice{250, 405};
constexpr CGPoint kLimitOK{160, 285};
// The device sheet a hold on a device opens: its Rename (over Tom's phone)
// and Remove (over the class's PC); the rename dialog's OK (over the study PC).
constexpr CGPoint kSheetRename{165, 268};
constexpr CGPoint kSheetRemove{165, 318};
constexpr CGPoint kRenameOK{92, 225};

// A click on a point and the screen it brings (the text its frames show).
struct Step {
    CGPoint at;
    const char* brings;
};

// Tom's phone chosen on the device chooser, and its more tab (the bar keeps
// the buttons of the set it started with, so the phone's third tab is under
// the third button).
const Step kTomsPhoneStep{{160, 250}, traced<PhoneHomeViewCtrl>()};
const Step kPhoneMoreTab{{160, 455}, traced<PhoneMoreViewController>()};
// The phone home page's location button.
constexpr CGPoint kLocation{87, 404};

class WindowTest : public ::testing::Test {
protected:
    // On a screen of the size in pixels.
    explicit WindowTest(int screenWidth = 1280, int screenHeight = 1024) : x(screenWidth, screenHeight)
    {
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
    }
    // A failed test tells what the client reported.
    void TearDown() override
    {
        if (HasFailure() && client) std::fprintf(stderr, "The client's standard error:\n%s\n", client->errors().c_str());
    }

    // The program's window is up.
    void start(const char* program = NX_CLIENT_PROGRAM)
    {
        if (!bundledService) {
            environment.try_emplace("NX_SERVICE_HOST", "127.0.0.1");
            environment["NX_SERVICE_PORT"] = std::to_string(service.port());
        }
        environment.try_emplace("NX_APP_HOME", home.path().str());
        client = std::make_unique<ClientProcess>(x, environment, (home / "trace").str(), program);
        ASSERT_TRUE(client->waitForWindow(kStartBound)) << "the client shows no window on " << x.display();
    }

    // The program's window is up and the splash has given way to the help offer.
    void launch(const char* program = NX_CLIENT_PROGRAM)
    {
        ASSERT_NO_FATAL_FAILURE(start(program));
        ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kStartBound)) << client->lastFrame();
    }

    // The help offer is clicked away.
    void reachLogin(const char* program = NX_CLIENT_PROGRAM)
    {
        ASSERT_NO_FATAL_FAILURE(launch(program));
        ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
        ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    }

    // Logged in as the demo account: the device chooser shows.
    void logIn()
    {
        ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
        ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
        // Keys go where the client's focus is when it reads them: each
        // field is typed in once the client shows it edited.
        ASSERT_TRUE(client->waitForFrameWith("editing:", kBound)) << client->lastFrame();
        type("13800138000");
        ASSERT_TRUE(client->waitForFrameWith("editing:13800138000", kBound)) << client->lastFrame();
        ASSERT_NO_FATAL_FAILURE(typePasswordAndLogIn());
    }

    // The password typed, Return pressed and Log in clicked: the device
    // chooser shows. Return is the field's return action: the keyboard goes,
    // and the screen it had moved up comes back down under the Log in button.
    void typePasswordAndLogIn()
    {
        ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
        // The password field shows no text: the account's is no longer edited.
        ASSERT_TRUE(client->waitForFrameWithout("editing:", kBound)) << client->lastFrame();
        type("demo2012");
        ASSERT_TRUE(x.xdotool("key Return"));
        ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kLogIn.x, kLogIn.y));
        ASSERT_TRUE(client->waitForFrameWith(traced<EquipSelectController>(), kBound)) << client->lastFrame();
    }

    // The window's pixels once they are the client's last frame, at rest.
    std::vector<uint32_t> restingScreen(int& width)
    {
        int height = 0;
        EXPECT_TRUE(screenMatchesSnapshot()) << differingPixels(*client) << " pixels differ";
        return client->screenPixels(width, height);
    }

    // The scale the map's picture shows at while a pinch or zoom runs; 1 at rest.
    double mapScale() const
    {
        const std::string frame = client->lastFrame();
        const size_t at = frame.find(" scale=");
        return at == std::string::npos ? 1 : std::stod(frame.substr(at + 7));
    }

    // The window's pixels as the server shows them now.
    std::vector<uint32_t> screen() const
    {
        int width = 0, height = 0;
        return client->screenPixels(width, height);
    }

    // The window's picture as the server shows it now.
    Picture picture() const
    {
        Picture shown;
        shown.pixels = client->screenPixels(shown.width, shown.height);
        return shown;
    }

    // The frames the server shows from the action until the trace tells
    // that the screen's slide has ended: read back as fast as the server
    // gives them, each one kept once.
    std::vector<Picture> framesOfTheSlide(const std::function<bool()>& action)
    {
        std::vector<Picture> frames;
        const size_t since = client->tracedLines();
        // Read while the action is still made: on a busy machine the
        // program that makes it may return after the slide has begun.
        std::future<bool> acted = std::async(std::launch::async, action);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBound);
        // Every frame from the action on is read, whatever the trace says
        // yet: on a loaded machine the trace may tell the slide only after
        // the server has shown some of its frames.
        while (std::chrono::steady_clock::now() < end) {
            if (client->everShowed(" transition", since) && client->lastFrame().find(" transition") == std::string::npos) break;
            Picture frame = picture();
            if (frames.empty() || !(frame == frames.back())) frames.push_back(std::move(frame));
        }
        EXPECT_TRUE(acted.get());
        EXPECT_TRUE(client->everShowed(" transition", since)) << "no slide ended: " << client->lastFrame();
        return frames;
    }

    // The zoom level of the map on screen, -1 while none shows.
    int mapZoom() const
    {
        const std::string frame = client->lastFrame();
        const size_t at = frame.find("VIZMapView(zoom=");
        return at == std::string::npos ? -1 : std::stoi(frame.substr(at + 16));
    }
    // The map's level once it rests, its picture for that level shown, so
    // that it takes touches again (after a zoom it takes none until then);
    // -1 while it moves or draws.
    int restingZoom() const
    {
        const int level = mapZoom();
        return client->lastFrame().find("VIZMapView(zoom=" + std::to_string(level) + " centre=") != std::string::npos ? level : -1;
    }
    // The centre of the map on screen, in the engine's map units, as the
    // trace gives it; nullopt while no map shows.
    std::optional<std::pair<long, long>> mapCentre() const
    {
        const std::string frame = client->lastFrame();
        const size_t map = frame.find("VIZMapView(");
        const size_t at = map == std::string::npos ? map : frame.find(" centre=", map);
        if (at == std::string::npos) return std::nullopt;
        const size_t comma = frame.find(',', at);
        return std::make_pair(std::stol(frame.substr(at + 8)), std::stol(frame.substr(comma + 1)));
    }

    // The click made, the screen it brings shown and loaded: a person waits
    // for the progress display over it to go before touching it.
    void follow(const Step& step)
    {
        ASSERT_TRUE(client->clickAt(step.at.x, step.at.y));
        ASSERT_TRUE(client->waitForFrameWith(step.brings, kBound)) << client->lastFrame();
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    }

    // The field being edited shows exactly the text (a secure one never
    // shows up as edited text) within the bound.
    bool editing(const std::string& text, double seconds = kBound)
    {
        return waitUntil([&] {
            const std::string frame = client->lastFrame();
            const size_t at = frame.find(" editing:");
            if (at == std::string::npos) return false;
            const size_t from = at + 9, to = frame.find(' ', from);
            return frame.substr(from, to == std::string::npos ? std::string::npos : to - from) == text;
        }, seconds);
    }

    void type(const std::string& text)
    {
        ASSERT_TRUE(x.xdotool("type --delay 30 --window " + std::to_string(client->window()) + " '" + text + "'"));
    }

    // The client has come to rest: a second passes without a frame, and no
    // map waits for its tiles.
    bool resting() const
    {
        return waitUntil([&] {
            const long seen = client->frames();
            waitUntil([] { return false; }, 1);
            return client->frames() == seen && client->lastFrame().find(" loading") == std::string::npos;
        }, kBound);
    }

    // From the phone's home page, its location map at rest on a level.
    void openLocationMap()
    {
        // The page's loading box, which takes the touches on it (the
        // location button's among them), has gone.
        ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kLocation.x, kLocation.y));
        ASSERT_TRUE(client->waitForFrameWith(traced<MapController>(), kBound)) << client->lastFrame();
        ASSERT_TRUE(waitUntil([&] { return restingZoom() > 0; }, kBound)) << client->lastFrame();
    }

    // The device chooser's devices listed: the third row's picture shows
    // where the list's empty foot showed. Until then a click or a hold
    // reaches no device, and the add button counts no home device.
    void waitForTheDevices()
    {
        ASSERT_TRUE(waitUntil([&] {
            const auto shown = client->snapshot();
            return shown && NXImagePixelAt(shown, CGPointMake(320, 600)) != NXImagePixelAt(shown, CGPointMake(320, 700));
        }, kBound)) << client->lastFrame();
    }

    // The demo client logged in, the study PC chosen and its map tab open, the
    // map at rest on a level.
    void openPCMap()
    {
        // The PC's map shows the parent's own position: a walk moving it
        // would redraw the map under the gestures these tests picture.
        const std::string noWalk = (home / "no-walk.txt").str();
        std::FILE* empty = std::fopen(noWalk.c_str(), "w");
        ASSERT_NE(empty, nullptr);
        std::fclose(empty);
        environment["NX_LOCATION_SCRIPT"] = noWalk;
        ASSERT_NO_FATAL_FAILURE(reachLogin(NX_DEMO_CLIENT_PROGRAM));
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
        ASSERT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kMapTab.x, kMapTab.y));
        ASSERT_TRUE(waitUntil([&] { return restingZoom() > 0; }, kBound)) << client->lastFrame();
    }

    // From the device chooser, the study PC's screen captures of the day,
    // searched on its records tab, their viewer open on the first.
    void openCaptures()
    {
        ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
        ASSERT_NO_FATAL_FAILURE(follow({kRecordsTab, traced<SwRecordHomeViewController>()}));
        ASSERT_TRUE(client->clickAt(kCapturesKind.x, kCapturesKind.y));
        ASSERT_NO_FATAL_FAILURE(follow({kSearchRecords, "PixPhotoViewController"}));
    }

    // The window as the server shows it is the client's own snapshot of its
    // last frame (frames may still come while animations end).
    bool screenMatchesSnapshot()
    {
        return waitUntil([&] { return differingPixels(*client) == 0; }, kBound);
    }

    XServer x;
    TempFolder home;
    // A PC busy on the web: its day's records come in pages of 20 (for the
    // tests that serve it; it outlives the service that answers from it).
    servicedouble::PCModel busyPC;
    servicedouble::ServiceDouble service;
    // The demo client talks to the double it starts itself, as scripts/client
    // opens it, rather than to `service`.
    bool bundledService = false;
    // What the client starts with besides the service's port (and its host
    // and its home, unless it names them).
    std::map<std::string, std::string> environment;
    std::unique_ptr<ClientProcess> client;
};

}  // namespace windowtest
