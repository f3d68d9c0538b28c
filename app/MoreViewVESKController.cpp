/*
 * Builds the "more" menu and opens a screen for each of its four rows. The registered builder
 * creates the rows and stores their labels in the outlets, and viewDidLoad fills in the localized
 * texts, so it depends on the builder having run. The row methods hand their screen to
 * pushHidingTabBar, which hides the custom tab bar and pushes; the invitation comes from the
 * catalogue, the other three are created on the spot.
 */
#include "app/MoreViewVESKController.h"

#include "app/About.h"
#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ProtectSettingViewController.h"
#include "app/ScreenFacts.h"
#include "app/UserInfoShowController.h"
#include "platform/uikit/UINib.h"

// The interface file: four rows, one per entry.
template <>
const bool UINibFile<MoreViewVESKController>::registered = (UINib::registerNib(NSStringFromClass(typeid(MoreViewVESKController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<MoreViewVESKController*>(owner);
    // shared_from_this needs an owner already held by a shared_ptr, so the builder cannot run from
    // the owner's constructor.
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 367));
    view->setBackgroundColor(menuBackgroundColor());
    // addMenuRow assigns the outlet passed to it, so each row must get its own label; passing one
    // twice would leave the first row without its text.
    addMenuRow(view.get(), 20, vc->lblName, self, NX_SEL0(MoreViewVESKController, showUserInfo));
    addMenuRow(view.get(), 76, vc->lblAboutUs, self, NX_SEL0(MoreViewVESKController, showAboutUs));
    addMenuRow(view.get(), 132, vc->lblInvite, self, NX_SEL0(MoreViewVESKController, sendToFriends));
    addMenuRow(view.get(), 188, vc->lblProtectSetting, self, NX_SEL0(MoreViewVESKController, protectSetting));
    return {view};
}), true);

void MoreViewVESKController::viewDidLoad()
{
    navigationItem()->title = localized("moreviewctrl_more");
    lblName->setText(localized("moreviewctrl_name"));
    lblAboutUs->setText(localized("moreviewctrl_aboutus"));
    lblInvite->setText(localized("moreviewctrl_invite"));
    lblProtectSetting->setText(localized("moreviewctrl_protectsetting"));
    UIViewController::viewDidLoad();
}

void MoreViewVESKController::showUserInfo() { pushHidingTabBar(this, UIViewController::init<UserInfoShowController>()); }

void MoreViewVESKController::showAboutUs() { pushHidingTabBar(this, UIViewController::init<About>()); }

// The invitation belongs to the phone's screens, whose facts name the row.
void MoreViewVESKController::sendToFriends() { pushHidingTabBar(this, ScreenCatalogue::openedFrom(MenuEntry::MoreInvitation)); }

// The screen opened here calls bringTabBarBackWhenLeft as it disappears, which undoes the hiding
// done by this push.
void MoreViewVESKController::protectSetting() { pushHidingTabBar(this, UIViewController::init<ProtectSettingViewController>()); }

NX_SCREEN_FACTS(MoreViewVESKController, {
    .stops = {"more"},
    .keeps = "nothing of its own: a menu",
    .leftBy = "another tab",
    .noSignalStop = ScreenFacts::kATab,
    .tab = Tab{.sets = {TabSet::Start, TabSet::PC}, .place = 4, .image = "more_g_vesk", .itemTitle = "tabbar_moredetail",
               .navigationTitle = "tabbar_more", .navigationTitleLast = true}
});
