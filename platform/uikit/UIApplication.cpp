/*
 * Holds the process-wide application state in one instance, made when first asked for, passes
 * memory warnings on and can return to its starting values. The key window is kept weakly behind a
 * mutex; the other fields have no lock.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/NXNamedImages.h"

const NSString UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication app;
    return app;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const
{
    std::lock_guard lock(keyWindowLock_);
    // The strong reference made under the lock keeps the window alive for the caller after the
    // lock is gone.
    return keyWindow_.lock();
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& w)
{
    std::lock_guard lock(keyWindowLock_);
    keyWindow_ = w;
}

bool UIApplication::hasKeyWindow() const
{
    std::lock_guard lock(keyWindowLock_);
    // Also false once the window has been destroyed, even if nobody cleared it.
    return !keyWindow_.expired();
}

bool UIApplication::openURL(const NSString& url)
{
    if (url.isNil()) return false;
    openedURLs_.push_back(url);
    return true;
}

void UIApplication::receiveMemoryWarning()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification, nullptr);
    NXForgetNamedImages();
    // The list holds weak references, so a controller that has already gone is passed over.
    for (const auto& weak : UIViewController::allViewControllers())
        if (auto vc = weak.lock()) vc->didReceiveMemoryWarning();
}

void UIApplication::reset()
{
    // setKeyWindow takes the non-recursive mutex itself, so reset must not hold it here.
    setKeyWindow(nullptr);
    delegate.reset();
    networkActivityIndicatorVisible_ = false;
    statusBarStyle_ = UIStatusBarStyleDefault;
    statusBarHidden_ = false;
    statusBarOrientation_ = UIInterfaceOrientationPortrait;
    openedURLs_.clear();
    mainInterfaceObjects.clear();
    UIDevice::currentDevice().resetOrientation();
    NXForgetNamedImages();
}
