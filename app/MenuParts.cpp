/*
 * Holds the shared steps for opening a screen from a menu, restoring the tab bar afterwards and
 * drawing the menu rows. The tab bar is driven by two notifications: the push posts the one that
 * hides it, and the leaving screen posts the one that brings it back.
 */
#include "app/MenuParts.h"

#include <algorithm>

#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

void pushHidingTabBar(UIViewController* opener, const std::shared_ptr<UIViewController>& screen)
{
    auto* nav = opener->navigationController();
    // Checked before the notification, so the tab bar is not hidden when nothing will be pushed.
    if (!screen || !nav) return;
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
    screen->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(screen, true);
}

void bringTabBarBackWhenLeft(UIViewController* screen)
{
    // Without a navigation controller both checks are skipped and the bar is brought back at once.
    if (auto* nav = screen->navigationController()) {
        const auto& stack = nav->viewControllers();
        if (std::any_of(stack.begin(), stack.end(), [screen](const auto& vc) { return vc.get() == screen; })) return;
        if (auto top = nav->topViewController(); top && top->hidesBottomBarWhenPushed()) return;
    }
    NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
}

std::shared_ptr<UIBarButtonItem> veskBarItem(const NSString& title, const id& target, SEL action)
{
    auto button = Ulvo::customBackButton(title, "button_vesk", NSString(), NSString());
    // The action is copied here because the item takes it by move below.
    button->addTarget(target, action, UIControlEventTouchUpInside);
    auto item = UIBarButtonItem::initWithCustomView(button);
    item->target = target;
    item->action = std::move(action);
    return item;
}

void addMenuRow(UIView* view, CGFloat y, std::shared_ptr<UILabel>& label, const id& target, SEL action)
{
    auto row = UIButton::buttonWithType(UIButtonTypeCustom);
    row->setFrame(CGRectMake(10, y, 300, 46));
    row->setBackgroundImage(UIImage::imageNamed("menu_row"), UIControlStateNormal);
    row->addTarget(target, std::move(action), UIControlEventTouchUpInside);
    label = whiteLabel(CGRectMake(26, y, 250, 46), 17);
    // The label goes in after the button, so it is drawn over the row's picture.
    view->addSubview(row);
    view->addSubview(label);
}

std::shared_ptr<UIColor> menuBackgroundColor() { return UIColor::colorWithRed(0.16, 0.22, 0.36, 1); }
