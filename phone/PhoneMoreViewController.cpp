/*
 * Lays out a seven-row menu and a disclaimer page in code, through builders registered under the
 * two classes' names. A builder fills the screen's label outlets, and viewDidLoad then gives those
 * labels their localized words, so it depends on the builder having run first. Tapping a menu row
 * creates the matching screen and pushes it with the tab bar hidden. The disclaimer page is one of
 * those screens: its back button pops it, and its departure calls the helper for bringing the tab
 * bar back. The facts blocks at the end describe both screens to the rest of the program.
 */
#include "phone/PhoneMoreViewController.h"

#include "app/About.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ProtectSettingViewController.h"
#include "app/ScreenParts.h"
#include "app/UserInfoShowController.h"
#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneParts.h"
#include "phone/UserSettingController.h"
#include "platform/uikit/UINib.h"

// These two are shown exactly as written here, while the captions beside them go through L() and
// follow the language.
const char* const DisclaimerViewController::kWebAddress = "www.tavrel-family.example";
const char* const DisclaimerViewController::kHotline = "400-820-6688";

// The menu's interface file: seven rows, each wired to its action.
template <>
const bool UINibFile<PhoneMoreViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(PhoneMoreViewController)), [](NSObject* owner) {
    // The header makes this specialization a friend of the menu, which is what lets the table
    // below name the private row actions. The builder relies on being run with a
    // PhoneMoreViewController as owner.
    auto* menu = dynamic_cast<PhoneMoreViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(menuBackgroundColor());
    // An entry holds the address of an outlet, not a copy of it: the loop hands addMenuRow the
    // menu's own member, the one viewDidLoad uses later. The order here is the order on the page,
    // independent of the order in which the header declares the outlets.
    const std::pair<std::shared_ptr<UILabel>*, SEL> rows[] = {
        {&menu->lblName, NX_SEL(PhoneMoreViewController, showUserInfo)},
        {&menu->lblAboutUs, NX_SEL(PhoneMoreViewController, showAboutUs)},
        {&menu->lblInvite, NX_SEL(PhoneMoreViewController, sendToFriends)},
        {&menu->lblProtectSetting, NX_SEL(PhoneMoreViewController, protectSetting)},
        {&menu->lblRelatives, NX_SEL(PhoneMoreViewController, telephoneToRelatives)},
        {&menu->lblDisclaimer, NX_SEL(PhoneMoreViewController, showNotice)},
        {&menu->lblSysTimeSetting, NX_SEL(PhoneMoreViewController, systemSetting)},
    };
    // Rows stand 50 points apart from 10 down, so the seventh starts at 10 + 6 * 50 = 310, inside
    // the 416-point page. An eighth would start at 360.
    CGFloat y = 10;
    for (const auto& [label, action] : rows) {
        addMenuRow(view.get(), y, *label, self, action);
        y += 50;
    }
    return std::vector<id>{view};
}), true);

