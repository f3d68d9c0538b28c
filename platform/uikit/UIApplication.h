#pragma once
// The shared application: its key window, status bar, opened URLs and
// memory warnings, and its delegate.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NSString.h"

class UIWindow;

enum UIStatusBarStyle : NSInteger {
    UIStatusBarStyleDefault = 0,
    UIStatusBarStyleBlackTranslucent = 1,
    UIStatusBarStyleBlackOpaque = 2,
};
enum UIStatusBarAnimation : NSInteger { UIStatusBarAnimationNone = 0, UIStatusBarAnimationFade = 1, UIStatusBarAnimationSlide = 2 };
enum UIInterfaceOrientation : NSInteger {
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

// Posted by the application (no object: the shared application is no counted
// object here) when the system runs low
// on memory (UIApplication::receiveMemoryWarning).
extern const NSString UIApplicationDidReceiveMemoryWarningNotification;

class UIApplication;

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    // Launch: the main interface's objects exist; YES when the launch went on.
    virtual bool application_didFinishLaunchingWithOptions(UIApplication* application, const id& options) { return true; }
    // The user ends the application (NXApplicationWillTerminate).
    virtual void applicationWillTerminate(UIApplication* application) {}
};

class UIApplication : public NSObject {
public:
    static UIApplication& sharedApplication();

    // Safe to ask from any thread (a request asks before it shows a dialog).
    std::shared_ptr<UIWindow> keyWindow() const;
    void setKeyWindow(const std::shared_ptr<UIWindow>& w);
    bool hasKeyWindow() const;
    std::weak_ptr<UIApplicationDelegate> delegate;

    bool networkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkActivityIndicatorVisible_ = v; }
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle s, bool animated = false) { statusBarStyle_ = s; }
    bool statusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool h, UIStatusBarAnimation animation = UIStatusBarAnimationNone) { statusBarHidden_ = h; }
    UIInterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation o) { statusBarOrientation_ = o; }

    // Records the URL and says it could be opened ("tel:" links dial).
    bool openURL(const NSString& url);
    const std::vector<NSString>& openedURLs() const { return openedURLs_; }

    // The system runs low on memory, delivered as the device delivers it:
    // UIApplicationDidReceiveMemoryWarningNotification is posted, then every
    // view controller hears didReceiveMemoryWarning (those whose views are in
    // no window release them).
    void receiveMemoryWarning();

    // Back to the state of a freshly started process (tests).
    void reset();

    // The main interface's top-level objects, kept for the life of the
    // process (UIApplicationMain.h).
    std::vector<id> mainInterfaceObjects;

private:
    mutable std::mutex keyWindowLock_;
    std::weak_ptr<UIWindow> keyWindow_;
    bool networkActivityIndicatorVisible_ = false;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
    bool statusBarHidden_ = false;
    UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationPortrait;
    std::vector<NSString> openedURLs_;
};
