// Editing a text field as a person does with a hardware keyboard and a
// finger: the caret and the selection, the editing keys, the clipboard both
// ways, the edit menu, and Tab through the fields of a screen.

#include <gtest/gtest.h>

#include <variant>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/MFMessageComposeViewController.h"
#include "platform/uikit/UIKey.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// A key with its modifiers, or text typed.
struct Key {
    UIKeyboardHIDUsage code;
    NSInteger modifiers = 0;
};
using Step = std::variant<Key, const char*>;

const Key kLeft{UIKeyboardHIDUsageKeyboardLeftArrow}, kRight{UIKeyboardHIDUsageKeyboardRightArrow};
const Key kShiftLeft{UIKeyboardHIDUsageKeyboardLeftArrow, UIKeyModifierShift};
const Key kShiftRight{UIKeyboardHIDUsageKeyboardRightArrow, UIKeyModifierShift};
const Key kHome{UIKeyboardHIDUsageKeyboardHome}, kEnd{UIKeyboardHIDUsageKeyboardEnd};
const Key kShiftHome{UIKeyboardHIDUsageKeyboardHome, UIKeyModifierShift};
const Key kShiftEnd{UIKeyboardHIDUsageKeyboardEnd, UIKeyModifierShift};
const Key kBackspace{UIKeyboardHIDUsageKeyboardDeleteOrBackspace}, kDelete{UIKeyboardHIDUsageKeyboardDeleteForward};
const Key kSelectAll{UIKeyboardHIDUsageKeyboardA, UIKeyModifierCommand};
const Key kCopy{UIKeyboardHIDUsageKeyboardC, UIKeyModifierCommand};
const Key kCut{UIKeyboardHIDUsageKeyboardX, UIKeyModifierCommand};
const Key kPaste{UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand};
const Key kTab{UIKeyboardHIDUsageKeyboardTab}, kShiftTab{UIKeyboardHIDUsageKeyboardTab, UIKeyModifierShift};

// A field on the driver's window, being edited with the text typed into it.
struct Screen {
    NXUITestDriver driver;
    std::shared_ptr<UITextField> field = UITextField::initWithFrame(CGRectMake(20, 60, 200, 31));

    explicit Screen(const NSString& typed)
    {
        field->borderStyle = UITextBorderStyleRoundedRect;
        driver.window()->addSubview(field);
        EXPECT_TRUE(driver.type(field.get(), typed));
    }
    void run(const std::vector<Step>& steps)
    {
        for (const auto& step : steps) {
            if (const auto* key = std::get_if<Key>(&step))
                driver.pressKey(key->code, key->modifiers);
            else
                driver.window()->sendText(std::get<const char*>(step));
        }
    }
};

// A delegate with a field's usual rules: digits only, at most `limit` of them.
struct DigitsOnly : UITextFieldDelegate {
    NSUInteger limit = 6;
    std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                  const NSString& s) override
    {
        for (NSUInteger i = 0; i < s.length(); ++i)
            if (s.characterAtIndex(i) < '0' || s.characterAtIndex(i) > '9') return false;
        return tf->text().length() - range.length + s.length() <= limit;
    }
};

// A view that records the keys reaching it up the responder chain.
struct KeyWatcher : UIView {
    std::vector<UIKeyboardHIDUsage> heard;
    void pressesBegan(const NSSetOfPresses& p, UIPressesEvent* e) override
    {
        for (const auto& press : p) heard.push_back(press->key()->keyCode());
    }
};

// The titles of the edit menu's buttons while it shows.
std::vector<std::string> menuTitles()
{
    std::vector<std::string> titles;
    if (UIView* bar = UIMenuController::sharedMenuController().menuView())
        for (const auto& v : bar->subviews())
            if (auto* b = dynamic_cast<UIButton*>(v.get())) titles.push_back(b->currentTitle().str());
    return titles;
}

UIButton* menuButton(const std::string& title)
{
    if (UIView* bar = UIMenuController::sharedMenuController().menuView())
        for (const auto& v : bar->subviews())
            if (auto* b = dynamic_cast<UIButton*>(v.get()); b && b->currentTitle().str() == title) return b;
    return nullptr;
}

}  // namespace

