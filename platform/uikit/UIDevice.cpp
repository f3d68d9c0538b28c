/*
 * Keeps one shared device whose orientation is stored at each change, but is readable and posted
 * only while more begin calls than end calls have been made.
 */
#include "platform/uikit/UIDevice.h"

#include "platform/foundation/NSNotificationCenter.h"

const NSString UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

UIDeviceOrientation UIDevice::orientation() const
{
    return isGeneratingDeviceOrientationNotifications() ? orientation_ : UIDeviceOrientationUnknown;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation)
{
    // Setting the stored value again posts nothing, even if it was stored while notifications were
    // off.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    if (isGeneratingDeviceOrientationNotifications())
        NSNotificationCenter::defaultCenter()->postNotificationName(UIDeviceOrientationDidChangeNotification, nullptr);
}

void UIDevice::resetOrientation()
{
    orientation_ = UIDeviceOrientationPortrait;
    generating_ = 0;
}
