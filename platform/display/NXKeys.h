#pragma once
// The keyboard as a hardware keyboard on the phone: typed text (UTF-8, so
// input methods work) goes to the first responder that takes text, and each
// key pressed to the first responder as a press passed up the responder
// chain (the desktop's Ctrl arrives as Command). Alt is followed through the
// key events in their order, since a press with Alt held adds a second
// finger.

union SDL_Event;
class UITextField;

class NXKeys {
public:
    // An event handled if it is text input or a key: whether it changed
    // anything the loop should look at (a key let go does not).
    bool handle(const SDL_Event& e);
    bool altHeld() const { return altHeld_; }

private:
    bool altHeld_ = false;
};

// The key window's text field that is first responder, if any.
UITextField* NXEditedField();
