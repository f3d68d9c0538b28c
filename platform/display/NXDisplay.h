#pragma once
// The key window in a desktop window: the views drawn as the snapshots draw
// them, the left button as one finger (with Alt held, two: the second
// mirrored about the screen's centre, pinching as they move), the wheel as
// scroll events to the view under the pointer, the keyboard as a hardware
// keyboard on the phone, the desktop's clipboard as its pasteboard. The main run loop
// sleeps in the window's event queue (NSRunLoopWaiter), so a client at rest
// takes no CPU; a frame is drawn only when something changed, at most once a
// display refresh, and only the changed rectangle is handed to SDL.
//
// The parts, a file each: the loop (NXWindowDisplay), where the frame shows
// (NXLetterbox) and how it is presented (NXFramePresent), its scale
// (NXWindowScale), the pointer (NXFinger, NXServerTime, NXLostFinger), the
// wheel (NXWheel), the keys (NXKeys), the clipboard (NXDesktopClipboard), the
// ending signals (NXEndingSignals), the trace (NXWindowTrace) and Xlib's
// errors (NXXErrors).

// Runs UIApplicationMain in a desktop window of 320 x 480 points at twice
// the desktop's own HiDPI factor, lowered until the whole phone screen fits
// the display's usable area (NXWindowScale.h; NX_WINDOW_SCALE forces a
// scale); the window manager may resize it (down to half the phone's
// points), and it shows the phone at its aspect between black bars. When the
// window loses the focus (or another program takes the keyboard), is
// minimised or hidden, a finger down is cancelled (NXLostFinger.h). Closing the
// window, SIGTERM, SIGINT and SIGHUP end the application as the user ends it
// (NXApplicationWillTerminate); the home folder's lock (NXTakeHomeForLife)
// goes with the window. Returns the application's status, or 1 with a line
// on stderr when no window can be opened.
//
// With NX_WINDOW_TRACE naming a file, each frame shown appends a line "frame
// N" followed by the controllers whose views are on screen and the
// descriptions of the views there that describe themselves (a map:
// "VIZMapView(zoom=N centre=X,Y)", " scale=S" added while a pinch runs,
// " drawing" while it takes no touch before its new picture shows,
// " loading" while its tiles are on their way), the alert's class when one shows, "keyboard"
// while a field edits, with "editing:" and its text unless it is a secure
// one, and "transition" while a screen slides (touches reach nothing then),
// after writing the client's own snapshot of that frame beside it
// ("<file>.png", but while a screen slides), for the window tests. A change of these with no frame (a
// slide's end, a map's last tile) writes a line too.
int NXWindowApplicationMain(int argc, char** argv);
