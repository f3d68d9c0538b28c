#pragma once
// The bar at the top of a navigation controller.

#include <functional>
#include <memory>

#include "platform/uikit/NXShown.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

// Shows the top navigation item: its left item (or the back button), title
// (a label, or the title view) and right item. Like the device's bar, which
// watches its top item, it shows a title, title view or bar button item set on
// the item after it was laid out at the next layout pass.
class UINavigationBar : public UIView {
public:
    NXShown<UINavigationBar, UIBarStyle> barStyle{this, UIBarStyleDefault};
    NXShown<UINavigationBar, std::shared_ptr<UIColor>> tintColor{this, nullptr};
    // A navigation controller lays its content out under a translucent bar.
    bool translucent() const { return translucent_; }
    void setTranslucent(bool t);
    UINavigationItem* topItem() const { return top_.get(); }
    // Called by the navigation controller when its stack changes.
    void showItem(std::shared_ptr<UINavigationItem> item, std::shared_ptr<UIView> backButton);
    // The top item's title changed: the bar shows it at once.
    void topItemTitleDidChange();
    // A bar of its own showing an item (no back button).
    void pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated) { showItem(std::move(item), nullptr); }
    // 44 points high, 74 with the top item's prompt.
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;

    // One function through which every navigation bar draws, as a category's
    // drawRect: replaces the drawing of all bars; without one a bar draws
    // its bar style's gradient.
    using DrawHook = std::function<void(UINavigationBar& bar, CGRect rect)>;
    static void setDrawHook(DrawHook hook);
    void drawRect(CGRect rect) override;

private:
    // What the bar shows of its top item, to notice the item's changes.
    struct Shown {
        NSString title, prompt;
        std::shared_ptr<UIView> titleView;
        std::shared_ptr<UIBarButtonItem> left, right;
        bool hidesBackButton = false;
        bool operator==(const Shown&) const = default;
    };
    static Shown shownOf(const UINavigationItem& item);
    std::shared_ptr<UINavigationItem> top_;
    std::shared_ptr<UIView> backButton_;
    Shown shown_;
    bool translucent_ = false;
};
