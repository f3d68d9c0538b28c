// How screens and dialogs come and go in the window, on a real X server with
// real X input: the help offer's two buttons side by side, a screen that
// slides in on a push and back out on a pop, and what a person types right
// after a dialog closes staying in its field.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/TempFolder.h"
#include "tests/window/XSession.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/DeviceList.h"
#include "tools/service-double/ServiceDouble.h"

namespace windowtest {
namespace {

// The device chooser's study PC, the PC set's records tab and the tab's
// search button.
constexpr CGPoint kStudyPC{160, 200};
constexpr CGPoint kRecordsTab{160, 455};
constexpr CGPoint kSearchRecords{160, 379};
// The navigation bar's Back (left, below the status bar).
constexpr CGPoint kBack{30, 42};

class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() { servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service); }
    void TearDown() override
    {
        if (HasFailure() && client) std::fprintf(stderr, "The client's standard error:\n%s\n", client->errors().c_str());
    }

    // The client's window up and the help offer over the login.
    void launch()
    {
        client = std::make_unique<ClientProcess>(x,
                                                 std::map<std::string, std::string>{{"NX_SERVICE_HOST", "127.0.0.1"},
                                                                                    {"NX_SERVICE_PORT", std::to_string(service.port())},
                                                                                    {"NX_APP_HOME", home.path().str()}},
                                                 trace());
        ASSERT_TRUE(client->waitForWindow(kStartBound)) << "the client shows no window on " << x.display();
        ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kStartBound)) << client->lastFrame();
    }

    void type(const std::string& text)
    {
        ASSERT_TRUE(x.xdotool("type --delay 30 --window " + std::to_string(client->window()) + " '" + text + "'"));
    }

    // The help offer put off, the demo account's number and password typed
    // at once and Log in clicked: the device chooser shows.
    void logInRightAfterTheOffer()
    {
        ASSERT_TRUE(client->clickAt(kNextTime.x, kNextTime.y));
        ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
        ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
        type("13800138000");
        ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
        type("demo2012");
        ASSERT_TRUE(x.xdotool("key Return"));
        ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();
        ASSERT_TRUE(client->clickAt(kLogIn.x, kLogIn.y));
        ASSERT_TRUE(client->waitForFrameWith("EquipSelectController", kBound))
            << client->lastFrame() << "\nthe client said:\n" << client->errors();
    }

    // The click made, the screen it brings shown and loaded.
    void follow(CGPoint at, const char* brings)
    {
        ASSERT_TRUE(client->clickAt(at.x, at.y));
        ASSERT_TRUE(client->waitForFrameWith(brings, kBound)) << client->lastFrame();
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    }

    std::string trace() const { return (home / "trace").str(); }
    // The trace's lines from the one at `from` on.
    std::vector<std::string> traceFrom(size_t from) const
    {
        std::ifstream in(trace());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return from < lines.size() ? std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end()) : std::vector<std::string>{};
    }
    size_t traceLength() const { return traceFrom(0).size(); }

    XServer x;
    TempFolder home;
    servicedouble::ServiceDouble service;
    std::unique_ptr<ClientProcess> client;
};

// The help offer lays its two buttons side by side, "Show me" on the left
// and "Next time" on the right, each answering where it shows.
struct OfferAnswer {
    const char* name;
    CGPoint at;
    bool showsHelp;
};

void PrintTo(const OfferAnswer& answer, std::ostream* out) { *out << answer.name; }

class HelpOfferTest : public ScreensTest, public ::testing::WithParamInterface<OfferAnswer> {};

TEST_P(HelpOfferTest, TheTwoButtonsLieSideBySideWithTheCancelButtonOnTheLeft)
{
    const OfferAnswer& answer = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(client->clickAt(answer.at.x, answer.at.y));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    if (answer.showsHelp) {
        EXPECT_TRUE(client->waitForFrameWith("HelpViewController", kBound)) << client->lastFrame();
    } else {
        EXPECT_EQ(client->lastFrame().find("HelpViewController"), std::string::npos) << client->lastFrame();
        EXPECT_NE(client->lastFrame().find("LoginViewController"), std::string::npos) << client->lastFrame();
    }
}

