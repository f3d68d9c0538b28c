// How screens and dialogs come and go in the window, on a real X server with
// real X input: the help offer's two buttons side by side, a screen that
// slides in on a push and back out on a pop, what a person types right
// after a dialog closes staying in its field, a wrong password's message
// staying long enough to read, and a double click on a device chooser's
// dialog answering it once.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/EquipSelectController.h"
#include "app/HelpViewController.h"
#include "app/LoginViewController.h"
#include "app/RegistViewController.h"
#include "pc/HomeViewCtrl.h"
#include "pc/ListViewController.h"
#include "pc/SwRecordHomeViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "tests/window/WindowTest.h"
#include "tools/service-double/DeviceList.h"

namespace windowtest {
namespace {

class ScreensTest : public WindowTest {
protected:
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
        EXPECT_TRUE(client->waitForFrameWith(traced<HelpViewController>(), kBound)) << client->lastFrame();
    } else {
        EXPECT_EQ(client->lastFrame().find(traced<HelpViewController>()), std::string::npos) << client->lastFrame();
        EXPECT_NE(client->lastFrame().find(traced<LoginViewController>()), std::string::npos) << client->lastFrame();
    }
}

INSTANTIATE_TEST_SUITE_P(Window, HelpOfferTest,
                         ::testing::Values(OfferAnswer{"ShowMe", kShowMe, true}, OfferAnswer{"NextTime", kNextTime, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A push slides the new screen in over the one it leaves, and Back slides
// it out again: while the screen slides, the window draws frames of the
// slide (a pushed screen's with the one it leaves under it; a popped one
// slides out as its picture), and the slide ends in the screen it brings
// alone.
TEST_F(ScreensTest, APushAndAPopSlideTheScreenInAndOut)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
    ASSERT_NO_FATAL_FAILURE(follow({kRecordsTab, traced<SwRecordHomeViewController>()}));
    const struct {
        const char* name;
        CGPoint click;
        const char* brings;
        const char* leaves;
        bool leavingShows;  // the screen left is on screen as itself while the slide runs
    } slides[] = {
        {"push", kSearchRecords, traced<ListViewController>(), traced<SwRecordHomeViewController>(), true},
        {"pop", kBack, traced<SwRecordHomeViewController>(), traced<ListViewController>(), false},
    };
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.name);
        const size_t before = traceLength();
        ASSERT_NO_FATAL_FAILURE(follow({slide.click, slide.brings}));
        int sliding = 0;
        std::string traced;
        for (const auto& line : traceFrom(before)) {
            sliding += line.find(" transition") != std::string::npos && line.find(slide.brings) != std::string::npos &&
                       (line.find(slide.leaves) != std::string::npos) == slide.leavingShows;
            traced += line + "\n";
        }
        EXPECT_GT(sliding, 0) << "no frame of the slide:\n" << traced;
        EXPECT_EQ(client->lastFrame().find(slide.leaves), std::string::npos) << client->lastFrame();
    }
}

// What a person types right after putting the help offer off stays in the
// field through everything that ends meanwhile: the login goes through.
TEST_F(ScreensTest, TheAccountTypedRightAfterTheHelpOfferIsKept)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    EXPECT_EQ(client->errors().find("login not done"), std::string::npos) << client->errors();
}

// The passing message's box: a strip above its middle, on the login screen
// (below the status bar), where the box lays its black at 0.8 over the
// screen at rest, leaving a fifth of each channel, but where the spinner's
// spokes turn.
bool messageBoxShows(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& rest, int width)
{
    const double scale = width / 320.0;
    size_t dark = 0, all = 0;
    for (int y = int((250 - 47) * scale); y < int((250 - 33) * scale); ++y)
        for (int x = int((160 - 30) * scale); x < int((160 + 30) * scale); ++x, ++all) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            bool darkened = true;
            for (int shift : {16, 8, 0})
                darkened = darkened && ((pixels[at] >> shift) & 0xff) <= ((rest[at] >> shift) & 0xff) / 4 + 8;
            dark += darkened;
        }
    return dark * 10 >= all * 8;
}