// Each editing key acts at the caret or on the selection, and typing
// replaces the selection.
TEST(TextEditing, KeysMoveTheCaretExtendTheSelectionAndEditThere)
{
    struct Case {
        const char* typed;
        std::vector<Step> steps;
        const char* text;
        NSRange selected;
    };
    const Case cases[] = {
        {"12345", {kLeft, kLeft, "9"}, "123945", {4, 0}},
        {"12345", {kHome, "0"}, "012345", {1, 0}},
        {"12345", {kHome, kRight, kEnd, "6"}, "123456", {6, 0}},
        {"12345", {kLeft, kLeft, kBackspace}, "1245", {2, 0}},
        {"12345", {kHome, kDelete, kDelete}, "345", {0, 0}},
        {"12345", {kDelete}, "12345", {5, 0}},
        {"12345", {kHome, kBackspace}, "12345", {0, 0}},
        {"12345", {kShiftLeft, kShiftLeft}, "12345", {3, 2}},
        {"12345", {kShiftLeft, kShiftLeft, "9"}, "1239", {4, 0}},
        {"12345", {kLeft, kShiftHome, kBackspace}, "5", {0, 0}},
        {"12345", {kHome, kShiftRight, kShiftEnd, kShiftLeft}, "12345", {0, 4}},
        {"12345", {kHome, kRight, kShiftEnd, kDelete}, "1", {1, 0}},
        {"12345", {kShiftLeft, kShiftLeft, kLeft, "x"}, "123x45", {4, 0}},
        {"12345", {kHome, kShiftRight, kShiftRight, kRight, "x"}, "12x345", {3, 0}},
        {"12345", {kSelectAll}, "12345", {0, 5}},
        {"12345", {kLeft, kSelectAll, "7"}, "7", {1, 0}},
        // A pair of surrogates is one character to the keys.
        {"a\U0001F600b", {kLeft, kBackspace}, "ab", {1, 0}},
        {"a\U0001F600b", {kHome, kRight, kShiftRight}, "a\U0001F600b", {1, 2}},
        {"a\U0001F600b", {kHome, kRight, kDelete}, "ab", {1, 0}},
    };
    for (const auto& c : cases) {
        Screen screen(c.typed);
        screen.run(c.steps);
        EXPECT_EQ(screen.field->text(), c.text) << c.typed << ", case ending in " << c.text;
        EXPECT_EQ(screen.field->selectedRange(), c.selected) << c.typed << ", case ending in " << c.text;
    }
}

// Keys a field does not use go up the responder chain; Return is still the
// return key.
TEST(TextEditing, KeysTheFieldDoesNotUseGoUpTheResponderChain)
{
    NXUITestDriver driver;
    auto watcher = std::make_shared<KeyWatcher>();
    watcher->setFrame(CGRectMake(0, 0, 320, 200));
    auto field = UITextField::initWithFrame(CGRectMake(20, 60, 200, 31));
    watcher->addSubview(field);
    driver.window()->addSubview(watcher);
    ASSERT_TRUE(driver.type(field.get(), "ab"));
    driver.pressKey(UIKeyboardHIDUsageKeyboardX);  // no Command: typed text comes as text input
    driver.pressKey(UIKeyboardHIDUsageKeyboardLeftArrow);
    EXPECT_EQ(watcher->heard, std::vector<UIKeyboardHIDUsage>{UIKeyboardHIDUsageKeyboardX});
    EXPECT_EQ(field->text(), "ab");
    driver.pressKey(UIKeyboardHIDUsageKeyboardReturnOrEnter);
    EXPECT_TRUE(field->isFirstResponder()) << "Return with no delegate keeps editing, as before";
}

