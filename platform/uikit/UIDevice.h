#pragma once
// The device: its model, system and orientation.

#include "platform/foundation/NSString.h"

enum UIUserInterfaceIdiom : NSInteger { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

enum UIDeviceOrientation : NSInteger {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3,
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

// Posted by the device (no object) when its orientation changes.
extern const NSString UIDeviceOrientationDidChangeNotification;

class UIDevice : public NSObject {
public:
    static UIDevice& currentDevice();
    NSString model = "iPhone";
    NSString systemVersion = "4.3";
    UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiomPhone;

    // Orientation: unknown unless notifications
    // are being generated; begin and end calls nest.
    UIDeviceOrientation orientation() const;
    bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }
    void beginGeneratingDeviceOrientationNotifications() { ++generating_; }
    void endGeneratingDeviceOrientationNotifications() { if (generating_ > 0) --generating_; }
    // The device turned (tests): posts UIDeviceOrientationDidChangeNotification
    // while notifications are generated.
    void setOrientation(UIDeviceOrientation orientation);
    // Portrait, no notifications (with the application's reset).
    void resetOrientation();

private:
    UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
    int generating_ = 0;
};
