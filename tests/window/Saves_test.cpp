// What the window said was saved comes back: a change made through the
// window of the client scripts/client opens, against the service double it
// brings along, is what the screen shows when the parent leaves it and opens
// it again. A row per change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "phone/FamilyViewController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "phone/PhoneMoreViewController.h"
#include "phone/UserSettingController.h"
#include "tests/window/WindowTest.h"
#include "tests/window/XSession.h"

namespace windowtest {
namespace {

// The phone's tab set: the home tab (the tab bar keeps the buttons of the
// set it started with), the more menu's family numbers and sync interval.
const Step kPhoneHomeTab{{32, 455}, traced<PhoneHomeViewCtrl>()};
const Step kFamilyNumbers{{160, 294}, traced<FamilyViewController>()};
const Step kSyncInterval{{160, 394}, traced<UserSettingController>()};
// The phone home page's restrict mode button.
constexpr CGPoint kRestrictMode{87, 316};
// The family numbers' add button, its dialog's number and name fields and OK.
constexpr CGPoint kAddNumber{160, 437};
constexpr CGPoint kNumberField{188, 157};
constexpr CGPoint kNameField{188, 192};
constexpr CGPoint kNumberOK{92, 232};
// The sync interval's minutes field, the screen's background under it and
// its Save button.
constexpr CGPoint kMinutesField{110, 146};
constexpr CGPoint kBackground{160, 250};
constexpr CGPoint kSaveInterval{160, 214};

// Longer than a passing message stays still between its fades.
constexpr double kQuiet = 4;

class SavesTest;

struct SavedChange {
    const char* name;
    std::vector<Step> road;  // from the device chooser to the screen
    void (SavesTest::*change)();
    std::vector<Step> reopen;  // away from the screen and back to it
};

void PrintTo(const SavedChange& c, std::ostream* out) { *out << c.name; }

class SavesTest : public WindowTest, public ::testing::WithParamInterface<SavedChange> {
public:
    void addFamilyNumber()
    {
        ASSERT_TRUE(client->clickAt(kAddNumber.x, kAddNumber.y));
        ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
        ASSERT_NO_FATAL_FAILURE(typeInto(kNumberField, "13912345678"));
        ASSERT_NO_FATAL_FAILURE(typeInto(kNameField, "Grandma"));
        ASSERT_TRUE(client->clickAt(kNumberOK.x, kNumberOK.y));
        ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    }
    void setSyncIntervalTo15()
    {
        ASSERT_NO_FATAL_FAILURE(typeInto(kMinutesField, "15", "ctrl+a"));
        ASSERT_TRUE(client->clickAt(kBackground.x, kBackground.y));
        ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kSaveInterval.x, kSaveInterval.y));
    }
    void turnRestrictModeOff() { ASSERT_TRUE(client->clickAt(kRestrictMode.x, kRestrictMode.y)); }

    // The client scripts/client opens: the demo client with its own double.
    SavesTest() { bundledService = true; }

protected:

    // The field clicked and the text typed into it (after the keys given).
    void typeInto(CGPoint field, const std::string& text, const std::string& keysFirst = "")
    {
        ASSERT_TRUE(client->clickAt(field.x, field.y));
        ASSERT_TRUE(client->waitForFrameWith(" keyboard", kBound)) << client->lastFrame();
        ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
        if (!keysFirst.empty()) {
            ASSERT_TRUE(x.xdotool("key --delay 30 " + keysFirst));
        }
        type(text);
    }
    // Whatever the screen was loading or telling has gone, and it rests:
    // no frame comes for longer than a passing message stays still between
    // its fades.
    bool settled()
    {
        const auto busy = [&] {
            const std::string frame = client->lastFrame();
            return frame.find("ProgressHUD") != std::string::npos || frame.find("LoadingBoxView") != std::string::npos;
        };
        return waitUntil([&] {
            if (busy()) return false;
            const long seen = client->frames();
            waitUntil([] { return false; }, kQuiet);
            return client->frames() == seen && !busy();
        }, kBound);
    }
    // The window's pixels once the screen has settled.
    std::vector<uint32_t> settledScreen(int& width)
    {
        EXPECT_TRUE(settled()) << client->lastFrame();
        return restingScreen(width);
    }
};

TEST_P(SavesTest, AChangeSavedInTheWindowComesBackWhenReopened)
{
    const SavedChange& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachLogin(NX_DEMO_CLIENT_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
    for (const Step& step : c.road) ASSERT_NO_FATAL_FAILURE(follow(step));
    int width = 0;
    const std::vector<uint32_t> before = settledScreen(width);

    ASSERT_NO_FATAL_FAILURE((this->*c.change)());
    const std::vector<uint32_t> saved = settledScreen(width);
    EXPECT_GT(differingBelowStatusBar(saved, before, width), 0) << "the screen shows no change once saved";

    for (const Step& step : c.reopen) ASSERT_NO_FATAL_FAILURE(follow(step));
    const std::vector<uint32_t> reopened = settledScreen(width);
    EXPECT_EQ(differingBelowStatusBar(reopened, saved, width), 0) << "the screen opened again shows other than what was saved";
}

INSTANTIATE_TEST_SUITE_P(
    Window, SavesTest,
    ::testing::Values(SavedChange{"FamilyNumber", {kTomsPhoneStep, kPhoneMoreTab, kFamilyNumbers}, &SavesTest::addFamilyNumber,
                                  {{kBack, traced<PhoneMoreViewController>()}, kFamilyNumbers}},
                      SavedChange{"SyncInterval", {kTomsPhoneStep, kPhoneMoreTab, kSyncInterval}, &SavesTest::setSyncIntervalTo15,
                                  {{kBack, traced<PhoneMoreViewController>()}, kSyncInterval}},
                      SavedChange{"RestrictMode", {kTomsPhoneStep}, &SavesTest::turnRestrictModeOff, {kPhoneMoreTab, kPhoneHomeTab}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace windowtest
