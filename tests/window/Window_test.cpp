// The client as a person uses it: in its window on a real X server, clicked
// and typed into with real X input, its pixels read back from the server.

#include <gtest/gtest.h>

#include <ctime>

#include "platform/foundation/NSPropertyList.h"
#include "platform/testing/TempFolder.h"
#include "tests/window/XSession.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/ServiceDouble.h"

namespace windowtest {
namespace {

// Generous: the only real-clock tests, on machines shared with builds.
constexpr double kBound = 60;

// Points of the phone's screen the tests click (the login screen, under the
// status bar, and the help offer's second button).
constexpr CGPoint kNextTime{160, 310};
constexpr CGPoint kAccountField{200, 113};
constexpr CGPoint kPasswordField{200, 155};
constexpr CGPoint kLogIn{87, 240};

class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
        client = std::make_unique<ClientProcess>(
            x, std::map<std::string, std::string>{{"NX_SERVICE_HOST", "127.0.0.1"},
                                                  {"NX_SERVICE_PORT", std::to_string(service.port())},
                                                  {"NX_APP_HOME", home.path().str()}},
            (home / "trace").str());
    }

    // The window is up, the splash has gone and the help offer is clicked away.
    void reachLogin()
    {
        ASSERT_TRUE(client->waitForWindow(kBound)) << "the client shows no window on " << x.display();
        ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
        ASSERT_TRUE(waitUntil([&] { return client->lastFrame().find("UIAlertView") == std::string::npos; }, kBound))
            << client->lastFrame();
    }

    void type(const std::string& text)
    {
        ASSERT_TRUE(x.xdotool("type --delay 30 --window " + std::to_string(client->window()) + " '" + text + "'"));
    }

    // The window as the server shows it is the client's own snapshot of its
    // last frame (frames may still come while animations end).
    bool screenMatchesSnapshot()
    {
        return waitUntil([&] { return differingPixels(*client) == 0; }, kBound);
    }

    XServer x;
    TempFolder home;
    servicedouble::ServiceDouble service;
    std::unique_ptr<ClientProcess> client;
};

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
    ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
    type("demo2012");
    // Return is the field's return action: the keyboard goes, and the screen
    // it had moved up comes back down under the Log in button.
    ASSERT_TRUE(x.xdotool("key Return"));
    ASSERT_TRUE(waitUntil([&] { return client->lastFrame().find("keyboard") == std::string::npos; }, kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kLogIn.x, kLogIn.y));
    ASSERT_TRUE(client->waitForFrameWith("EquipSelectController", kBound)) << client->lastFrame();
    EXPECT_TRUE(screenMatchesSnapshot()) << differingPixels(*client) << " pixels differ";

    ASSERT_TRUE(client->requestClose());
    EXPECT_EQ(client->waitForExit(kBound), std::optional<int>(0));
    const PlistValue settings =
        PlistValue::propertyListWithContentsOfFile(home / "Library/Preferences/ParentalControlClient.plist");
    ASSERT_NE(settings.dictionary(), nullptr) << "the settings file is not whole";
    EXPECT_FALSE(settings.dictionary()->empty());
}

TEST_F(WindowTest, AClientAtRestDrawsNoFrame)
{
    reachLogin();
    ASSERT_TRUE(screenMatchesSnapshot());
    // Nothing is touched for three seconds of real time: no frame comes. The
    // status bar's clock turning a minute draws one, so a window in which the
    // minute turned is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long before = client->frames();
        const std::time_t start = std::time(nullptr);
        waitUntil([] { return false; }, 3);
        if (std::time(nullptr) / 60 != start / 60) continue;
        EXPECT_EQ(client->frames(), before) << client->lastFrame();
        return;
    }
    FAIL() << "the minute turned in every try";
}

}  // namespace
}  // namespace windowtest
