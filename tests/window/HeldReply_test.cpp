// A reply the service is slow to give holds nothing of the window: clicked
// from the window with the service answering after a while, a send leaves
// the client drawing (the waiting box's spinner turns) and answering clicks
// (another tab comes at once), and its answer, once it came, is what a
// prompt service brings. A row per send; a screen's send adds its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/HomeDetailAlertInfoView.h"
#include "pc/HomeViewCtrl.h"
#include "pc/SwRecordHomeViewController.h"
#include "phone/PhoneHomeViewCtrl.h"
#include "tests/window/WindowTest.h"
#include "tests/window/XSession.h"
#include "tools/service-double/PhoneRecords.h"

namespace windowtest {
namespace {

// The reply comes this long after the request reached the service.
constexpr double kHeldFor = 8;
// A click is answered and drawn within this long, and the spinner draws at
// least this often while its box shows: far less than the reply is held, so
// a window waiting for it fails, with room for a machine that runs every
// test at once under the sanitizers (where a frame has come 1.2 s late).
constexpr double kAnswered = 2.5;
// How long the spinner is watched turning: longer than kAnswered, so that a
// spinner stopped all along shows as a gap over it.
constexpr double kWatched = 4;

// The tab bar's first button: the home page of either set.
const Step kHomeTab{{32, 455}, traced<HomeViewCtrl>()};
const Step kPhoneHomeTab{{32, 455}, traced<PhoneHomeViewCtrl>()};
const Step kPCRecordsTab{{160, 455}, traced<SwRecordHomeViewController>()};
// The alert line of either home page (whose alerts the demo account has),
// and its first row once open.
constexpr CGPoint kPCAlertBar{160, 91};
constexpr CGPoint kPCFirstAlertRow{160, 130};
constexpr CGPoint kPhoneAlertLine{160, 107};
constexpr CGPoint kPhoneFirstAlertRow{160, 150};
// Tom's phone as the device list names it, and its page's one-key buttons.
constexpr const char* kTomsPhone = "13900139000";
constexpr CGPoint kPhoneCutNet{87, 188};
constexpr CGPoint kPhoneLockScreen{87, 234};

struct HeldSend {
    const char* name;
    Step device;                  // the device chosen on the chooser, and its page
    std::vector<CGPoint> before;  // clicks that bring the control
    CGPoint send;                 // the click that sends
    const char* held;             // the request the service is slow to answer
    Step otherTab;                // a tab clicked while it is on its way
    Step backTab;                 // the tab of the page that sent
    // What the frames show of the answer; none where the answer is the
    // control's own title, whose pixels then change.
    const char* answer;
};

const HeldSend kSends[] = {
    {"PCOneKeyLock", {kStudyPC, traced<HomeViewCtrl>()}, {}, {234, 360}, "ADCmd", kPCRecordsTab, kHomeTab, nullptr},
    {"PCOneKeyCut", {kStudyPC, traced<HomeViewCtrl>()}, {}, {87, 360}, "ADCmd", kPCRecordsTab, kHomeTab, nullptr},
    {"PCAlertList", {kStudyPC, traced<HomeViewCtrl>()}, {kPCAlertBar}, kPCFirstAlertRow, "RQCurLimit", kPCRecordsTab, kHomeTab,
     traced<HomeDetailAlertInfoView>()},
    {"PhoneOneKeyCut", kTomsPhoneStep, {}, kPhoneCutNet, "ADCmd", kPhoneMoreTab, kPhoneHomeTab, nullptr},
    {"PhoneOneKeyLock", kTomsPhoneStep, {}, kPhoneLockScreen, "ADCmd", kPhoneMoreTab, kPhoneHomeTab, nullptr},
    {"PhoneAlertList", kTomsPhoneStep, {kPhoneAlertLine}, kPhoneFirstAlertRow, "RQCurLimit", kPhoneMoreTab, kPhoneHomeTab,
     traced<HomeDetailAlertInfoView>()},
};

void PrintTo(const HeldSend& s, std::ostream* out) { *out << s.name; }

class HeldReply : public WindowTest, public ::testing::WithParamInterface<HeldSend> {
protected:
    // Logged in, the device's page loaded and at rest, the control shown.
    void reachControl(const HeldSend& s)
    {
        // The phone's page and commands answer from the phone's own state:
        // online, in restrict mode (the one-key commands send only then),
        // with three alerts.
        if (std::string(s.device.brings) == kTomsPhoneStep.brings) {
            phone_.serve(service);
            phone_.setStatus(kTomsPhone, {"1", "3", "2", "0", "2", "0", "1"});
        }
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(client->clickAt(s.device.at.x, s.device.at.y));
        ASSERT_TRUE(client->waitForFrameWith(s.device.brings, kBound)) << client->lastFrame();
        // The page's loading box takes the touches on it while it shows.
        ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
        ASSERT_TRUE(resting());
        for (const CGPoint& at : s.before) {
            ASSERT_TRUE(client->clickAt(at.x, at.y));
            ASSERT_TRUE(resting());
        }
    }