// A wrong password's message is read, not glimpsed: every frame the server
// shows for a second and a half after it came holds the box, which goes
// after that. The frames are read back as fast as they come; the first one
// seen with the message may come a little after the client showed it, so
// the frames looked at span a little less than the time it stays.
TEST_F(ScreensTest, AWrongPasswordsMessageStaysLongEnoughToRead)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
    type("13800138000");
    ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
    type("wrongpass");
    ASSERT_TRUE(x.xdotool("key Return"));
    ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();
    int width = 0;
    const std::vector<uint32_t> rest = restingScreen(width);
    ASSERT_FALSE(messageBoxShows(rest, rest, width)) << "the screen at rest is too dark to tell the box";

    ASSERT_TRUE(client->clickAt(kLogIn.x, kLogIn.y));
    // The message: the box once the request's own box has left the trace.
    ASSERT_TRUE(waitUntil([&] {
        const std::string frame = client->lastFrame();
        return frame.find("ProgressHUD") == std::string::npos && frame.find(traced<LoginViewController>()) != std::string::npos &&
               messageBoxShows(screen(), rest, width);
    }, kBound)) << client->lastFrame();
    const auto seen = std::chrono::steady_clock::now();
    // Seen, on a machine that runs every test at once, up to some tenths
    // after it showed: it is held for a second from then (a box hidden as it
    // shows fails at once); the whole 1.5 s is held on the virtual clock
    // by the screens' own tests.
    const auto looked = std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() - seen < looked) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seen);
        ASSERT_TRUE(messageBoxShows(screen(), rest, width)) << "gone " << at.count() << " ms after it was seen";
    }
    EXPECT_TRUE(waitUntil([&] { return !messageBoxShows(screen(), rest, width); }, kBound)) << "the message goes";
    EXPECT_EQ(client->lastFrame().find(traced<EquipSelectController>()), std::string::npos) << client->lastFrame();
}

// The add-device dialog's number field and its OK (side by side with
// Cancel, over the study PC); the rename dialog's name field, past the name
// it shows, so that what is typed goes at its end.
constexpr CGPoint kNumberField{188, 145};
constexpr CGPoint kBindOK{92, 225};
constexpr CGPoint kNameField{250, 145};

// The device chooser's dialogs and sheet whose button sends, as a person
// opens each: the add-device dialog (the account has room for a device: none
// of its devices is managed at home) with a number typed, the alert the add
// button brings at the account's limit, the rename dialog a hold on the
// study PC and its sheet's Rename bring with a name typed, and that sheet.
enum class Dialog { AddDevice, DeviceLimit, Rename, DeviceSheet };

struct DoubleClicked {
    const char* name;
    Dialog dialog;
    const char* panel;  // what shows until the answer
    CGPoint button;
    const char* sends;  // the request the answer sends, nullptr for none
};

void PrintTo(const DoubleClicked& row, std::ostream* out) { *out << row.name; }

class DoubleClickTest : public WindowTest, public ::testing::WithParamInterface<DoubleClicked> {
protected:
    // Logged in, the devices listed and the dialog open.
    void open(Dialog dialog)
    {
        if (dialog == Dialog::AddDevice) {
            std::string devices = servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).replies.at("RQManageUser");
            for (size_t at; (at = devices.find("<ManageType>Home<")) != std::string::npos;) devices.replace(at + 12, 4, "School");
            servicedouble::DeviceList::serve(service, std::make_shared<servicedouble::DeviceList>(devices));
        }
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
        ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
        switch (dialog) {
        case Dialog::AddDevice:
        case Dialog::DeviceLimit:
            ASSERT_TRUE(client->clickAt(kAddDevice.x, kAddDevice.y));
            ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
            if (dialog == Dialog::AddDevice) {
                ASSERT_NO_FATAL_FAILURE(typeInto(kNumberField, "13900000001", "13900000001"));
            }
            break;
        case Dialog::Rename:
            ASSERT_NO_FATAL_FAILURE(hold(kStudyPC, "ZarpeActionSheet"));
            ASSERT_TRUE(client->clickAt(kSheetRename.x, kSheetRename.y));
            ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
            ASSERT_NO_FATAL_FAILURE(typeInto(kNameField, "2", "Study PC2"));
            break;
        case Dialog::DeviceSheet:
            ASSERT_NO_FATAL_FAILURE(hold(kStudyPC, "ZarpeActionSheet"));
            break;
        }
    }

    // A hold on a point: pressed until what it opens shows, then let go.
    void hold(CGPoint at, const char* opens)
    {
        ASSERT_TRUE(client->press(at.x, at.y));
        ASSERT_TRUE(client->waitForFrameWith(opens, kBound)) << client->lastFrame();
        ASSERT_TRUE(client->release());
    }

    // A click in a dialog's field and the text typed there, shown in it.
    void typeInto(CGPoint field, const std::string& text, const std::string& shown)
    {
        ASSERT_TRUE(client->clickAt(field.x, field.y));
        type(text);
        ASSERT_TRUE(client->waitForFrameWith("editing:" + shown, kBound)) << client->lastFrame();
    }

    // What the answer sent: its request's exchanges, or every exchange when it sends none.
    size_t sent(const char* request) const { return request ? service.exchangeCount(request) : service.exchangeCount(); }
};

