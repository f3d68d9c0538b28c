#pragma once
// The keyboard as the phone's: typed text (UTF-8, so input methods work),
// Backspace and Return go to the field being edited; Alt is followed
// through the key events in their order, since a press with Alt held adds a
// second finger.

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
