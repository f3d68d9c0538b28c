#pragma once
// Drawing shared by the stand-in's own views and the status bar.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uikit/CoreGraphics.h"

// The spinning wheel of an activity indicator: twelve spokes around the
// rectangle's middle in a grey of the shade. At rest (no step) they fade from
// the top one round; turning, the brightest is the step's spoke (clockwise
// from the top) and the others fade behind it, as a wheel turning clockwise.
void NXContextDrawSpinner(CGContextRef c, CGRect rect, CGFloat shade, std::optional<int> step = std::nullopt);

// The status bar the device lays over the top 20 points of the screen, in the
// application's status bar style (UIStatusBarDrawing.cpp). The key window
// draws it over its content unless the application hides it.
constexpr CGFloat kNXStatusBarHeight = 20;
void NXDrawStatusBar(CGContextRef c, CGRect bar);
// What the status bar shows, as a key that changes whenever its drawing does.
std::string NXStatusBarLook();
// Seconds until the status bar's clock may show another time: the next whole
// minute of the process clock.
NSTimeInterval NXStatusBarSecondsToNextMinute();
// How many times the clock's text has been built (with its time-zone look-up)
// in this process: once for each minute it shows, not once a frame.
uint64_t NXStatusBarClockTextsBuilt();
