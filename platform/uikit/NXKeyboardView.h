#pragma once
// The phone's keyboard as its window shows it while a text field is first
// responder: a darker grey plate at NXKeyboardFrame() with keys a finger
// taps, above every view of the window but its alerts and sheets. Its
// pages: letters with shift, and numbers with punctuation, for most fields;
// a pad of digits for the number and phone pads. A key types into the
// window's first responder by the way the desktop's keys reach it (text
// through UIWindow::sendText, Backspace and Return as key presses), so what
// a field does with a key is the same whichever keyboard it came from.
// It slides in from the screen's bottom edge as the will-show notification
// goes out and back down as the will-hide one does, for kSlideSeconds on the
// main run loop's clock (UIWindow::beginMotion: a finger still reaches the
// screen, pictures wait for the keyboard to rest).

#include <memory>
#include <vector>

#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/NXKeyboardKey.h"
#include "platform/uikit/UIView.h"

class UITextField;

class NXKeyboardView : public UIView {
public:
    // The keyboard's slide in or out, as the phone's will-show and will-hide
    // notifications give it (their animation duration).
    static constexpr NSTimeInterval kSlideSeconds = 0.25;

    enum class Page { Letters, Numbers, Pad };

    // The window's keyboard while it shows (sliding included), else nullptr.
    static NXKeyboardView* of(const UIWindow& window);
    // The part of the window its keyboard covers once at rest, in the
    // window's coordinates, while it is up or on its way up; CGRectZero while
    // it is down or on its way down. What lies there is hidden by the keys.
    static CGRect coverOf(const UIWindow& window);
    // The keyboard for the field now first responder: its keys laid out for
    // the field's keyboard type and return key; when it was down, it slides
    // in and will-show is posted.
    static void showFor(UITextField& field);
    // The window's keyboard slides out, will-hide posted; it leaves the
    // window once down.
    static void hideFrom(UIWindow& window);

    Page page() const { return page_; }
    bool shifted() const { return shifted_; }
    std::vector<NXKeyboardKey*> keys() const;

    void drawRect(CGRect rect) override;

private:
    void layKeys();
    void pressed(const id& key);
    void slide(CGRect to, bool leaving);
    void endSlide();

    Page page_ = Page::Letters;
    Page home_ = Page::Letters;  // the page the field's keyboard type opens on
    bool shifted_ = false;
    NSString returnLabel_;
    bool leaving_ = false;
    CGRect slideTo_{};
    unsigned slides_ = 0;  // tells a slide's end from an earlier one's
    std::shared_ptr<NXFrameClock::Frames> frames_;
};