// Ctrl+C and Ctrl+X put the selection on the pasteboard, Ctrl+V puts the
// pasteboard's text at the caret or over the selection, through the
// delegate's rules: a paste it refuses changes nothing. A secure field gives
// nothing away.
TEST(TextEditing, TheClipboardKeysCopyCutAndPasteThroughTheFieldsRules)
{
    Screen screen("123456");
    auto digits = std::make_shared<DigitsOnly>();
    screen.field->delegate = digits;
    auto& board = UIPasteboard::generalPasteboard();
    screen.run({kShiftLeft, kShiftLeft, kCopy});
    EXPECT_EQ(board.string(), "56");
    screen.run({kHome, kPaste});
    EXPECT_EQ(screen.field->text(), "123456") << "past the limit of six digits";
    screen.run({kShiftRight, kShiftRight, kCut});
    EXPECT_EQ(screen.field->text(), "3456");
    EXPECT_EQ(board.string(), "12");
    screen.run({kEnd, kPaste});
    EXPECT_EQ(screen.field->text(), "345612");
    EXPECT_EQ(screen.field->selectedRange(), NSMakeRange(6, 0));
    board.setString("7a");
    screen.run({kSelectAll, kPaste});
    EXPECT_EQ(screen.field->text(), "345612") << "not digits only";
    board.setString("42");
    screen.run({kPaste});
    EXPECT_EQ(screen.field->text(), "42") << "the paste replaces the selection";

    screen.field->secureTextEntry = true;
    board.setString("kept");
    screen.run({kSelectAll, kCopy, kCut});
    EXPECT_EQ(board.string(), "kept");
    EXPECT_EQ(screen.field->text(), "42");
    screen.run({kPaste});
    EXPECT_EQ(screen.field->text(), "42") << "the delegate refuses letters";
    board.setString("9");
    screen.run({kPaste});
    EXPECT_EQ(screen.field->text(), "9") << "a secure field takes a paste";
}

// A number keyboard has keys for the digits and its few signs only (the
// platform's UIKeyboardType: the number pad's 0 to 9, the phone pad's * and
// # with its "+*#" page's +, the decimal pad's point): what it has no key
// for, typed at the desktop, is not typed, and a paste holding any of it is
// refused whole. The other keyboards type anything.
TEST(TextEditing, ANumberKeyboardTakesOnlyWhatItsKeysType)
{
    struct Case {
        UIKeyboardType keyboard;
        const char* typed;
        const char* pasted;  // after the typing, when not null
        const char* text;
    };
    const Case cases[] = {
        {UIKeyboardTypeNumberPad, "15x", nullptr, "15"},
        {UIKeyboardTypeNumberPad, "1.5 -2", nullptr, "152"},
        {UIKeyboardTypeNumberPad, "3", "15x", "3"},
        {UIKeyboardTypeNumberPad, "3", "\u5341\u4E94", "3"},
        {UIKeyboardTypeNumberPad, "3", "45", "345"},
        {UIKeyboardTypePhonePad, "+86 138*#a", nullptr, "+86138*#"},
        {UIKeyboardTypePhonePad, "1", "38-0013", "1"},
        {UIKeyboardTypePhonePad, "1", "3800138000", "13800138000"},
        {UIKeyboardTypeDecimalPad, "1.5e", nullptr, "1.5"},
        {UIKeyboardTypeDecimalPad, "1", ",5", "1"},
        {UIKeyboardTypeDefault, "15x", "ten", "15xten"},
        {UIKeyboardTypeNumbersAndPunctuation, "1 5", "x", "1 5x"},
    };
    for (const auto& c : cases) {
        Screen screen("");
        screen.field->keyboardType = c.keyboard;
        screen.run({c.typed});
        if (c.pasted) {
            UIPasteboard::generalPasteboard().setString(c.pasted);
            screen.run({kPaste});
        }
        EXPECT_EQ(screen.field->text(), c.text) << "keyboard " << c.keyboard << ", typed " << c.typed;
    }
}

