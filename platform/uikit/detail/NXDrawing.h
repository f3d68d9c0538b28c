#pragma once
// Drawing shared by the stand-in's own views and the status bar.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uikit/CoreGraphics.h"

class UIView;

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
// How many pattern pictures have been resampled at the device's pixels in
// this process: once for each picture and factor, not once a fill.
uint64_t NXPatternTilesMade();

// The corner radius the view's background colour and contents fill its
// bounds with: its layer's, or the face's of a rounded text field, which
// shows nothing past its rounded face.
CGFloat NXBackgroundRadius(const UIView& view);

// Whether a view's content is drawn as one layer laid over what lies under
// it: a plain scroll view that clips square and draws nothing of its own, so
// that its content is the whole of what it adds. A frame may keep such a
// layer and what lies under the view apart and lay one over the other as the
// content moves; every drawing composes them the same way.
bool NXContentIsLayer(const UIView& view);
// Whether a subview of a content layer lies over the layer rather than in it
// (its scroll indicators): every drawing draws it over the layer as laid, and
// its changes are the window's, not the content's.
bool NXDrawnOverContentLayer(const UIView& view);
// What NXSnapshotDraw draws of a window (or any view), without `above` and
// everything drawn after it: what lies under `above`.
void NXDrawUnder(UIView* view, const UIView* above, CGContextRef context, CGRect part);
// What NXSnapshotDraw draws of a view after `below`, a view inside it seen
// through plain views (UIView::showsContentLayerOver), drawn over what the
// context holds: what lies over `below`, the subviews drawn over its content
// layer among them.
void NXDrawOver(UIView* view, const UIView* below, CGContextRef context, CGRect part);
// The view's subviews as its content layer (without those drawn over it), in the view's own coordinates
// (its bounds' origin is the content's offset), within `part` of them.
void NXDrawContentLayer(UIView* view, CGContextRef context, CGRect part);
