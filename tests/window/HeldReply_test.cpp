// A reply the service is slow to give holds nothing of the window: clicked
// from the window with the service answering after a while, a send leaves
// the client drawing (the waiting box's spinner turns) and answering clicks
// (another tab comes at once), and its answer, once it came, is what a
// prompt service brings. The sends are the home pages' controls that hold a
// second tap, as their facts list them; each has its clicks here.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/HomeDetailAlertInfoView.h"
#include "app/ScreenFacts.h"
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

// A home page: the device chosen on the chooser (and the page it brings), a
// tab clicked while a reply is on its way, and the page's own tab.
struct HomePage {
    const std::type_info* screen;
    Step device;
    Step otherTab;
    Step backTab;
};
const HomePage kHomePages[] = {
    {&typeid(HomeViewCtrl), {kStudyPC, traced<HomeViewCtrl>()}, kPCRecordsTab, kHomeTab},
    {&typeid(PhoneHomeViewCtrl), kTomsPhoneStep, kPhoneMoreTab, kPhoneHomeTab},
};

// Where each of the home pages' controls is clicked, by its name in its
// page's facts.
struct Clicks {
    std::vector<CGPoint> before;  // clicks that bring the control
    CGPoint send;                 // the click that sends
    // What the frames show of the answer; none where the answer is the
    // control's own title, whose pixels then change.
    const char* answer;
};
const std::map<std::string, Clicks> kClicks = {
    {"PC one-key lock", {{}, {234, 360}, nullptr}},
    {"PC one-key cut", {{}, {87, 360}, nullptr}},
    {"PC alert list", {{kPCAlertBar}, kPCFirstAlertRow, traced<HomeDetailAlertInfoView>()}},
    {"phone one-key cut", {{}, kPhoneCutNet, nullptr}},
    {"phone one-key lock", {{}, kPhoneLockScreen, nullptr}},
    {"phone alert list", {{kPhoneAlertLine}, kPhoneFirstAlertRow, traced<HomeDetailAlertInfoView>()}},
};

// A home page's control that waits for the device, as its facts list it:
// one that holds a second tap while the page's loading box shows.
struct HeldSend {
    std::string name;
    std::string held;  // the request the service is slow to answer
    const HomePage* page;
};

std::vector<HeldSend> heldSends()
{
    std::vector<HeldSend> sends;
    for (const HomePage& page : kHomePages)
        if (const auto facts = ScreenCatalogue::named(NSStringFromClass(*page.screen).str()))
            for (const SendingControl& control : facts->facts.sendingControls)
                if (control.hold) sends.push_back({control.name, control.type, &page});
    return sends;
}

void PrintTo(const HeldSend& s, std::ostream* out) { *out << s.name; }

class HeldReply : public WindowTest, public ::testing::WithParamInterface<HeldSend> {
protected:
    // Logged in, the device's page loaded and at rest, the control shown:
    // where it is clicked.
    void reachControl(const HeldSend& s)
    {
        const auto found = kClicks.find(s.name);
        ASSERT_NE(found, kClicks.end()) << "no clicks written for " << s.name;
        clicks_ = &found->second;
        const Step& device = s.page->device;
        // The phone's page and commands answer from the phone's own state:
        // online, in restrict mode (the one-key commands send only then),
        // with three alerts.
        if (std::string(device.brings) == kTomsPhoneStep.brings) {
            phone_.serve(service);
            phone_.setStatus(kTomsPhone, {"1", "3", "2", "0", "2", "0", "1"});
        }
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(client->clickAt(device.at.x, device.at.y));
        ASSERT_TRUE(client->waitForFrameWith(device.brings, kBound)) << client->lastFrame();
        // The page's loading box takes the touches on it while it shows.
        ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
        ASSERT_TRUE(resting());
        for (const CGPoint& at : clicks_->before) {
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
    bool answerShows(const std::vector<NXPixel>& controlBefore)
    {
        if (clicks_->answer) return client->waitForFrameWith(clicks_->answer, kBound);
        return waitUntil([&] { return resting() && controlPixels(clicks_->send) != controlBefore; }, kBound);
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
    const Clicks* clicks_ = nullptr;
};

TEST_P(HeldReply, APromptServiceAnswersTheSend)
{
    const HeldSend& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachControl(s));
    const CGPoint send = clicks_->send;
    const std::vector<NXPixel> control = controlPixels(send);
    ASSERT_TRUE(client->clickAt(send.x, send.y));
    EXPECT_TRUE(answerShows(control)) << client->lastFrame();
}

TEST_P(HeldReply, TheWindowDrawsAndAnswersWhileTheReplyIsOnItsWay)
{
    const HeldSend& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(reachControl(s));
    const CGPoint send = clicks_->send;
    const std::vector<NXPixel> control = controlPixels(send);
    service.hold(s.held);
    ASSERT_TRUE(client->clickAt(send.x, send.y));
    ASSERT_TRUE(service.waitForHeld(s.held, testserver::Millis{60000}));
    const auto heldSince = std::chrono::steady_clock::now();

    EXPECT_LE(longestStill(kWatched), kAnswered) << "the spinner stopped while the reply was on its way";
    const HomePage& page = *s.page;
    ASSERT_TRUE(client->clickAt(page.otherTab.at.x, page.otherTab.at.y));
    EXPECT_TRUE(client->waitForFrameWith(page.otherTab.brings, kAnswered)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(page.backTab.at.x, page.backTab.at.y));
    EXPECT_TRUE(client->waitForFrameWith(page.backTab.brings, kAnswered)) << client->lastFrame();

    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - heldSince).count();
    waitUntil([] { return false; }, std::max(0.0, kHeldFor - waited));
    service.release(s.held);
    EXPECT_TRUE(answerShows(control)) << client->lastFrame();
}

// "PC_one_key_lock" for the control "PC one-key lock".
std::string caseName(std::string name)
{
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Window, HeldReply, ::testing::ValuesIn(heldSends()), [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace windowtest
