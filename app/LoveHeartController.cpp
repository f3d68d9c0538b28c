/*
 * Builds the care menu and opens a screen for each of its five rows. Static initialisation
 * registers a builder under the class's name; when run for an owner, it creates the rows and fills
 * the label outlets. viewDidLoad then writes the texts into those labels, so the builder must have
 * run first. A touch on a row calls one of the show methods, which gets its screen from the
 * catalogue or creates it and pushes it on the navigation stack.
 */
#include "app/LoveHeartController.h"

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ServiceFreeController.h"
#include "app/ServiceSeniorController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"

// The interface file: five rows, one per entry.
template <>
const bool UINibFile<LoveHeartController>::registered = (UINib::registerNib(NSStringFromClass(typeid(LoveHeartController)), [](NSObject* owner) -> std::vector<id> {
    // The cast is unchecked: the builder relies on being run for an owner of the class it is
    // registered under.
    auto* vc = static_cast<LoveHeartController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 367));
    view->setBackgroundColor(menuBackgroundColor());
    // Rows start 56 apart and are 46 high, which leaves a gap of 10; the fifth runs from 244 to
    // 290, inside the view's 367.
    addMenuRow(view.get(), 20, vc->lblImgBrowser, self, NX_SEL0(LoveHeartController, showCapPicture));
    addMenuRow(view.get(), 76, vc->lblBlacklist, self, NX_SEL0(LoveHeartController, showBlackList));
    addMenuRow(view.get(), 132, vc->lblRelativesPos, self, NX_SEL0(LoveHeartController, showServiceSon));
    addMenuRow(view.get(), 188, vc->lblFree, self, NX_SEL0(LoveHeartController, showServiceFree));
    addMenuRow(view.get(), 244, vc->lblBooked, self, NX_SEL0(LoveHeartController, showServiceSenior));
    return {view};
}), true);

void LoveHeartController::viewDidLoad()
{
    navigationItem()->title = localized("loveheartctrl_loverheart");
    lblImgBrowser->setText(localized("loveheartctrl_imgbrowser"));
    lblBlacklist->setText(localized("loveheartctrl_blacklist"));
    lblRelativesPos->setText(localized("loveheartctrl_relativespos"));
    lblFree->setText(localized("loveheartctrl_freeservice"));
    lblBooked->setText(localized("loveheartctrl_bookedservice"));
    UIViewController::viewDidLoad();
}

// The day chooser of the captures keeps the custom tab bar.
void LoveHeartController::showCapPicture()
{
    // Pushed directly and not through pushHidingTabBar, so no "hideCustomTabBar" goes out and the
    // null checks are made here.
    auto screen = ScreenCatalogue::openedFrom(MenuEntry::CareCapturedPictures);
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void LoveHeartController::showBlackList() { pushHidingTabBar(this, ScreenCatalogue::openedFrom(MenuEntry::CareBlacklist)); }

void LoveHeartController::showServiceSon()
{
    auto map = ScreenCatalogue::openedFrom(MenuEntry::CareRelativesPosition);
    // The title is set before the push, and only on a screen that exists; pushHidingTabBar does
    // its own null check for the screen.
    if (map) map->setTitle(localized("mapctrl_relativeloc"));
    pushHidingTabBar(this, map);
}

void LoveHeartController::showServiceFree() { pushHidingTabBar(this, UIViewController::init<ServiceFreeController>()); }

void LoveHeartController::showServiceSenior()
{
    auto page = UIViewController::init<ServiceSeniorController>();
    page->setTitle(localized("loveheartctrl_bookedservice"));
    pushHidingTabBar(this, page);
}

NX_SCREEN_FACTS(LoveHeartController, {
    .stops = {"care-tab"},
    .keeps = "nothing of its own: a menu",
    .leftBy = "another tab",
    .noSignalStop = ScreenFacts::kATab,
    .tab = Tab{.sets = {TabSet::Start}, .place = 3, .image = "axkh_g_vesk", .itemTitle = "tabbar_loveheart",
               .navigationTitle = "tabbar_love"}
});
