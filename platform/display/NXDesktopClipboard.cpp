#include "platform/display/NXDesktopClipboard.h"

#include <SDL.h>

#include "platform/uikit/UIPasteboard.h"

void NXUseDesktopClipboard()
{
    UIPasteboard::generalPasteboard().setDesktopClipboard({
        [] {
            // SDL answers "" both for an empty clipboard and for one that
            // holds no text; either pastes nothing.
            char* text = SDL_GetClipboardText();
            NSString read = text && *text ? NSString(text) : NSString();
            SDL_free(text);
            return read;
        },
        [](const NSString& text) { SDL_SetClipboardText(text.isNil() ? "" : text.UTF8String()); },
    });
}

void NXLeaveDesktopClipboard() { UIPasteboard::generalPasteboard().setDesktopClipboard({}); }
