// Text fields in the window as a person edits them at a desktop: the
// desktop's clipboard both ways (Ctrl+V, Ctrl+C, Ctrl+X and the phone's
// edit menu), the editing keys at the caret and Tab through a screen's
// fields, with the X server's own key events and xclip as the other program
// on the clipboard; and the phone's keyboard drawn in the window, its keys
// clicked.

#include <gtest/gtest.h>

#include "app/EquipSelectController.h"
#include "app/RegistViewController.h"
#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/UserSettingController.h"
#include "tests/window/WindowTest.h"

namespace windowtest {
namespace {

// The edit menu's button over the empty account field (the field spans x 100
// to 300 from y 98; the bar, centred on it, ends 4 points above it and is
// 36 high): Paste, alone, since there is no text to select.
constexpr CGPoint kMenuPaste{200, 76};
// Tom's phone's more menu: its invitations and sync interval rows. The
// invitations' invite button and its panel's typed number, the number
// page's field and OK button; the composer's Send button. The sync
// interval's field (a number pad's).
const Step kInvitations{{160, 194}, traced<InviteFriendsViewController>()};
const Step kSyncInterval{{160, 394}, traced<UserSettingController>()};
constexpr CGPoint kInvite{260, 90};
const Step kByNumber{{235, 173}, traced<InviteFriendByManualController>()};
constexpr CGPoint kNumberField{160, 142};
constexpr CGPoint kNumberOK{160, 202};
constexpr CGPoint kComposerSend{284, 142};
constexpr CGPoint kMinutesField{110, 146};
constexpr CGPoint kMinutesSave{160, 214};
// The sign-up's code field; Tom's phone's family numbers, their add button
// and the number field of the dialog it brings.
constexpr CGPoint kSignUpCode{155, 233};
const Step kFamilyNumbers{{160, 294}, traced<FamilyViewController>()};
constexpr CGPoint kAddNumber{160, 437};
constexpr CGPoint kFamilyNumberField{188, 157};
// Keys of the phone's keyboard, which lies over the screen's bottom 216
// points: "a" on the letters' second row, the numbers page's key at the
// bottom left and "1" at the top left of that page.
constexpr CGPoint kKeyA{32, 345};
constexpr CGPoint kKeyNumbers{41, 453};
constexpr CGPoint kKeyOne{16, 291};
constexpr double kKeyboardTop = 264;

class EditingTest : public WindowTest {
protected:
    // The login shows, the help offer clicked away, the window focused.
    void reachLogin()
    {
        ASSERT_NO_FATAL_FAILURE(WindowTest::reachLogin());
        ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
    }

    void keys(const std::string& names) { ASSERT_TRUE(x.xdotool("key --delay 30 " + names)); }

    // Logged in, Tom's phone's more menu open, the step followed from it
    // and its screen slid in.
    void reachFromPhoneMenu(const Step& step)
    {
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(logIn());
        for (const Step& s : {kTomsPhoneStep, kPhoneMoreTab, step}) {
            ASSERT_NO_FATAL_FAILURE(follow(s));
        }
        ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    }
    // A secure field is being edited.
    bool editingSecurely()
    {
        return waitUntil([&] {
            const std::string frame = client->lastFrame();
            return frame.find(" keyboard") != std::string::npos && frame.find(" editing:") == std::string::npos;
        }, kBound);
    }
};

// A click on a key of the keyboard drawn in the window types into the field
// being edited, and the keyboard covers the screen's bottom, also where the
// password field moved the screen up, so no black strip shows there.
TEST_F(EditingTest, TheKeyboardIsDrawnAndItsKeysType)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    ASSERT_TRUE(client->waitForFrameWith(" keyboard", kBound)) << client->lastFrame();
    for (const CGPoint& key : {kKeyA, kKeyNumbers, kKeyOne}) ASSERT_TRUE(client->clickAt(key.x, key.y));
    EXPECT_TRUE(editing("a1")) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
    ASSERT_TRUE(editingSecurely()) << client->lastFrame();
    // Over the keyboard's area, no pixel of the window is black.
    const auto blackUnderTheKeyboard = [&] {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = client->screenPixels(width, height);
        const int top = static_cast<int>(height * kKeyboardTop / 480);
        long black = 0;
        for (int y = top; y < height; ++y)
            for (int x = 0; x < width; ++x) black += pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == 0;
        return black;
    };
    EXPECT_TRUE(waitUntil([&] { return blackUnderTheKeyboard() == 0; }, kBound)) << blackUnderTheKeyboard() << " black pixels";
}

// Each editing key acts at the caret, a selection made with Shift goes when
// typing replaces it, Ctrl+A selects all.
TEST_F(EditingTest, TheEditingKeysActAtTheCaret)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    type("12345");
    ASSERT_TRUE(editing("12345")) << client->lastFrame();
    struct Step {
        const char* keys;
        const char* typed;
        const char* shows;
    };
    const Step steps[] = {
        {"Left Left", "9", "123945"}, {"Home", "0", "0123945"},      {"End BackSpace", "", "012394"},
        {"Home Delete", "", "12394"}, {"Right Right shift+End", "8", "128"}, {"Left shift+Left", "7", "178"},
        {"shift+Home", "6", "68"},    {"ctrl+a", "5", "5"},
    };
    for (const Step& step : steps) {
        keys(step.keys);
        if (*step.typed) type(step.typed);
        EXPECT_TRUE(editing(step.shows)) << step.keys << " " << step.typed << ": " << client->lastFrame();
    }
}

