/*
 * Keeps screens in a vector whose last element is the top, and declares the calls that grow, cut
 * back or replace it. The inline getters read that state directly, and a tap on the back button
 * goes through the same animated pop that callers use. The stack and the shown controller are
 * separate fields, so code that changes one has to keep the other in step.
 */
#pragma once
// A stack of screens, the top one shown under a navigation bar.

#include <memory>
#include <vector>

#include "platform/uikit/NXScreenSlide.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewController.h"

class UIButton;

class UINavigationController : public UIViewController {
public:
    static std::shared_ptr<UINavigationController> initWithRootViewController(const std::shared_ptr<UIViewController>& root);

    // Returns a reference to the live stack, so a caller that pushes or pops while iterating needs
    // its own copy first.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> vcs, bool animated = false);
    void pushViewController(const std::shared_ptr<UIViewController>& vc, bool animated);
    // The controller taken off, or nullptr at the root.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToViewController(const UIViewController* vc, bool animated);
    // An empty stack gives nullptr, because back() on an empty vector is undefined.
    std::shared_ptr<UIViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    std::shared_ptr<UIViewController> visibleViewController() const;

    UINavigationBar* navigationBar();
    bool navigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    UIToolbar* toolbar();
    bool toolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    void loadView() override;
    // The root screen's item, while the navigation controller has none of its own.
    UITabBarItem* tabBarItem() override;

protected:
    void viewWasReleased() override;

private:
    void showTop(bool animated);
    void showBar();
    static void setBackTitle(UIButton& button, const NSString& title);
    void layout();
    // The popped controller is discarded here, so this call does not keep it alive.
    void backButtonTapped() { popViewControllerAnimated(true); }
    std::vector<std::shared_ptr<UIViewController>> stack_;
    std::shared_ptr<UIViewController> shown_;
    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIToolbar> toolbar_;
    std::shared_ptr<UIView> content_;
    std::shared_ptr<UIView> backButton_;
    // Owned by this controller alone, so a slide still under way is destroyed with it.
    std::unique_ptr<NXScreenSlide> slide_;  // the push or pop under way
    bool navigationBarHidden_ = false;
    bool toolbarHidden_ = true;
};