INSTANTIATE_TEST_SUITE_P(Window, HelpOfferTest,
                         ::testing::Values(OfferAnswer{"ShowMe", kShowMe, true}, OfferAnswer{"NextTime", kNextTime, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A push slides the new screen in over the one it leaves, and Back slides
// it out again: while the screen slides, the window draws frames in which
// both screens show, and the slide ends in the screen it brings alone.
TEST_F(ScreensTest, APushAndAPopSlideTheScreenInAndOut)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(logInRightAfterTheOffer());
    ASSERT_NO_FATAL_FAILURE(follow(kStudyPC, "HomeViewCtrl"));
    ASSERT_NO_FATAL_FAILURE(follow(kRecordsTab, "SwRecordHomeViewController"));
    const struct {
        const char* name;
        CGPoint click;
        const char* brings;
        const char* leaves;
    } slides[] = {
        {"push", kSearchRecords, "ListViewController", "SwRecordHomeViewController"},
        {"pop", kBack, "SwRecordHomeViewController", "ListViewController"},
    };
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.name);
        const size_t before = traceLength();
        ASSERT_NO_FATAL_FAILURE(follow(slide.click, slide.brings));
        int sliding = 0;
        std::string traced;
        for (const auto& line : traceFrom(before)) {
            sliding += line.find(" transition") != std::string::npos && line.find(slide.brings) != std::string::npos &&
                       line.find(slide.leaves) != std::string::npos;
            traced += line + "\n";
        }
        EXPECT_GT(sliding, 0) << "no frame showed both screens while the screen slid:\n" << traced;
        EXPECT_EQ(client->lastFrame().find(slide.leaves), std::string::npos) << client->lastFrame();
    }
}

// What a person types right after putting the help offer off stays in the
// field through everything that ends meanwhile: the login goes through.
TEST_F(ScreensTest, TheAccountTypedRightAfterTheHelpOfferIsKept)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(logInRightAfterTheOffer());
    EXPECT_EQ(client->errors().find("login not done"), std::string::npos) << client->errors();
}

// The chooser's add button; the add-device dialog's number field and its OK
// (side by side with Cancel, over the study PC's row).
constexpr CGPoint kAddDevice{250, 405};
constexpr CGPoint kNumberField{188, 145};
constexpr CGPoint kBindOK{92, 225};

// A double click on the add-device dialog's OK sends the number once, and the
// second click reaches nothing under the closing dialog: no device of the
// chooser is chosen. The account has room for a device (none of its devices
// is managed at home), so the add button opens the dialog.
TEST_F(ScreensTest, ADoubleClickOnTheAddDeviceDialogsOKSendsOnceAndChoosesNothingUnderIt)
{
    std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
    for (size_t at; (at = devices.find("<ManageType>Home<")) != std::string::npos;) devices.replace(at + 12, 4, "School");
    servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(logInRightAfterTheOffer());
    ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kAddDevice.x, kAddDevice.y));
    ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kNumberField.x, kNumberField.y));
    type("13900000001");
    ASSERT_TRUE(client->waitForFrameWith("editing:13900000001", kBound)) << client->lastFrame();
    const size_t binds = service.exchangeCount("ADCmd");
    ASSERT_TRUE(client->clickAt(kBindOK.x, kBindOK.y, 2));
    ASSERT_TRUE(client->waitForFrameWithout("UIAlertView", kBound)) << client->lastFrame();
    ASSERT_TRUE(waitUntil([&] { return service.exchangeCount("ADCmd") > binds; }, kBound));
    ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    EXPECT_EQ(service.exchangeCount("ADCmd"), binds + 1);
    EXPECT_NE(client->lastFrame().find("EquipSelectController"), std::string::npos) << client->lastFrame();
    EXPECT_EQ(client->lastFrame().find("HomeViewCtrl"), std::string::npos) << "the second click chose a device";
}

}  // namespace
}  // namespace windowtest