// What another program copied pastes into the account field by Ctrl+V;
// Ctrl+X and Ctrl+C put the field's selection on the desktop's clipboard;
// the secure password field gives nothing away, and the login goes through
// with what was pasted and typed.
TEST_F(EditingTest, CtrlVPastesTheDesktopsClipboardAndCtrlCAndCtrlXCopyOut)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(x.setClipboard("13800138000"));
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    keys("ctrl+v");
    ASSERT_TRUE(editing("13800138000")) << client->lastFrame();
    keys("ctrl+a ctrl+x");
    ASSERT_TRUE(editing("")) << client->lastFrame();
    EXPECT_EQ(x.clipboard(), "13800138000");
    type("555");
    keys("shift+Left shift+Left ctrl+c");
    ASSERT_TRUE(waitUntil([&] { return x.clipboard() == "55"; }, kBound)) << x.clipboard().value_or("(none)");
    keys("ctrl+a BackSpace");
    ASSERT_TRUE(x.setClipboard("13800138000"));
    keys("ctrl+v");
    ASSERT_TRUE(editing("13800138000")) << client->lastFrame();

    ASSERT_TRUE(x.setClipboard("kept"));
    ASSERT_TRUE(client->clickAt(kPasswordField.x, kPasswordField.y));
    ASSERT_TRUE(editingSecurely()) << client->lastFrame();
    type("demo2012");
    keys("ctrl+a ctrl+c ctrl+x End");
    EXPECT_EQ(x.clipboard(), "kept");
    keys("Return");
    ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kLogIn.x, kLogIn.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<EquipSelectController>(), kBound)) << client->lastFrame();
}

// On a Dvorak keyboard the V is where a QWERTY keyboard has its full stop:
// Ctrl with the key that bears the V pastes what another program copied,
// and Ctrl with the key in the QWERTY V's place, which bears a K there,
// pastes nothing.
TEST_F(EditingTest, CtrlVPastesByTheLetterTheLayoutPutsOnTheKey)
{
    ASSERT_TRUE(x.setLayout("us", "dvorak"));
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(x.setClipboard("13800138000"));
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    keys("ctrl+k");
    type("7");
    ASSERT_TRUE(editing("7")) << client->lastFrame();
    keys("ctrl+v");
    EXPECT_TRUE(editing("713800138000")) << client->lastFrame();
}

// A press and hold in the empty account field shows the phone's edit menu
// with Paste, which pastes what another program copied.
TEST_F(EditingTest, TheEditMenusPastePastesTheDesktopsClipboard)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(x.setClipboard("13800138000"));
    ASSERT_TRUE(client->press(kAccountField.x, kAccountField.y));
    ASSERT_TRUE(client->waitForFrameWith("editmenu:Paste", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->release());
    ASSERT_TRUE(client->clickAt(kMenuPaste.x, kMenuPaste.y));
    ASSERT_TRUE(editing("13800138000")) << client->lastFrame();
    EXPECT_EQ(client->lastFrame().find("editmenu"), std::string::npos) << client->lastFrame();
}

