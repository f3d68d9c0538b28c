/*
 * Puts a keyboard into a window as an ordinary subview and turns taps on its keys into the
 * window's text and key press events. Key positions come from tables laid out for one fixed width;
 * layKeys() scales them and rebuilds the key views from the page, the shift state and the return
 * label, so a change to any of these needs another layKeys(). showFor() and hideFrom() start a
 * slide and then post its notification. leaving_ and slideTo_ hold where the slide is headed, and
 * slides_ lets a newer slide outdate the end of an older one.
 */
#include "platform/uikit/NXKeyboardView.h"

#include "platform/uikit/NXMotion.h"

#include <algorithm>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

using Kind = NXKeyboardKey::Kind;

// The keys are laid out for the phone's 320 points across.
constexpr CGFloat kLaidWidth = 320;
// The letter and number pages: four rows of keys 42 high, 54 apart; a
// character key 26 wide, 32 apart.
constexpr CGFloat kRowTop[] = {6, 60, 114, 168};
constexpr CGFloat kKeyHeight = 42, kCharacterWidth = 26, kCharacterPitch = 32;
// The pad: three columns of four keys, 100 by 46, 6 apart.
constexpr CGFloat kPadWidth = 100, kPadHeight = 46, kPadGap = 6, kPadLeft = 4, kPadTop = 6;

// One key before scaling: its frame is in the 320-point layout. The order in the list becomes the
// order of the subviews, and so of keys().
struct Laid {
    Kind kind;
    NSString label;
    CGRect frame;
};

// Key i starts at x + pitch * i, so the gap between keys is pitch - width. Ten keys from 3 at
// pitch 32 put the last at 291 to 317, which leaves 3 points on the right as on the left. Each
// UTF-16 unit becomes a key, so a row can't hold characters that need two.
void characterRow(std::vector<Laid>& keys, const std::u16string& row, CGFloat x, CGFloat y, CGFloat width, CGFloat pitch)
{
    for (size_t i = 0; i < row.size(); ++i)
        keys.push_back({Kind::Character, NSString::stringWithCharacters(&row[i], 1),
                        CGRectMake(x + pitch * static_cast<CGFloat>(i), y, width, kKeyHeight)});
}

// The letters (shifted or not) or the numbers and punctuation, with the
// shift, delete, page, space and return keys round them.
std::vector<Laid> pageKeys(bool numbers, bool shifted, const NSString& returnLabel)
{
    std::vector<Laid> keys;
    if (numbers) {
        characterRow(keys, u"1234567890", 3, kRowTop[0], kCharacterWidth, kCharacterPitch);
        characterRow(keys, u"-/:;()$&@\"", 3, kRowTop[1], kCharacterWidth, kCharacterPitch);
        characterRow(keys, u".,?!'", 51, kRowTop[2], 38, 45);
    } else {
        // Shifts by the distance from 'a' to 'A', which holds for rows of plain a to z and nothing
        // else.
        const auto letters = [&](std::u16string row) {
            if (shifted) std::transform(row.begin(), row.end(), row.begin(), [](char16_t c) { return char16_t(c - u'a' + u'A'); });
            return row;
        };
        characterRow(keys, letters(u"qwertyuiop"), 3, kRowTop[0], kCharacterWidth, kCharacterPitch);
        characterRow(keys, letters(u"asdfghjkl"), 19, kRowTop[1], kCharacterWidth, kCharacterPitch);
        keys.push_back({Kind::Shift, "\u21E7", CGRectMake(3, kRowTop[2], 42, kKeyHeight)});
        // Seven keys from 51 end at 269, which leaves 6 points before the delete key at 275; the
        // five wider punctuation keys of the number page end at 269 too.
        characterRow(keys, letters(u"zxcvbnm"), 51, kRowTop[2], kCharacterWidth, kCharacterPitch);
    }
    keys.push_back({Kind::Delete, "\u232B", CGRectMake(275, kRowTop[2], 42, kKeyHeight)});
    keys.push_back({Kind::Page, numbers ? "ABC" : "123", CGRectMake(3, kRowTop[3], 77, kKeyHeight)});
    keys.push_back({Kind::Space, "space", CGRectMake(84, kRowTop[3], 152, kKeyHeight)});
    keys.push_back({Kind::Return, returnLabel, CGRectMake(240, kRowTop[3], 77, kKeyHeight)});
    return keys;
}

