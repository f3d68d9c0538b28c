// The keyboard a field brings up: where the window shows it, its keys
// tapped by a finger typing into the field as the desktop's keys do, the
// pad of number fields, its slide and its look.

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NXScreenLint.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NXKeyboardView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "tools/snapshot/Snapshot.h"

namespace {

const NSString kShift = "\u21E7", kDelete = "\u232B";

struct Returns : UITextFieldDelegate {
    int asked = 0;
    std::optional<bool> textFieldShouldReturn(UITextField*) override
    {
        ++asked;
        return true;
    }
};

// A field on the driver's window, tapped as a person starts editing it.
struct Screen {
    NXUITestDriver driver;
    std::shared_ptr<UITextField> field = UITextField::initWithFrame(CGRectMake(20, 60, 200, 31));

    explicit Screen(UIKeyboardType type = UIKeyboardTypeDefault)
    {
        field->borderStyle = UITextBorderStyleRoundedRect;
        field->keyboardType = type;
        driver.window()->addSubview(field);
        EXPECT_TRUE(driver.tap(field.get()));
        driver.letTransitionsEnd();
    }
    NXKeyboardView* keyboard() const { return NXKeyboardView::of(*driver.window()); }
    NXKeyboardKey* key(const NSString& label) const
    {
        for (NXKeyboardKey* k : keyboard() ? keyboard()->keys() : std::vector<NXKeyboardKey*>{})
            if (k->label() == label) return k;
        return nullptr;
    }
    // Each key by its label, tapped by a finger; false at a key not shown.
    bool tapKeys(const std::vector<NSString>& labels)
    {
        for (const auto& label : labels)
            if (!driver.tap(key(label))) return false;
        return true;
    }
    std::set<std::string> characterLabels() const
    {
        std::set<std::string> labels;
        for (NXKeyboardKey* k : keyboard()->keys())
            if (k->kind() == NXKeyboardKey::Kind::Character) labels.insert(k->label().str());
        return labels;
    }
};

}  // namespace

TEST(Keyboard, ShowsAtItsFrameAboveTheWindowWhileAFieldEdits)
{
    Screen screen;
    NXKeyboardView* keyboard = screen.keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->frame(), NXKeyboardFrame());
    EXPECT_EQ(screen.driver.window()->subviews().back().get(), keyboard);
    // A view the window is given later goes under it, an alert over it.
    screen.driver.window()->addSubview(UIView::initWithFrame(CGRectMake(0, 0, 320, 480)));
    EXPECT_EQ(screen.driver.window()->subviews().back().get(), keyboard);
    auto alert = UIAlertView::initWithTitle("Title", "Message", nullptr, "OK", {});
    alert->show();
    EXPECT_EQ(screen.driver.window()->subviews().back().get(), alert.get());
    EXPECT_TRUE(screen.driver.pressAlertButton(0));
    // Its labels read and are whole.
    for (const auto& finding : NXLintViewTree(screen.driver.window()))
        EXPECT_FALSE(finding.view && finding.view->isDescendantOfView(keyboard)) << NXLintDescription(finding);
}