// A screen presented over a field being edited covers it: the field lets go
// of the keyboard, and keys typed then reach no field under it. The message
// composer's body takes the keyboard as the composer shows, and the keys.
TEST(TextEditing, AScreenPresentedOverAnEditedFieldTakesTheKeysFromIt)
{
    for (const bool composer : {false, true}) {
        SCOPED_TRACE(composer ? "the message composer" : "a plain screen");
        NXUITestDriver driver;
        auto screen = UIViewController::init();
        driver.show(screen);
        auto field = UITextField::initWithFrame(CGRectMake(20, 60, 200, 31));
        screen->view()->addSubview(field);
        ASSERT_TRUE(driver.type(field.get(), "12"));
        std::shared_ptr<UIViewController> presented = UIViewController::init();
        if (composer) {
            auto message = MFMessageComposeViewController::init();
            message->setBody("Hello");
            presented = message;
        }
        screen->presentModalViewController(presented, true);
        driver.letSlidesEnd();  // typed once the screen has come up
        driver.window()->sendText("3");
        driver.pressKey(UIKeyboardHIDUsageKeyboardDeleteOrBackspace);
        driver.window()->sendText("45");
        EXPECT_EQ(field->text(), "12");
        EXPECT_FALSE(field->isFirstResponder());
        auto* body = dynamic_cast<UITextField*>(driver.window()->firstResponder());
        if (!composer) {
            EXPECT_EQ(body, nullptr);
            continue;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isDescendantOfView(presented->view().get()));
        EXPECT_EQ(body->text(), "Hello45");
    }
}

// With a desktop's clipboard, the general pasteboard's text is the desktop's.
TEST(TextEditing, ThePasteboardsTextIsTheDesktopsClipboardWhileOneIsThere)
{
    Screen screen("0123");
    NSString desktop = "555";
    UIPasteboard::generalPasteboard().setDesktopClipboard({[&] { return desktop; }, [&](const NSString& t) { desktop = t; }});
    screen.run({kPaste});
    EXPECT_EQ(screen.field->text(), "0123555");
    screen.run({kShiftHome, kCopy});
    EXPECT_EQ(desktop, "0123555");
    UIPasteboard::generalPasteboard().setDesktopClipboard({});
    EXPECT_TRUE(UIPasteboard::generalPasteboard().string().isNil()) << "the desktop's text stays the desktop's";
}

// A tap puts the caret at the character boundary nearest the finger.
TEST(TextEditing, ATapPutsTheCaretWhereItLands)
{
    Screen screen("1234567");
    UITextField& field = *screen.field;
    const CGPoint middle = field.convertPoint(CGPointMake(field.bounds().size.width / 2, 15), nullptr);
    // The rounded field's text starts 7 points in.
    const CGFloat start = field.frame().origin.x + 7;
    struct Case {
        CGFloat x;
        NSUInteger caret;
    };
    const CGFloat three = sizeWithFont("123", field.font).width;
    for (const Case& c : {Case{start + three + 1, 3}, Case{start + 1, 0}, Case{start + 190, 7}, Case{start + three - 2, 3}}) {
        ASSERT_TRUE(screen.driver.tapAt(CGPointMake(c.x, middle.y)));
        EXPECT_EQ(field.selectedRange(), NSMakeRange(c.caret, 0)) << "at x " << c.x;
    }
    screen.run({"x"});
    EXPECT_EQ(field.text(), "123x4567");
}

// A press and hold shows the edit menu over the field with what can be done
// there; its Paste and Copy act as the keys do, Select All brings it back
// for the selection, and a secure field offers no Cut or Copy.
TEST(TextEditing, APressAndHoldShowsTheEditMenuWhoseButtonsAct)
{
    Screen screen("0571");
    UITextField& field = *screen.field;
    field.resignFirstResponder();
    UIPasteboard::generalPasteboard().setString("8888");
    ASSERT_TRUE(screen.driver.pressAndHold(&field, 0.6));
    EXPECT_TRUE(field.isFirstResponder());
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Select", "Select All", "Paste"}));
    UIView* bar = UIMenuController::sharedMenuController().menuView();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(CGRectGetMaxY(bar->frame()), field.frame().origin.y) << "over the field";
    ASSERT_TRUE(screen.driver.tap(menuButton("Paste")));
    EXPECT_FALSE(UIMenuController::sharedMenuController().menuVisible());
    EXPECT_EQ(field.text(), "05718888") << "at the caret, at the end of the text the finger held past";

    ASSERT_TRUE(screen.driver.pressAndHold(&field, 0.6));
    ASSERT_TRUE(screen.driver.tap(menuButton("Select All")));
    EXPECT_EQ(field.selectedRange(), NSMakeRange(0, 8));
    EXPECT_EQ(menuTitles(), (std::vector<std::string>{"Cut", "Copy", "Paste"}));
    UIPasteboard::generalPasteboard().setString("x");
    ASSERT_TRUE(screen.driver.tap(menuButton("Copy")));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "05718888");

    field.secureTextEntry = true;
    ASSERT_TRUE(screen.driver.pressAndHold(&field, 0.6));
    ASSERT_TRUE(screen.driver.tap(menuButton("Select All")));
    EXPECT_EQ(menuTitles(), std::vector<std::string>{"Paste"});
    // A tap elsewhere in the field takes the menu away.
    ASSERT_TRUE(screen.driver.tap(&field));
    EXPECT_FALSE(UIMenuController::sharedMenuController().menuVisible());
}

