#pragma once
// View controllers: their views, loaded when asked for and released on a
// memory warning, their items, appearance and modal presentation.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"

class NXKeptControls;
class NXScreenSlide;
class UINavigationController;
class UITabBarController;

// Every view controller class the program's code makes, as the runtime's
// class list gives them: a class made through `init` or `initWithNibName`
// anywhere in the code linked is listed from the start, whether or not one
// is ever made.
std::vector<const std::type_info*> NXViewControllerClasses();

namespace nxdetail {
bool listViewControllerClass(const std::type_info& type);
template <class T>
struct ListedViewControllerClass {
    static inline const bool listed = listViewControllerClass(typeid(T));
};
}  // namespace nxdetail

enum UIModalPresentationStyle : NSInteger {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
    UIModalPresentationCurrentContext = 3,
};

class UIViewController : public UIResponder {
public:
    UIViewController();
    ~UIViewController() override;

    // The view comes from the interface file named after the class, when there is one.
    template <class T = UIViewController>
    static std::shared_ptr<T> init() { return initWithNibName<T>(NSString(), NSString()); }
    template <class T = UIViewController>
    static std::shared_ptr<T> initWithNibName(const NSString& nibName, const NSString& bundle)
    {
        (void)nxdetail::ListedViewControllerClass<T>::listed;
        auto vc = std::make_shared<T>();
        vc->nibName_ = nibName;
        return vc;
    }
    // The interface file's name: the one given, else the class's name.
    NSString nibName() const { return nibName_.isNil() ? NSStringFromClass(*this) : nibName_; }

    // Loads the view on first use, then calls viewDidLoad; a view loaded
    // again after a memory warning then gets back what its controls showed.
    std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return static_cast<bool>(view_); }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // Releases the view when it is in no window, then viewDidUnload; the
    // view loads again when next asked for. What the person left in its
    // controls (scroll offsets, the selected row, picker rows, the chosen
    // segment) is kept meanwhile; what the screen shows beyond that is the
    // controller's to keep and build the view from.
    virtual void didReceiveMemoryWarning();
    // Every controller alive, in the order made (the application tells them
    // all of a memory warning).
    static std::vector<std::weak_ptr<UIViewController>> allViewControllers();

    NSString title() const { return title_; }
    // Also the title of the navigation item and of the tab bar item.
    void setTitle(const NSString& title);
    UINavigationItem* navigationItem();
    virtual UITabBarItem* tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBarWhenPushed_ = h; }
    bool wantsFullScreenLayout() const { return wantsFullScreenLayout_; }
    void setWantsFullScreenLayout(bool w) { wantsFullScreenLayout_ = w; }

    // The containers: the controller this one is shown in, and the nearest
    // navigation and tab bar controllers above it.
    UIViewController* parentViewController() const { return parent_; }
    UINavigationController* navigationController() const;
    UITabBarController* tabBarController() const;

    // Modal presentation over the window. Animated, the presented screen
    // slides up from the bottom of the screen over this one (the platform's
    // cover-vertical style, its only one here) and back down when dismissed,
    // as a push slides; the did- calls come once it has arrived or gone.
    void presentModalViewController(const std::shared_ptr<UIViewController>& vc, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    std::shared_ptr<UIViewController> modalViewController() const { return modal_; }
    // Kept for the presentation; the phone-sized screen shows every style full screen.
    UIModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle s) { modalPresentationStyle_ = s; }

    // The appearance calls, made once per change. They reach a controller
    // whose view enters or leaves a window as the window's own subview, a
    // modally presented one, and the controllers that containers show or
    // hide (down through nested containers); a controller whose view is only
    // added to another view hears nothing, as on the device.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // beginAppearanceTransition for the controller of the view and the
    // controllers its containers show. With `endsLater`, their transitions
    // end only at endAppearanceTransitions (a screen that slides hears
    // did-appear once it is in place, not as its view joins the window);
    // the controllers told.
    using Controllers = std::vector<std::weak_ptr<UIViewController>>;
    static Controllers beginAppearanceTransitionInTree(UIView* root, bool appearing, bool animated, bool endsLater = false);
    static void endAppearanceTransitions(const Controllers& controllers);
    bool isVisible() const { return appearance_ == Appeared; }

    UIResponder* nextResponder() const override;

protected:
    friend class UINavigationController;
    friend class UITabBarController;
    void setParent(UIViewController* parent) { parent_ = parent; }
    bool hasOwnTabBarItem() const { return static_cast<bool>(tabBarItem_); }
    // The view was released: a container forgets the parts it made in it,
    // so its next view is built whole and shows its screen's new view.
    virtual void viewWasReleased() {}

private:
    enum Appearance { Disappeared, Appearing, Appeared, Disappearing };
    NSString nibName_;
    std::shared_ptr<UIView> view_;
    NSString title_;
    std::shared_ptr<UINavigationItem> navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    bool wantsFullScreenLayout_ = false;
    UIViewController* parent_ = nullptr;
    std::shared_ptr<UIViewController> modal_;
    // The presented screen's slide up or down while it runs.
    std::unique_ptr<NXScreenSlide> modalSlide_;
    UIModalPresentationStyle modalPresentationStyle_ = UIModalPresentationFullScreen;
    Appearance appearance_ = Disappeared;
    bool transitionAnimated_ = false;
    bool appearanceEndsLater_ = false;
    std::unique_ptr<NXKeptControls> keptControls_;
};