TEST(Keyboard, TappedKeysTypeIntoTheFieldAsTheDesktopsKeysDo)
{
    struct Case {
        const char* name;
        std::vector<NSString> keys;
        const char* typed;
    };
    const Case cases[] = {
        {"letters, then a digit from the numbers page", {"a", "b", "123", "1"}, "ab1"},
        {"shift for one letter", {kShift, "A", "b"}, "Ab"},
        {"space and delete", {"a", "space", "b", kDelete, kDelete, "c"}, "ac"},
        {"back to the letters", {"123", "?", "ABC", "z"}, "?z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        EXPECT_TRUE(screen.tapKeys(c.keys));
        EXPECT_EQ(screen.field->text(), NSString(c.typed));
    }
}

TEST(Keyboard, TheReturnKeyAsksTheFieldsDelegate)
{
    Screen screen;
    auto returns = std::make_shared<Returns>();
    screen.field->delegate = returns;
    EXPECT_TRUE(screen.tapKeys({"return"}));
    EXPECT_EQ(returns->asked, 1);
}

TEST(Keyboard, NumberFieldsShowThePadOfDigits)
{
    const std::set<std::string> digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    struct Case {
        UIKeyboardType type;
        bool pad;
    };
    for (const auto& c : {Case{UIKeyboardTypeNumberPad, true}, Case{UIKeyboardTypePhonePad, true}, Case{UIKeyboardTypeDefault, false}}) {
        SCOPED_TRACE(c.type);
        Screen screen(c.type);
        EXPECT_EQ(screen.keyboard()->page() == NXKeyboardView::Page::Pad, c.pad);
        EXPECT_EQ(screen.characterLabels() == digits, c.pad);
        EXPECT_EQ(screen.key("q") == nullptr, c.pad);
        if (!c.pad) continue;
        EXPECT_TRUE(screen.tapKeys({"4", "2", kDelete, "7"}));
        EXPECT_EQ(screen.field->text(), NSString("47"));
    }
}

TEST(Keyboard, TheFocusMovingToANumberFieldTurnsThePageWithoutASlide)
{
    Screen screen;
    auto number = UITextField::initWithFrame(CGRectMake(20, 100, 200, 31));
    number->keyboardType = UIKeyboardTypeNumberPad;
    screen.driver.window()->addSubview(number);
    int shown = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(UIKeyboardWillShowNotification, nullptr,
                                                                          [&](const auto&) { ++shown; });
    EXPECT_TRUE(screen.driver.tap(number.get()));
    EXPECT_EQ(screen.keyboard()->page(), NXKeyboardView::Page::Pad);
    EXPECT_EQ(screen.key("q"), nullptr);
    EXPECT_NE(screen.key("0"), nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(screen.driver.window()->transitionRunning());
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST(Keyboard, SlidesInAndOutAndLeavesTheWindowOnceDown)
{
    NXUITestDriver driver;
    auto field = UITextField::initWithFrame(CGRectMake(20, 60, 200, 31));
    auto other = UITextField::initWithFrame(CGRectMake(20, 100, 200, 31));
    driver.window()->addSubview(field);
    driver.window()->addSubview(other);
    const CGRect up = NXKeyboardFrame(), down = CGRectOffset(up, 0, up.size.height);
    ASSERT_TRUE(field->becomeFirstResponder());
    NXKeyboardView* keyboard = NXKeyboardView::of(*driver.window());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->frame(), down);
    // What it covers is where it comes to rest, from the start of its slide.
    EXPECT_EQ(NXKeyboardView::coverOf(*driver.window()), up);
    // Half way through the slide: between down and up; pictures wait for it,
    // a finger does not: a tap meanwhile reaches the screen.
    driver.advanceClock(NXKeyboardView::kSlideSeconds / 2);
    EXPECT_GT(keyboard->frame().origin.y, up.origin.y);
    EXPECT_LT(keyboard->frame().origin.y, down.origin.y);
    EXPECT_TRUE(driver.window()->transitionRunning());
    EXPECT_TRUE(driver.tapAtWithoutWaiting(CGPointMake(100, 115)));
    EXPECT_TRUE(other->isFirstResponder());
    driver.advanceClock(NXKeyboardView::kSlideSeconds / 2);
    EXPECT_EQ(keyboard->frame(), up);
    EXPECT_FALSE(driver.window()->transitionRunning());
    ASSERT_TRUE(other->resignFirstResponder());
    EXPECT_EQ(NXKeyboardView::of(*driver.window()), keyboard);  // on its way down
    EXPECT_TRUE(CGRectIsEmpty(NXKeyboardView::coverOf(*driver.window())));
    driver.advanceClock(NXKeyboardView::kSlideSeconds);
    EXPECT_EQ(NXKeyboardView::of(*driver.window()), nullptr);
}

// The keyboard's look: light grey keys with rounded corners and dark labels
// on a darker grey plate; the number pad's digits.
TEST(Keyboard, Look)
{
    struct Case {
        const char* folder;
        UIKeyboardType type;
    };
    for (const auto& c : {Case{"keyboard-letters", UIKeyboardTypeDefault}, Case{"keyboard-number-pad", UIKeyboardTypeNumberPad}}) {
        SCOPED_TRACE(c.folder);
        Screen screen(c.type);
        EXPECT_TRUE(snapshot::viewMatchesExpected(screen.keyboard(), std::string("tests/platform/uikit/snapshots/") + c.folder, {}, 2));
    }
}
