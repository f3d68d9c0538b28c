#pragma once
// Events after which the button held on the window no longer belongs to it:
// the window lost the keyboard's focus (another window raised, a window
// switcher taking the keyboard), was minimised or hidden. A phone cancels
// its touches when the system takes the screen; so does the window.

union SDL_Event;

bool NXTakesTheFinger(const SDL_Event& e);
