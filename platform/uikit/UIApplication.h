#pragma once

#include <optional>
// The shared application, its windows, the screen and the device.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"

class UIAlertView;
class UIActionSheet;

// How long a screen takes to slide in or out.
constexpr NSTimeInterval kNXTransitionSeconds = 0.35;

class UIWindow : public UIView {
public:
    UIWindow() { window_ = this; }
    static std::shared_ptr<UIWindow> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIWindow>(frame); }
    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Alert views and action sheets shown on this window, in the order shown.
    std::vector<std::shared_ptr<UIView>> shownAlerts() const { return shownAlerts_; }
    // The alert or sheet on top that is still showing, or nullptr.
    std::shared_ptr<UIView> visibleAlert() const;
    void recordShownAlert(const std::shared_ptr<UIView>& alert) { shownAlerts_.push_back(alert); }
    // An alert or sheet is modal: under it lies a dimming layer that takes
    // every touch outside it, so until it goes nothing below it is reached.
    // It draws nothing here. While a screen slides in or out, no touch
    // reaches anything.
    UIView* hitTest(CGPoint p, UIEvent* event) override;
    // A screen slides in or out (a push, a pop, a presentation or a
    // dismissal) for the seconds on the main run loop's clock; one begun
    // while another runs lasts until the later end.
    void beginTransition(NSTimeInterval seconds);
    bool transitionRunning() const { return transitionEnd_ != 0; }
    // Seconds until the slides under way end; 0 when none runs.
    NSTimeInterval transitionTimeLeft() const;
    // The view that is first responder in this window, if any.
    UIResponder* firstResponder() const { return firstResponder_; }
    void setFirstResponder(UIResponder* r) { firstResponder_ = r; }

    // What must be drawn again, in window points: the union of the views'
    // changes since the last take, with the status bar's strip when what it
    // shows changed (the clock's minute among them), within the window's
    // bounds. All of it until the first take; empty when nothing changed.
    void setNeedsDisplayInWindowRect(CGRect rect);
    CGRect takeRectNeedingDisplay();
    // Everything is already to be drawn again: marks can be skipped.
    bool needsWholeDisplay() const { return whole_; }

    // A view's content moved by `by` (window points) within `region` of the
    // window, where nothing else shows: the frame may move the region's
    // pixels rather than draw them again. What came into view is marked;
    // marks already in the region are marked again where their pixels go.
    // Moves of one region between frames add up; a move of another region
    // while one waits marks that region whole.
    // With a content layer (a view whose content is drawn as one layer, see
    // NXContentIsLayer), the content moves over what lies under it, which
    // stays: nothing is marked for the move itself, the frame lays the layer
    // at its new place, and from then on the marks of the layer's subviews
    // are also kept in the layer's own coordinates (`takeLayerMarks`).
    struct ContentMove {
        CGRect region;
        CGPoint by;
        bool layered = false;         // the content of a layer moved, not pixels
        std::weak_ptr<UIView> layer;  // the layer's view
    };
    void moveContent(CGRect region, CGPoint by, UIView* layer = nullptr);
    // The move waiting for the frame, if any (a zero move: none); taken
    // before the marks.
    std::optional<ContentMove> takeContentMove();
    // The view whose content layer the frame may keep, and what of its
    // content changed since the last take, in the view's coordinates (the
    // union of its subviews' marks, seen or not).
    struct LayerMarks {
        std::weak_ptr<UIView> layer;
        CGRect changed;
    };
    const UIView* contentLayer() const { return contentLayer_.lock().get(); }
    void setContentLayerNeedsDisplay(CGRect rect) { layerMarks_ = CGRectUnion(layerMarks_, rect); }
    LayerMarks takeLayerMarks() { return {contentLayer_, std::exchange(layerMarks_, CGRectZero)}; }

private:
    // Marks what a move of the region's pixels leaves stale.
    void markUncovered(CGRect region, CGPoint by);
    std::vector<std::shared_ptr<UIView>> shownAlerts_;
    CGRect needingDisplay_{};
    std::optional<ContentMove> contentMove_;
    std::weak_ptr<UIView> contentLayer_;
    CGRect layerMarks_{};
    bool whole_ = true;
    std::string statusBarShown_;
    UIResponder* firstResponder_ = nullptr;
    NSClock::Ticks transitionEnd_ = 0;  // on the monotonic clock; 0: none runs
};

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
// Posted by the device (no object) when its orientation changes.
extern const NSString UIDeviceOrientationDidChangeNotification;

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

private:
    CGRect bounds_ = CGRectMake(0, 0, 320, 480);
    CGFloat scale_ = 1;
};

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

class UIDevice : public NSObject {
public:
    static UIDevice& currentDevice();
    NSString model = "iPhone";
    NSString systemVersion = "4.3";
    UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiomPhone;

    // Orientation (UIDeviceOrientation.cpp): unknown unless notifications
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