// A double click on the button answers the dialog once: what it sends goes
// once, and the second click reaches nothing under the closing dialog: no
// device of the chooser is chosen, no dialog or sheet opens again.
TEST_P(DoubleClickTest, AnswersOnceAndChoosesNothingUnderTheClosingDialog)
{
    const DoubleClicked& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(row.dialog));
    const size_t before = sent(row.sends), since = client->tracedLines();
    ASSERT_TRUE(client->clickAt(row.button.x, row.button.y, 2));
    ASSERT_TRUE(client->waitForFrameWithout(row.panel, kBound)) << client->lastFrame();
    if (row.sends) {
        ASSERT_TRUE(waitUntil([&] { return sent(row.sends) > before; }, kBound)) << row.sends << " was not sent";
    }
    // The second click is the client's to take by the time it rests: a
    // device it chose would have come.
    ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    ASSERT_TRUE(resting()) << client->lastFrame();
    EXPECT_EQ(sent(row.sends), before + (row.sends ? 1 : 0));
    const std::string shown = client->lastFrame();
    EXPECT_NE(shown.find(traced<EquipSelectController>()), std::string::npos) << shown;
    // The PC's home page's name is within the phone's, so it finds both.
    EXPECT_FALSE(client->everShowed(traced<HomeViewCtrl>(), since)) << "the second click chose a device";
    EXPECT_EQ(shown.find("UIAlertView"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ZarpeActionSheet"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(Chooser, DoubleClickTest,
                         ::testing::Values(DoubleClicked{"AddDeviceOK", Dialog::AddDevice, "UIAlertView", kBindOK, "ADCmd"},
                                           DoubleClicked{"DeviceLimitOK", Dialog::DeviceLimit, "UIAlertView", kLimitOK, nullptr},
                                           DoubleClicked{"RenameOK", Dialog::Rename, "UIAlertView", kRenameOK, "UDManageUser"},
                                           DoubleClicked{"SheetRemove", Dialog::DeviceSheet, "ZarpeActionSheet", kSheetRemove, "DLManageUser"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// The PC home page's device button; the Yes of the chooser's log out
// question (beside its No, over the third device).
constexpr CGPoint kDeviceButton{36, 42};
constexpr CGPoint kLogOutYes{92, 285};
constexpr CGPoint kChooserLogOut{36, 42};

// The window's rows, in its pixels (320 points at scale 2): the status bar,
// whose clock turns on its own, and the navigation bar below it, where a
// push fades the bar's old look out over its new one.
constexpr TwoPictures::Rows kStatusBar{0, 40};
constexpr TwoPictures::Rows kNavigationBar{40, 128};
// The tab bar's rows: the home page's tab bar shrinks away over a tenth of
// a second as the device chooser comes, as the screen asks.
constexpr TwoPictures::Rows kTabBar{862, 960};
// The help offer the login opens once it has come, over the screen at rest
// after a logout: no part of the slide.
constexpr TwoPictures::Rows kHelpOffer{328, 632};

// Where a change of screen starts, reached as a person reaches it.
enum class From { Chooser, PCHome, RecordsTab, RecordsList };

struct ChangeOfScreen {
    const char* name;
    From from;
    // The click that asks first, after the picture before: the question's
    // box is no part of either screen and goes as the change begins.
    std::optional<CGPoint> asks;
    CGPoint click;
    const char* brings;
    TwoPictures::Moving moving;
    std::vector<TwoPictures::Rows> leftOut;
};

void PrintTo(const ChangeOfScreen& change, std::ostream* out) { *out << change.name; }

class ChangeOfScreenTest : public WindowTest, public ::testing::WithParamInterface<ChangeOfScreen> {
protected:
    void reach(From from)
    {
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
        ASSERT_NO_FATAL_FAILURE(waitForTheDevices());
        if (from == From::Chooser) return;
        ASSERT_NO_FATAL_FAILURE(follow({kStudyPC, traced<HomeViewCtrl>()}));
        if (from == From::PCHome) return;
        ASSERT_NO_FATAL_FAILURE(follow({kRecordsTab, traced<SwRecordHomeViewController>()}));
        if (from == From::RecordsTab) return;
        ASSERT_NO_FATAL_FAILURE(follow({kSearchRecords, traced<ListViewController>()}));
    }

    // The window at rest: no frame comes for a second, and the server shows
    // the client's last one.
    Picture atRest()
    {
        EXPECT_TRUE(resting()) << client->lastFrame();
        EXPECT_TRUE(screenMatchesSnapshot()) << differingPixels(*client) << " pixels differ";
        return picture();
    }

    // A picture kept beside the test's program for a person to look at; its path.
    std::string keep(const Picture& shown, const std::string& what) const
    {
        const std::string path = std::string(GetParam().name) + "-" + what + ".png";
        EXPECT_TRUE(writePicture(shown, path)) << path;
        return path;
    }
};

// A person changing screens sees only the two screens involved, as they
// were and as they will be: every frame the server shows while the screen
// slides is the picture at rest before the change and the one at rest
// after it, the moving one shifted over the other, and at least one frame
// is caught on the way.
TEST_P(ChangeOfScreenTest, EveryFrameIsMadeOfTheTwoScreens)
{
    const ChangeOfScreen& change = GetParam();
    ASSERT_NO_FATAL_FAILURE(reach(change.from));
    const Picture before = atRest();
    if (change.asks) {
        ASSERT_TRUE(client->clickAt(change.asks->x, change.asks->y));
        ASSERT_TRUE(client->waitForFrameWith("UIAlertView", kBound)) << client->lastFrame();
    }
    const std::vector<Picture> frames = framesOfTheSlide([&] { return client->clickAt(change.click.x, change.click.y); });
    ASSERT_TRUE(client->waitForFrameWith(change.brings, kBound)) << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("ProgressHUD", kBound)) << client->lastFrame();
    const TwoPictures two(before, atRest(), change.moving, change.leftOut);
    ASSERT_FALSE(frames.empty()) << "no frame was read while the screen slid";
    bool caught = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " of " + std::to_string(frames.size()));
        const auto offset = two.split(frames[i]);
        EXPECT_TRUE(offset) << "a frame is neither screen (" << two.misfit(frames[i]) << "): " << keep(frames[i], "frame" + std::to_string(i + 1));
        caught = caught || (offset && two.between(frames[i]));
    }
    EXPECT_TRUE(caught) << "no frame was caught mid-slide of " << frames.size();
    if (HasFailure()) {
        keep(before, "before");
        keep(picture(), "after");
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScreensTest, ChangeOfScreenTest,
    ::testing::Values(
        ChangeOfScreen{"DeviceButton", From::PCHome, std::nullopt, kDeviceButton, traced<EquipSelectController>(), TwoPictures::Moving::After, {kStatusBar, kNavigationBar, kTabBar}},
        ChangeOfScreen{"LogOut", From::Chooser, kChooserLogOut, kLogOutYes, traced<LoginViewController>(), TwoPictures::Moving::After, {kStatusBar, kHelpOffer}},
        ChangeOfScreen{"RecordsPush", From::RecordsTab, std::nullopt, kSearchRecords, traced<ListViewController>(), TwoPictures::Moving::After, {kStatusBar, kNavigationBar}},
        ChangeOfScreen{"RecordsPop", From::RecordsList, std::nullopt, kBack, traced<SwRecordHomeViewController>(), TwoPictures::Moving::Before, {kStatusBar}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// The login's Sign up button, over the sign-up form's Get code; the form's
// Cancel, over the login's forgotten password. The invitations' way to
// invite from the address book, in the panel its invite button opens.
constexpr CGPoint kSignUp{232, 240};
constexpr CGPoint kSignUpCancel{232, 290};
const Step kInvitations{{160, 194}, traced<InviteFriendsViewController>()};
constexpr CGPoint kInvite{260, 90};
constexpr CGPoint kByTelephone{235, 133};

class TransitionTest : public WindowTest {
protected:
    // A picture kept beside the test's program for a person to look at; its path.
    static std::string keep(const Picture& shown, const std::string& what)
    {
        const std::string path = "Transition-" + what + ".png";
        EXPECT_TRUE(writePicture(shown, path)) << path;
        return path;
    }
};

// The sign-up form comes over the login with a curl up and goes with a curl
// down, each drawn frame by frame: the frames the server shows meanwhile
// are neither screen, more and more of the screen coming (the form as the
// login lifts away, the login as it comes back down over the form). The
// second click of a double click, which comes while the page curls,
// reaches nothing: neither the form's Get code under Sign up (a message
// would show), nor the login's forgotten password under the form's Cancel
// (its alert would ask for the account).
TEST_F(TransitionTest, ACurlIsDrawnFrameByFrameAndHoldsClicksBackMeanwhile)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    const size_t since = client->tracedLines();
    const struct {
        const char* name;
        CGPoint click;
        const char* brings;
    } curls[] = {{"up", kSignUp, traced<RegistViewController>()}, {"down", kSignUpCancel, traced<LoginViewController>()}};
    for (const auto& curl : curls) {
        SCOPED_TRACE(curl.name);
        ASSERT_TRUE(resting()) << client->lastFrame();
        const Picture before = picture();
        const std::vector<Picture> frames = framesOfTheSlide([&] { return client->clickAt(curl.click.x, curl.click.y, 2); });
        ASSERT_TRUE(client->waitForFrameWith(curl.brings, kBound)) << client->lastFrame();
        ASSERT_TRUE(resting()) << client->lastFrame();
        const Picture after = picture();
        const TwoPictures two(before, after, TwoPictures::Moving::After, {kStatusBar});
        std::vector<double> coming;
        for (const Picture& frame : frames)
            if (two.between(frame)) coming.push_back(shareAlike(frame, after));
        EXPECT_GE(coming.size(), 2u) << "frames of the curl among " << frames.size();
        if (coming.size() >= 2) {
            EXPECT_LT(coming.front(), coming.back()) << keep(frames.front(), curl.name);
        }
    }
    EXPECT_EQ(client->lastFrame().find(traced<RegistViewController>()), std::string::npos) << client->lastFrame();
    EXPECT_FALSE(client->everShowed("ProgressHUD", since)) << "the second click reached the form";
    EXPECT_FALSE(client->everShowed("UIAlertView", since)) << "the second click reached the login";
    EXPECT_EQ(service.exchangeCount("RQValidateCode"), 0u);
}

// The address book's people picker slides up from the bottom of the screen
// over the invitations, drawn frame by frame: every frame the server shows
// meanwhile is the invitations at rest with the picker at rest shifted
// down over them, and at least one is caught on the way.
TEST_F(TransitionTest, APresentedScreenSlidesUpFrameByFrame)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const Step& s : {kTomsPhoneStep, kPhoneMoreTab, kInvitations}) {
        ASSERT_NO_FATAL_FAILURE(follow(s));
    }
    ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kInvite.x, kInvite.y));
    ASSERT_TRUE(resting()) << client->lastFrame();
    const Picture before = picture();
    const std::vector<Picture> frames = framesOfTheSlide([&] { return client->clickAt(kByTelephone.x, kByTelephone.y); });
    ASSERT_TRUE(client->waitForFrameWith("ABPeoplePickerNavigationController", kBound)) << client->lastFrame();
    ASSERT_TRUE(resting()) << client->lastFrame();
    const Picture after = picture();
    const TwoPictures two(before, after, TwoPictures::Moving::After, {kStatusBar}, TwoPictures::Edge::Bottom);
    ASSERT_FALSE(frames.empty()) << "no frame was read while the screen slid";
    bool caught = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " of " + std::to_string(frames.size()));
        const auto offset = two.split(frames[i]);
        EXPECT_TRUE(offset) << "a frame is neither screen (" << two.misfit(frames[i]) << "): " << keep(frames[i], "frame" + std::to_string(i + 1));
        caught = caught || (offset && two.between(frames[i]));
    }
    EXPECT_TRUE(caught) << "no frame was caught mid-slide of " << frames.size();
    if (HasFailure()) {
        keep(before, "before");
        keep(after, "after");
    }
}

}  // namespace
}  // namespace windowtest