// Digits 1 to 9 in rows of three, 0 under 8, delete beside it.
std::vector<Laid> padKeys()
{
    std::vector<Laid> keys;
    const auto at = [](int column, int row) {
        return CGRectMake(kPadLeft + (kPadWidth + kPadGap) * column, kPadTop + (kPadHeight + kPadGap) * row, kPadWidth, kPadHeight);
    };
    // Digit 6 gives column 5 % 3 = 2 and row 5 / 3 = 1, so its key lies at x 4 + 106 * 2 = 216, y
    // 6 + 52 = 58.
    for (int digit = 1; digit <= 9; ++digit)
        keys.push_back({Kind::Character, NSString(std::to_string(digit)), at((digit - 1) % 3, (digit - 1) / 3)});
    keys.push_back({Kind::Character, "0", at(1, 3)});
    keys.push_back({Kind::Delete, "\u232B", at(2, 3)});
    return keys;
}

NSString returnLabelFor(UIReturnKeyType type)
{
    switch (type) {
    case UIReturnKeyGo:
        return "Go";
    case UIReturnKeyDone:
        return "Done";
    default:
        return "return";
    }
}

// Where the keyboard rests while down: just under the screen's bottom edge.
CGRect belowScreen()
{
    const CGRect up = NXKeyboardFrame();
    return CGRectOffset(up, 0, up.size.height);
}

void post(const NSString& name, CGRect begin, CGRect end)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(
        name, nullptr, {{UIKeyboardFrameBeginUserInfoKey, NSBox<CGRect>::box(begin)}, {UIKeyboardFrameEndUserInfoKey, NSBox<CGRect>::box(end)}});
}

}  // namespace

// Looks through the window's direct subviews, so a keyboard that is sliding out is still found
// until endSlide() removes it. The pointer doesn't own the view.
NXKeyboardView* NXKeyboardView::of(const UIWindow& window)
{
    for (const auto& view : window.subviews())
        if (auto* keyboard = dynamic_cast<NXKeyboardView*>(view.get())) return keyboard;
    return nullptr;
}

// Answers with the slide's target rather than the current frame, so the value is already the
// resting one while the keyboard is still moving.
CGRect NXKeyboardView::coverOf(const UIWindow& window)
{
    const NXKeyboardView* keyboard = of(window);
    return keyboard && !keyboard->leaving_ ? keyboard->slideTo_ : CGRectZero;
}

void NXKeyboardView::showFor(UITextField& field)
{
    UIWindow* window = field.window();
    if (!window) return;
    auto keyboard = of(*window) ? std::static_pointer_cast<NXKeyboardView>(of(*window)->self()) : nullptr;
    // A keyboard on its way out counts as coming again: it turns round from where it is. One
    // already up, or on its way up, just gets new keys, with no slide and no notification.
    const bool comes = !keyboard || keyboard->leaving_;
    if (!keyboard) {
        keyboard = UIView::initWithFrame<NXKeyboardView>(belowScreen());
        window->addSubview(keyboard);
    }
    const bool pad = field.keyboardType == UIKeyboardTypeNumberPad || field.keyboardType == UIKeyboardTypePhonePad;
    // Page and shift start afresh at each call, so nothing carries over from the field before.
    keyboard->home_ = pad ? Page::Pad : field.keyboardType == UIKeyboardTypeNumbersAndPunctuation ? Page::Numbers : Page::Letters;
    keyboard->page_ = keyboard->home_;
    keyboard->shifted_ = false;
    keyboard->returnLabel_ = returnLabelFor(field.returnKeyType);
    keyboard->layKeys();
    if (!comes) return;
    const CGRect from = keyboard->frame();
    // The slide starts before the notification goes out, so an observer that asks coverOf()
    // already gets the final rectangle.
    keyboard->slide(NXKeyboardFrame(), false);
    post(UIKeyboardWillShowNotification, from, NXKeyboardFrame());
}

void NXKeyboardView::hideFrom(UIWindow& window)
{
    NXKeyboardView* keyboard = of(window);
    if (!keyboard || keyboard->leaving_) return;
    // Holds the view through the notification, whose observers may change the window. As leaving_
    // is set by then, a hideFrom() called from one of them returns at once.
    auto keep = keyboard->self();
    const CGRect from = keyboard->frame();
    keyboard->slide(belowScreen(), true);
    post(UIKeyboardWillHideNotification, from, belowScreen());
}

std::vector<NXKeyboardKey*> NXKeyboardView::keys() const
{
    std::vector<NXKeyboardKey*> keys;
    for (const auto& view : subviews())
        if (auto* key = dynamic_cast<NXKeyboardKey*>(view.get())) keys.push_back(key);
    return keys;
}

