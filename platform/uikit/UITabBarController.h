#pragma once
// Screens side by side, one shown at a time, chosen on a tab bar.

#include <memory>
#include <vector>

#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIViewController.h"

class UINavigationController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;

protected:
    // A tab tapped: the tab bar controller's step.
    friend class UITabBarController;
    virtual void tabBarController_didSelectViewController(UITabBarController* tbc, UIViewController* vc) {}
};

class UITabBarController : public UIViewController {
public:
    static std::shared_ptr<UITabBarController> init() { return UIViewController::init<UITabBarController>(); }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> vcs, bool animated = false);
    NSUInteger selectedIndex() const { return selected_; }
    // An index without a tab is ignored.
    void setSelectedIndex(NSUInteger index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    UITabBar* tabBar();
    UINavigationController* moreNavigationController();
    std::weak_ptr<UITabBarControllerDelegate> delegate;

    // Hides the bar while the selected tab shows a controller that hides it.
    void updateBottomBar();

    void loadView() override;

protected:
    void viewWasReleased() override;

private:
    void showSelected();
    std::vector<std::shared_ptr<UIViewController>> tabs_;
    NSUInteger selected_ = 0;
    std::shared_ptr<UIViewController> shown_;
    std::shared_ptr<UITabBar> tabBar_;
    std::shared_ptr<UIView> content_;
    std::shared_ptr<UINavigationController> more_;
};