// Tab and Shift+Tab go through the login's fields and the sign-up's in
// reading order, round the screen.
TEST_F(EditingTest, TabGoesThroughTheFieldsOfTheLoginAndTheSignUp)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(client->clickAt(kAccountField.x, kAccountField.y));
    type("138");
    keys("Tab");
    ASSERT_TRUE(editingSecurely()) << client->lastFrame();
    keys("Tab");
    ASSERT_TRUE(editing("138")) << client->lastFrame();
    keys("shift+Tab");
    ASSERT_TRUE(editingSecurely()) << client->lastFrame();
    keys("shift+Tab");
    ASSERT_TRUE(editing("138")) << client->lastFrame();
    // Return in the password field ends the editing and brings the screen
    // back down under the Sign up button.
    keys("Tab");
    ASSERT_TRUE(editingSecurely()) << client->lastFrame();
    keys("Return");
    ASSERT_TRUE(client->waitForFrameWithout("keyboard", kBound)) << client->lastFrame();

    ASSERT_TRUE(client->clickAt(kSignUp.x, kSignUp.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<RegistViewController>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kSignUpNumber.x, kSignUpNumber.y));
    type("139");
    ASSERT_TRUE(editing("139")) << client->lastFrame();
    // The number, the password, its repetition, the code.
    keys("Tab Tab Tab");
    type("42");
    ASSERT_TRUE(editing("42")) << client->lastFrame();
    keys("Tab");
    ASSERT_TRUE(editing("139")) << client->lastFrame();
    keys("shift+Tab");
    ASSERT_TRUE(editing("42")) << client->lastFrame();
    keys("shift+Tab shift+Tab shift+Tab");
    ASSERT_TRUE(editing("139")) << client->lastFrame();
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// Keys typed while the SMS composer covers the typed number go into the
// composer's body, which takes the keyboard as it comes; the number under
// it, out of sight, is the number typed when the parent comes back to it.
TEST_F(EditingTest, KeysTypedWhileTheComposerCoversTheNumberGoIntoItsBody)
{
    ASSERT_NO_FATAL_FAILURE(reachFromPhoneMenu(kInvitations));
    ASSERT_TRUE(client->clickAt(kInvite.x, kInvite.y));
    ASSERT_NO_FATAL_FAILURE(follow(kByNumber));
    ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kNumberField.x, kNumberField.y));
    type("13712345678");
    ASSERT_TRUE(editing("13712345678")) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kNumberOK.x, kNumberOK.y));
    ASSERT_TRUE(client->waitForFrameWith("MFMessageComposeViewController", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    type("42");
    EXPECT_TRUE(waitUntil([&] {
        const std::string frame = client->lastFrame();
        return frame.find(" editing:") != std::string::npos && frame.ends_with("42");
    }, kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kComposerSend.x, kComposerSend.y));
    ASSERT_TRUE(client->waitForFrameWithout("MFMessageComposeViewController", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kNumberField.x, kNumberField.y));
    EXPECT_TRUE(editing("13712345678")) << client->lastFrame();
}

// The sync interval typed on the number pad and saved: the service's word
// comes in a box that lies wholly above the keys, which stay up, with its
// text in it. The box is where the picture changed once Save was clicked.
TEST_F(EditingTest, AMessageShownWhileTheKeyboardIsUpIsReadWhole)
{
    ASSERT_NO_FATAL_FAILURE(reachFromPhoneMenu(kSyncInterval));
    ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kMinutesField.x, kMinutesField.y));
    ASSERT_TRUE(editing("30")) << client->lastFrame();
    keys("ctrl+a BackSpace");
    type("15");
    ASSERT_TRUE(editing("15")) << client->lastFrame();
    ASSERT_TRUE(resting()) << client->lastFrame();
    int width = 0, height = 0;
    const std::vector<uint32_t> before = client->screenPixels(width, height);
    ASSERT_TRUE(client->clickAt(kMinutesSave.x, kMinutesSave.y));
    // Below the status bar: the first and last rows that changed, and how
    // many pixels turned white there (the text and the spinner). A row of the
    // box changes across it; a lone pixel is a corner of a key or of the
    // field drawn again under a clip, not the box.
    const double scale = height / 480.0;
    const int keysTop = static_cast<int>(kKeyboardTop * scale);
    int first = -1, last = -1;
    long whitened = 0;
    const auto look = [&] {
        int w = 0, h = 0;
        const std::vector<uint32_t> now = client->screenPixels(w, h);
        if (w != width || h != height) return false;
        first = last = -1;
        whitened = 0;
        const auto bright = [](uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200; };
        for (int y = static_cast<int>(20 * scale); y < h; ++y) {
            int changed = 0;
            for (int x = 0; x < w; ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (now[at] == before[at]) continue;
                ++changed;
                whitened += bright(now[at]) && !bright(before[at]);
            }
            if (changed < 8 * scale) continue;
            if (first < 0) first = y;
            last = y;
        }
        return whitened > 50;
    };
    ASSERT_TRUE(waitUntil(look, kBound)) << whitened << " pixels turned white";
    EXPECT_GT(last - first, 60 * scale) << "rows " << first << " to " << last;
    EXPECT_LT(last, keysTop - 2 * scale) << "the box reaches the keys at row " << keysTop;
    EXPECT_NE(client->lastFrame().find(" keyboard"), std::string::npos) << client->lastFrame();
}