    // The control's pixels along its middle, in the client's last frame (at
    // the window's scale of 2).
    std::vector<NXPixel> controlPixels(CGPoint at) const
    {
        std::vector<NXPixel> pixels;
        const auto shown = client->snapshot();
        for (CGFloat x = at.x - 50; shown && x <= at.x + 50; x += 1)
            pixels.push_back(NXImagePixelAt(shown, CGPointMake(2 * x, 2 * at.y)));
        return pixels;
    }
    // The answer shown once it came, the client at rest.
    bool answerShows(const HeldSend& s, const std::vector<NXPixel>& controlBefore)
    {
        if (s.answer) return client->waitForFrameWith(s.answer, kBound);
        return waitUntil([&] { return resting() && controlPixels(s.send) != controlBefore; }, kBound);
    }

    // The longest the window went without a frame while the box showed,
    // over the time watched; the box shown first.
    double longestStill(double seconds)
    {
        using Clock = std::chrono::steady_clock;
        EXPECT_TRUE(client->waitForFrameWith("LoadingBoxView", kAnswered)) << client->lastFrame();
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto lastNew = Clock::now();
        long seen = client->frames();
        double longest = 0;
        waitUntil([&] {
            const auto now = Clock::now();
            if (client->frames() != seen) {
                seen = client->frames();
                lastNew = now;
            } else if (client->lastFrame().find("LoadingBoxView") != std::string::npos) {
                longest = std::max(longest, std::chrono::duration<double>(now - lastNew).count());
            }
            return now >= end;
        }, seconds + 1);
        return longest;
    }

    servicedouble::PhoneRecords phone_;
};

TEST_P(HeldReply, APromptServiceAnswersTheSend)
{
    const HeldSend& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachControl(s));
    const std::vector<NXPixel> control = controlPixels(s.send);
    ASSERT_TRUE(client->clickAt(s.send.x, s.send.y));
    EXPECT_TRUE(answerShows(s, control)) << client->lastFrame();
}

TEST_P(HeldReply, TheWindowDrawsAndAnswersWhileTheReplyIsOnItsWay)
{
    const HeldSend& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachControl(s));
    const std::vector<NXPixel> control = controlPixels(s.send);
    service.hold(s.held);
    ASSERT_TRUE(client->clickAt(s.send.x, s.send.y));
    ASSERT_TRUE(service.waitForHeld(s.held, testserver::Millis{60000}));
    const auto heldSince = std::chrono::steady_clock::now();

    EXPECT_LE(longestStill(kWatched), kAnswered) << "the spinner stopped while the reply was on its way";
    ASSERT_TRUE(client->clickAt(s.otherTab.at.x, s.otherTab.at.y));
    EXPECT_TRUE(client->waitForFrameWith(s.otherTab.brings, kAnswered)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(s.backTab.at.x, s.backTab.at.y));
    EXPECT_TRUE(client->waitForFrameWith(s.backTab.brings, kAnswered)) << client->lastFrame();

    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - heldSince).count();
    waitUntil([] { return false; }, std::max(0.0, kHeldFor - waited));
    service.release(s.held);
    EXPECT_TRUE(answerShows(s, control)) << client->lastFrame();
}

INSTANTIATE_TEST_SUITE_P(Window, HeldReply, ::testing::ValuesIn(kSends), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace windowtest