void NXKeyboardView::layKeys()
{
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    // Widths and x positions stretch with the view while heights and y stay: at 640 points across
    // the factor is 2, and a key at 291, 26 wide, goes to 582, 52 wide. The view therefore needs
    // its width before its keys are laid.
    const CGFloat across = bounds().size.width / kLaidWidth;
    const auto laid = page_ == Page::Pad ? padKeys() : pageKeys(page_ == Page::Numbers, shifted_, returnLabel_);
    for (const Laid& l : laid) {
        const CGRect f = l.frame;
        auto key = NXKeyboardKey::key(l.kind, l.label, CGRectMake(f.origin.x * across, f.origin.y, f.size.width * across, f.size.height));
        key->setSelected(l.kind == Kind::Shift && shifted_);
        key->addTarget(self(), NX_SEL(NXKeyboardView, pressed), UIControlEventTouchUpInside);
        addSubview(key);
    }
}

void NXKeyboardView::pressed(const id& sender)
{
    auto* key = dynamic_cast<NXKeyboardKey*>(sender.get());
    UIWindow* w = window();
    if (!key || !w) return;
    // The text or key press sent below may make the field give up the keyboard, and the members
    // are still used afterwards, so the view is held until the method returns.
    auto keep = self();
    const auto press = [w](UIKeyboardHIDUsage usage) {
        UIPressesEvent event({std::make_shared<UIPress>(std::make_shared<UIKey>(usage, 0))});
        w->sendEvent(event);
    };
    switch (key->kind()) {
    case Kind::Character:
        // The label is read before layKeys() replaces the keys, this one included. shifted_ is
        // tested after sending, so a showFor() run meanwhile, which clears it, isn't followed by a
        // second layout.
        w->sendText(key->label());
        // Shift holds for one letter, as the phone's.
        if (shifted_) {
            shifted_ = false;
            layKeys();
        }
        break;
    case Kind::Space:
        w->sendText(" ");
        break;
    case Kind::Delete:
        press(UIKeyboardHIDUsageKeyboardDeleteOrBackspace);
        break;
    case Kind::Return:
        press(UIKeyboardHIDUsageKeyboardReturnOrEnter);
        break;
    case Kind::Shift:
        shifted_ = !shifted_;
        layKeys();
        break;
    case Kind::Page:
        // Switches between letters and numbers; the pad has no page key. Clearing shift makes the
        // letters come back in lower case.
        page_ = page_ == Page::Letters ? Page::Numbers : Page::Letters;
        shifted_ = false;
        layKeys();
        break;
    }
}

void NXKeyboardView::drawRect(CGRect)
{
    // The plate: darker grey, a shade lighter at its top edge.
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 0.52, 0.54, 0.57, 1);
    CGContextFillRect(c, bounds());
    CGContextSetRGBFillColor(c, 0.64, 0.66, 0.69, 1);
    CGContextFillRect(c, CGRectMake(0, 0, bounds().size.width, 1));
}

// The view must already be in a window, as the motion is begun on it. The slide starts from the
// current frame, so one that turns round midway doesn't jump.
void NXKeyboardView::slide(CGRect to, bool leaving)
{
    UIWindow* w = window();
    leaving_ = leaving;
    slideTo_ = to;
    // Numbers this slide. If slide 1 starts at 0 and slide 2 at 0.1 s, the delayed end of slide 1
    // at 0.25 s finds slides_ at 2 and does nothing; slide 2 ends at 0.35 s.
    const unsigned slide = ++slides_;
    w->beginMotion(kSlideSeconds);
    const CGRect from = frame();
    const NXMotion path = NXMotion::ease(from.origin, to.origin, kSlideSeconds, NXEase::EaseInOut);
    std::weak_ptr<UIView> weak = self();
    // Replacing the handle lets go of the previous slide's motion, so two never move the view at
    // once. The closure holds the view weakly, because the view owns the handle and a strong
    // reference would keep both alive.
    frames_ = NXFrameClock::run([weak, path, to](NSTimeInterval t) {
        auto keyboard = weak.lock();
        if (!keyboard) return false;
        keyboard->setFrame(CGRectMake(path.at(t).x, path.at(t).y, to.size.width, to.size.height));
        return !path.endsBy(t);
    });
    nxuiAfterDelay(kSlideSeconds, [weak, slide] {
        auto keyboard = std::static_pointer_cast<NXKeyboardView>(weak.lock());
        if (keyboard && keyboard->slides_ == slide) keyboard->endSlide();
    });
}

void NXKeyboardView::endSlide()
{
    // The motion is let go first so that no later frame moves the view off its exact resting
    // place. Removal comes last, and the caller's shared pointer keeps the object alive through
    // it.
    frames_.reset();
    setFrame(slideTo_);
    if (leaving_) removeFromSuperview();
}
