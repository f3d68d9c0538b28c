#pragma once
// Events after which the button held on the window no longer belongs to it:
// the window lost the keyboard's focus (another window raised, a window
// switcher), was minimised or hidden, or another program took the pointer
// (an X pointer grab, whose release goes to that program). A phone cancels
// its touches when the system takes the screen; so does the window.

union SDL_Event;

bool NXTakesTheFinger(const SDL_Event& e);