namespace {

// The disclaimer's interface file: the text above, the address, the hotline
// and the rights notice below.
const bool kDisclaimerNib = (UINib::registerNib(NSStringFromClass(typeid(DisclaimerViewController)), [](NSObject* owner) {
    // The outlets filled here are public, so this registration needs no friend access and can sit
    // in the unnamed namespace.
    auto* screen = dynamic_cast<DisclaimerViewController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(menuBackgroundColor());
    screen->disclaimer = UITextView::initWithFrame(CGRectMake(10, 10, 300, 250));
    screen->disclaimer->setBackgroundColor(UIColor::colorWithWhite(1, 0.08));
    screen->disclaimer->textColor = UIColor::whiteColor();
    screen->disclaimer->setFont(UIFont::systemFontOfSize(14));
    screen->disclaimer->editable = false;
    // Captions take 80 points from x = 10 and values the 220 points after them, so both lines end
    // at 310, flush with the text box above.
    screen->webName = wrappingWhiteLabel(CGRectMake(10, 275, 80, 24), 14, true);
    screen->webDesc = wrappingWhiteLabel(CGRectMake(90, 275, 220, 24), 14, false);
    screen->teleName = wrappingWhiteLabel(CGRectMake(10, 305, 80, 24), 14, true);
    screen->teleDesc = wrappingWhiteLabel(CGRectMake(90, 305, 220, 24), 14, false);
    screen->notice = wrappingWhiteLabel(CGRectMake(10, 350, 300, 40), 12, false);
    screen->notice->textAlignment = UITextAlignmentCenter;
    // The outlets are of two types, UITextView and UILabel; the list holds them as their common
    // base so that one loop can add them.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->disclaimer, screen->webName, screen->webDesc,
                                                              screen->teleName, screen->teleDesc, screen->notice})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

}  // namespace

// Needs the outlets in place, since it writes to the seven labels without checking them.
void PhoneMoreViewController::viewDidLoad()
{
    navigationItem()->title = L("pmoreviewctrl_more");
    lblName->setText(L("pmoreviewctrl_name"));
    lblAboutUs->setText(L("pmoreviewctrl_aboutus"));
    lblInvite->setText(L("pmoreviewctrl_invite"));
    lblProtectSetting->setText(L("pmoreviewctrl_protectsetting"));
    lblRelatives->setText(L("pmoreviewctrl_relativescalls"));
    lblDisclaimer->setText(L("pmoreviewctrl_disclaimer"));
    lblSysTimeSetting->setText(L("sysSetting_title"));
}

// Each row pushes a fresh screen.
void PhoneMoreViewController::showUserInfo(const id&) { pushHidingTabBar(this, UIViewController::init<UserInfoShowController>()); }

void PhoneMoreViewController::showAboutUs(const id&) { pushHidingTabBar(this, UIViewController::init<About>()); }

void PhoneMoreViewController::sendToFriends(const id&)
{
    pushHidingTabBar(this, UIViewController::init<InviteFriendsViewController>());
}

void PhoneMoreViewController::protectSetting(const id&)
{
    pushHidingTabBar(this, UIViewController::init<ProtectSettingViewController>());
}

void PhoneMoreViewController::telephoneToRelatives(const id&)
{
    pushHidingTabBar(this, UIViewController::init<FamilyViewController>());
}

void PhoneMoreViewController::showNotice(const id&) { pushHidingTabBar(this, UIViewController::init<DisclaimerViewController>()); }

void PhoneMoreViewController::systemSetting(const id&) { pushHidingTabBar(this, UIViewController::init<UserSettingController>()); }

void DisclaimerViewController::viewDidLoad()
{
    setTitle(L("disclaimerviewctrl_dicclaimer"));
    // The page supplies its own left item instead of the standard back button. NX_SEL0 fits goBack
    // because that action takes no sender.
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(L("disclaimerviewctrl_back"), std::static_pointer_cast<NSObject>(shared_from_this()),
                     NX_SEL0(DisclaimerViewController, goBack)));
    initUI();
}

// Fills the outlets made by the builder, so it must not run before the view is loaded; viewDidLoad
// calls it last.
void DisclaimerViewController::initUI()
{
    disclaimer->setText(L("app_appdisclaimer"));
    webName->setText(L("disclaimerviewctrl_web"));
    webDesc->setText(kWebAddress);
    teleName->setText(L("disclaimerviewctrl_tel"));
    teleDesc->setText(kHotline);
    notice->setText(L("disclaimerviewctrl_power"));
}

// The menu pushed this page with the tab bar hidden, and this is the counterpart on the way out.
// Tying it to the view's disappearance rather than to goBack covers departures that do not come
// from the back button.
void DisclaimerViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

// Outside a navigation stack there is nothing to pop and the tap has no effect.
void DisclaimerViewController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The titles here are text keys of the tab itself; the page's own title is set in viewDidLoad from
// another key, pmoreviewctrl_more.
NX_SCREEN_FACTS(PhoneMoreViewController, {
    .stops = {"phone-more"},
    .keeps = "nothing of its own: a menu",
    .leftBy = "another tab",
    .noSignalStop = ScreenFacts::kATab,
    .tab = Tab{.sets = {TabSet::Phone}, .place = 2, .image = "more_g_vesk", .itemTitle = "tabbar_moredetail",
               .navigationTitle = "tabbar_more", .navigationTitleLast = true}
});

// There is no tab entry, as this page is pushed over the menu's tab rather than being one.
NX_SCREEN_FACTS(DisclaimerViewController, {
    .stops = {"phone-disclaimer"},
    .keeps = "the place scrolled to",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
