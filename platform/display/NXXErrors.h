#pragma once
// The window's Xlib error handler, put in front of SDL's once SDL's video is
// up (a no-op off the X11 driver).
void NXHandleLateXErrors();