// Each field that takes a phone number or a code takes digits alone: letters
// typed at the desktop show none of them, and a paste holding one is refused
// whole while a paste of digits is taken.
struct NumberField {
    const char* name;
    std::vector<Step> road;  // from the login, or from Tom's phone's more menu
    bool fromPhoneMenu;
    CGPoint field;
    const char* typed;
    const char* shows;
    const char* refusedPaste;
};
void PrintTo(const NumberField& field, std::ostream* os) { *os << field.name; }
class NumberFieldTest : public EditingTest, public ::testing::WithParamInterface<NumberField> {};

TEST_P(NumberFieldTest, RefusesLettersTypedAndPasted)
{
    const NumberField& f = GetParam();
    if (f.fromPhoneMenu) {
        ASSERT_NO_FATAL_FAILURE(reachFromPhoneMenu(f.road.front()));
    } else {
        ASSERT_NO_FATAL_FAILURE(reachLogin());
        ASSERT_NO_FATAL_FAILURE(follow(f.road.front()));
    }
    for (size_t i = 1; i < f.road.size(); ++i) ASSERT_NO_FATAL_FAILURE(follow(f.road[i]));
    ASSERT_TRUE(client->waitForFrameWithout("transition", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(f.field.x, f.field.y));
    ASSERT_TRUE(editing("")) << client->lastFrame();
    type(f.typed);
    EXPECT_TRUE(editing(f.shows)) << client->lastFrame();
    keys("ctrl+a BackSpace");
    ASSERT_TRUE(editing("")) << client->lastFrame();
    ASSERT_TRUE(x.setClipboard(f.refusedPaste));
    keys("ctrl+v");
    ASSERT_TRUE(x.setClipboard(f.shows));
    keys("ctrl+v");
    EXPECT_TRUE(editing(f.shows)) << client->lastFrame();
}

INSTANTIATE_TEST_SUITE_P(
    Window, NumberFieldTest,
    ::testing::Values(NumberField{"SignUpNumber", {{kSignUp, traced<RegistViewController>()}}, false, kSignUpNumber, "139a1234 5678", "13912345678", "1391234567x"},
                      NumberField{"SignUpCode", {{kSignUp, traced<RegistViewController>()}}, false, kSignUpCode, "12c3-456", "123456", "12345x"},
                      NumberField{"FamilyNumber", {kFamilyNumbers, {kAddNumber, "UIAlertView"}}, true, kFamilyNumberField, "+137a1234 5678", "13712345678", "1371234567x"},
                      NumberField{"InvitationNumber", {kInvitations, {kInvite, traced<InviteFriendsViewController>()}, kByNumber}, true, kNumberField, "137a1234b5678", "13712345678", "1371234567x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters typed at the desktop into the sync interval's field, a number
// pad's, show none of them: the pad has no letter keys.
TEST_F(EditingTest, LettersTypedIntoANumberFieldShowNone)
{
    ASSERT_NO_FATAL_FAILURE(reachFromPhoneMenu(kSyncInterval));
    ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kMinutesField.x, kMinutesField.y));
    ASSERT_TRUE(editing("30")) << client->lastFrame();
    type("ab1c2");
    EXPECT_TRUE(editing("3012")) << client->lastFrame();
}

}  // namespace
}  // namespace windowtest
