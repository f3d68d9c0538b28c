#pragma once
// The device's screen: its size, scale and mode.

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIGeometry.h"

// A display mode: its size in pixels.
struct UIScreenMode {
    CGSize size;
};

class UIScreen : public NSObject {
public:
    static UIScreen& mainScreen();
    // The mode in use: the device's screen size in pixels, the user defaults
    // "EngineScreenWidth" and "EngineScreenHeight" that the map engine reads
    // too (640 x 960 when unset or out of 1..65535), so that both see one
    // screen.
    UIScreenMode currentMode() const;
    CGRect bounds() const { return bounds_; }
    CGRect applicationFrame() const { return CGRectMake(0, 20, bounds_.size.width, bounds_.size.height - 20); }
    CGFloat scale() const { return scale_; }
    // Setting: 320x480 at scale 1 by default, 640x960 pixels is scale 2.
    void setScale(CGFloat scale) { scale_ = scale; }
    // The physical screen's pixels per point: 2, the phone's 640 x 960 pixels
    // on its 320 x 480 points, whatever scale pictures are chosen at; what
    // the screen shows lies on this grid. Kept here as the scale is, not read
    // from the mode's defaults, which the map engine's own settings share.
    CGFloat nativeScale() const { return nativeScale_; }
    // Setting: a screen of another density.
    void setNativeScale(CGFloat scale) { nativeScale_ = scale; }

private:
    CGRect bounds_ = CGRectMake(0, 0, 320, 480);
    CGFloat scale_ = 1;
    CGFloat nativeScale_ = 2;
};
