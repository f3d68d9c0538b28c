#include "platform/display/NXKeys.h"

#include <SDL.h>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKey.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

UITextField* NXEditedField()
{
    auto window = UIApplication::sharedApplication().keyWindow();
    return window ? dynamic_cast<UITextField*>(window->firstResponder()) : nullptr;
}

namespace {

// The phone keyboard's key for a desktop key: letters by what the layout
// writes on them (Ctrl+V pastes whichever key bears the V), the others by
// their place, whose SDL scancode is the same usage code.
UIKeyboardHIDUsage usageOf(const SDL_Keysym& key)
{
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return static_cast<UIKeyboardHIDUsage>(UIKeyboardHIDUsageKeyboardA + (key.sym - SDLK_a));
    return static_cast<UIKeyboardHIDUsage>(key.scancode);
}

// The desktop's Ctrl (and the Super key, a Mac keyboard's Command) is the
// phone keyboard's Command, which its editing shortcuts use.
NSInteger modifiersOf(const SDL_Keysym& key)
{
    NSInteger flags = 0;
    if (key.mod & KMOD_SHIFT) flags |= UIKeyModifierShift;
    if (key.mod & (KMOD_CTRL | KMOD_GUI)) flags |= UIKeyModifierCommand;
    if (key.mod & KMOD_ALT) flags |= UIKeyModifierAlternate;
    return flags;
}

}  // namespace

bool NXKeys::handle(const SDL_Event& e)
{
    auto window = UIApplication::sharedApplication().keyWindow();
    switch (e.type) {
    case SDL_TEXTINPUT:
        if (window) window->sendText(NSString(e.text.text));
        return true;
    case SDL_KEYUP:
        altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
        return false;
    case SDL_KEYDOWN: {
        altHeld_ = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (!window) return true;
        UIPressesEvent event({std::make_shared<UIPress>(std::make_shared<UIKey>(usageOf(e.key.keysym), modifiersOf(e.key.keysym)))});
        window->sendEvent(event);
        return true;
    }
    default:
        return false;
    }
}
