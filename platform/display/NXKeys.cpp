#include "platform/display/NXKeys.h"

#include <SDL.h>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

UITextField* NXEditedField()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? dynamic_cast<UITextField*>(window->firstResponder()) : nullptr;
}

bool NXKeys::handle(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_TEXTINPUT:
        if (auto* field = NXEditedField()) NXKeyboardType(*field, NSString(e.text.text));
        return true;
    case SDL_KEYUP:
        altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
        return false;
    case SDL_KEYDOWN:
        altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (auto* field = NXEditedField()) {
            if (e.key.keysym.sym == SDLK_BACKSPACE) field->deleteBackward();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) field->pressReturn();
        }
        return true;
    default:
        return false;
    }
}