// Tab goes to the next field of the screen in reading order (top to bottom,
// left to right, whatever the views' order), Shift+Tab to the previous,
// round the screen; hidden and disabled fields and those of another screen
// are passed over.
TEST(TextEditing, TabGoesThroughTheFieldsInReadingOrder)
{
    NXUITestDriver driver;
    auto screen = UIViewController::init();
    driver.show(screen);
    auto field = [&](CGFloat x, CGFloat y) {
        auto f = UITextField::initWithFrame(CGRectMake(x, y, 120, 31));
        screen->view()->addSubview(f);
        return f;
    };
    auto bottom = field(20, 300), topRight = field(180, 60), topLeft = field(20, 60), middle = field(20, 180);
    auto hidden = field(180, 180), disabled = field(20, 240);
    hidden->setHidden(true);
    disabled->setEnabled(false);
    // The fields of another screen on the window are not this one's.
    auto other = UIViewController::init();
    other->view()->setFrame(CGRectMake(0, 400, 320, 80));
    other->view()->addSubview(UITextField::initWithFrame(CGRectMake(20, 10, 120, 31)));
    driver.window()->addSubview(other->view());
    ASSERT_TRUE(driver.type(topLeft.get(), ""));
    const std::vector<std::pair<Key, UITextField*>> steps = {
        {kTab, topRight.get()}, {kTab, middle.get()},        {kTab, bottom.get()},
        {kTab, topLeft.get()},  {kShiftTab, bottom.get()},   {kShiftTab, middle.get()},
    };
    for (const auto& [key, expected] : steps) {
        driver.pressKey(key.code, key.modifiers);
        EXPECT_TRUE(expected->isFirstResponder()) << "the field at " << expected->frame().origin.x << ", " << expected->frame().origin.y;
    }
}

// The caret is drawn where it is and the text scrolls to keep it in view:
// at Home in a text longer than the field, its beginning shows; a selection
// shows highlighted.
TEST(TextEditing, TheCaretIsDrawnWhereItIsAndKeptInView)
{
    NXUITestDriver driver;
    auto host = UIView::initWithFrame(CGRectMake(0, 0, 160, 40));
    host->setBackgroundColor(UIColor::whiteColor());
    auto field = UITextField::initWithFrame(CGRectMake(10, 5, 140, 30));
    field->borderStyle = UITextBorderStyleRoundedRect;
    host->addSubview(field);
    driver.window()->addSubview(host);
    ASSERT_TRUE(driver.type(field.get(), "13800138000 parent@example.com"));
    driver.pressKey(UIKeyboardHIDUsageKeyboardHome);
    driver.pressKey(UIKeyboardHIDUsageKeyboardRightArrow, UIKeyModifierShift);
    driver.pressKey(UIKeyboardHIDUsageKeyboardRightArrow, UIKeyModifierShift);
    EXPECT_TRUE(snapshot::viewMatchesExpected(host.get(), "tests/platform/uikit/snapshots/text-field-selection-at-its-start", {}, 2));
    driver.pressKey(UIKeyboardHIDUsageKeyboardEnd);
    for (int i = 0; i < 12; ++i) driver.pressKey(UIKeyboardHIDUsageKeyboardLeftArrow);
    EXPECT_TRUE(snapshot::viewMatchesExpected(host.get(), "tests/platform/uikit/snapshots/text-field-caret-inside-past-its-end", {}, 2));
}
