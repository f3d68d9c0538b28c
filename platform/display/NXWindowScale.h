#pragma once
// How many pixels of the window show each of the phone's points, so that the
// whole phone screen can be reached on the display the window opens on.
// NX_WINDOW_SCALE (a whole number from 1) forces it. Otherwise it is twice
// the desktop's own factor (GDK_SCALE; else Xft.dpi over 96; else SDL's DPI
// of the display over 96), rounded down so that the window is never larger
// than the desktop asks, then lowered until the phone screen fits the
// display's usable area (what panels and docks leave), never below 1.

struct SDL_Window;
class NXXConnection;

// The scale for the window, opened (hidden) on its display.
int NXWindowScale(SDL_Window* window, const NXXConnection& x);
