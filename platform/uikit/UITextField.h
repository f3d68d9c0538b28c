#pragma once
// The text field: text, placeholder, secure entry, keyboard, delegate and
// first responder, a caret and a selection, the edit menu and the standard
// editing actions. Every change of the text a person makes (typing, a
// deletion, a cut or a paste) goes through the delegate's should-change.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIStringDrawing.h"

class UILongPressGestureRecognizer;
class UITextField;

// Every step is the field's to take, as a finger or a key reaches it: only
// the field calls them (a test presses return through the keyboard's key).
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;

protected:
    friend class UITextField;
    virtual std::optional<bool> textFieldShouldBeginEditing(UITextField* tf) { return std::nullopt; }
    virtual void textFieldDidBeginEditing(UITextField* tf) {}
    virtual std::optional<bool> textFieldShouldEndEditing(UITextField* tf) { return std::nullopt; }
    virtual void textFieldDidEndEditing(UITextField* tf) {}
    virtual std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(UITextField* tf, NSRange range,
                                                                                          const NSString& string)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> textFieldShouldReturn(UITextField* tf) { return std::nullopt; }
};

enum UIKeyboardType : NSInteger {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
};
enum UIReturnKeyType : NSInteger { UIReturnKeyDefault = 0, UIReturnKeyGo = 1, UIReturnKeyDone = 9 };
enum UITextBorderStyle : NSInteger {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};
enum UITextAutocapitalizationType : NSInteger {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};
enum UITextAutocorrectionType : NSInteger {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};
enum UITextFieldViewMode : NSInteger { UITextFieldViewModeNever = 0, UITextFieldViewModeWhileEditing = 1, UITextFieldViewModeAlways = 3 };

class UITextField : public UIControl, public UIKeyInput {
public:
    static std::shared_ptr<UITextField> initWithFrame(CGRect frame) { return UIView::initWithFrame<UITextField>(frame); }

    NSString text() const { return text_; }
    // Setting the text in code asks no delegate and sends no event; the
    // caret goes to the end.
    void setText(const NSString& t);
    NXShown<UITextField, NSString> placeholder{this, NSString()};
    NXShown<UITextField, std::shared_ptr<UIFont>> font{this, UIFont::systemFontOfSize(17)};
    NXShown<UITextField, std::shared_ptr<UIColor>> textColor{this, UIColor::blackColor()};
    NXShown<UITextField, UITextAlignment> textAlignment{this, UITextAlignmentLeft};
    NXShown<UITextField, UITextBorderStyle> borderStyle{this, UITextBorderStyleNone};
    NXShown<UITextField, bool> secureTextEntry{this, false};
    UIKeyboardType keyboardType = UIKeyboardTypeDefault;
    UIReturnKeyType returnKeyType = UIReturnKeyDefault;
    UITextFieldViewMode clearButtonMode = UITextFieldViewModeNever;
    // How the keyboard treats what is typed (the test driver types literally).
    UITextAutocapitalizationType autocapitalizationType = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrectionType = UITextAutocorrectionTypeDefault;
    std::weak_ptr<UITextFieldDelegate> delegate;
    bool editing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return true; }
    // Only in a window, when the delegate agrees and the current first
    // responder lets go.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override { return editing_; }

    // The selection in UTF-16 units of the text; a caret is one of length 0.
    NSRange selectedRange() const;

    // The keyboard: typing replaces the selection or goes in at the caret,
    // Backspace takes the selection or the character before the caret. The
    // delegate may refuse a change; an accepted one sends editing-changed.
    // A number keyboard (number pad, phone pad, decimal pad) has keys for
    // digits and its few signs only: text with any other character, typed
    // at the desktop or pasted, is refused before the delegate hears of it.
    bool hasText() const override { return !text_.isNil() && text_.length() > 0; }
    void insertText(const NSString& typed) override;
    void deleteBackward() override;
    // The return key: asks the delegate, then sends editing-did-end-on-exit.
    void pressReturn();
    // A hardware keyboard's keys: the arrows, Home and End move the caret
    // (with Shift they extend the selection), Delete takes the character
    // after it, Return is the return key, Tab and Shift+Tab move the focus
    // to the next and previous field in reading order, Command (the
    // desktop's Ctrl) with A, C, X and V select all, copy, cut and paste.
    // Other keys go up the responder chain.
    void pressesBegan(const NSSetOfPresses& p, UIPressesEvent* e) override;

    // The standard editing actions, on the general pasteboard's text. A
    // secure field never gives its text away (no cut, no copy); a paste
    // goes through the delegate as typing does.
    bool canPerformAction(const SEL& action, const id& sender) const override;
    void cut(const id& sender) override;
    void copy(const id& sender) override;
    void paste(const id& sender) override;
    void select(const id& sender) override;
    void selectAll(const id& sender) override;

    // A tap starts editing and puts the caret where it landed; a press and
    // hold does the same and shows the edit menu.
    void touchesBegan(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    // The text (bullets for secure entry), or the placeholder in grey,
    // centred vertically inside the border style's frame.
    void drawRect(CGRect rect) override;
    // The corner radius of the face the border style draws, at its outer
    // edge (the bounds): a rounded face's background colour fills the face
    // alone, so that its corners show what lies under the field. 0 for a
    // square face or none.
    CGFloat faceRadius() const;
    // Leaving the window ends editing, whatever the delegate would say.
    void willMoveToWindow(UIWindow* newWindow) override;

private:
    // Asks the delegate, then replaces and leaves the caret after the
    // replacement; false when refused.
    bool replace(NSRange range, const NSString& replacement);
    // The caret to an index; extending keeps the selection's other end.
    void moveCaret(NSUInteger to, bool extend);
    // The index a character before or after `i` (a surrogate pair is one).
    NSUInteger characterBefore(NSUInteger i) const;
    NSUInteger characterAfter(NSUInteger i) const;
    NSUInteger textLength() const { return text_.isNil() ? 0 : text_.length(); }
    NSString selectedText() const;
    // The next (way 1) or previous (-1) field of the window in reading
    // order that takes the focus.
    void focusNeighbour(int way);
    void held(const id& recognizer);
    void showEditMenu();
    void hideEditMenu() const;
    // Drawing and hitting share where the text lies (UITextFieldDrawing.cpp).
    CGRect textLine() const;
    NSString shownText() const;
    CGFloat textStartX(CGRect line, CGFloat width) const;
    CGFloat offsetOf(NSUInteger index) const;
    NSUInteger indexAt(CGPoint p) const;
    // Scrolls the text so that the caret shows.
    void keepCaretInView();
    static inline bool handingOver_ = false;  // the focus moves to another field (main thread)
    NSString text_;
    bool editing_ = false;
    NSUInteger anchor_ = 0, caret_ = 0;  // the selection's fixed and moving ends
    CGFloat scroll_ = 0;                 // how far the text is scrolled left
    std::shared_ptr<UILongPressGestureRecognizer> hold_;
};
