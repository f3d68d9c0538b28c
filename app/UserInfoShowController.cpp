/*
 * Shows the account details the service returns and opens two further pages from them. The
 * interface file builds the labels with placeholder values, viewDidLoad puts in the captions and
 * the loading box, and reload() fetches the details through an Exchange whose reply ends in
 * updateView. The loading box and the value labels have to exist before reload() runs, as the
 * exchange works on both. Both pages are pushed with the tab bar hidden, and viewWillDisappear
 * sees to the bar on the way out.
 */
#include "app/UserInfoShowController.h"

#include <algorithm>
#include <cmath>

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenParts.h"
#include "app/ServiceSeniorController.h"
#include "app/Ulvo.h"
#include "app/UserPassWordEditController.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"

namespace {

// A package is never sold for more than a century; anything beyond that (or
// not a number at all) from the service is held to it, so the date stays valid.
constexpr double kMaxDays = 36500;

}  // namespace

// The interface file: captions left, values right, the package button and the
// explanation below.
template <>
const bool UINibFile<UserInfoShowController>::registered = (UINib::registerNib(NSStringFromClass(typeid(UserInfoShowController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<UserInfoShowController*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(menuBackgroundColor());
    std::vector<std::shared_ptr<UIView>> views;
    const std::pair<std::shared_ptr<UILabel>*, std::shared_ptr<UILabel>*> rows[] = {
        {&vc->lblUserName, &vc->userName},   {&vc->lblUserIphone, &vc->userIphone},
        {&vc->lblUserEmail, &vc->userEmail}, {nullptr, &vc->userQQ},
        {&vc->lblUserPack, &vc->userPack},   {&vc->lblUserPackLeft, &vc->userPackLeft}};
    // Values show "-" until the service's reply fills them; the QQ number
    // has no caption of its own.
    CGFloat y = 14;
    for (const auto& [caption, value] : rows) {
        if (caption) {
            *caption = whiteLabel(CGRectMake(20, y, 100, 28), 15);
            (*caption)->textColor = UIColor::colorWithRed(0.75, 0.82, 0.95, 1);
            views.push_back(*caption);
        }
        *value = whiteLabel(CGRectMake(124, y, 180, 28), 15);
        (*value)->setText("-");
        views.push_back(*value);
        // Six rows from y = 14 in steps of 32 leave y at 206, so the button starts at 214, the
        // title at 262 and the explanation at 288. A row added to the table moves these three down
        // by itself.
        y += 32;
    }
    vc->btnTaocan = veskButton(CGRectMake(20, y + 8, 280, 36));
    vc->btnTaocan->addTarget(owner->shared_from_this(), NX_SEL(UserInfoShowController, showServiceSenior), UIControlEventTouchUpInside);
    vc->lblInfoTitle = whiteLabel(CGRectMake(20, y + 56, 280, 24), 15);
    vc->lblInfoTitle->font = UIFont::boldSystemFontOfSize(15);
    vc->lblInfoline1 = whiteLabel(CGRectMake(20, y + 82, 280, 54), 13);
    vc->lblInfoline1->numberOfLines = 0;
    vc->lblInfoline1->lineBreakMode = UILineBreakModeWordWrap;
    views.insert(views.end(), {vc->btnTaocan, vc->lblInfoTitle, vc->lblInfoline1});
    for (const auto& v : views) view->addSubview(v);
    return {view};
}), true);

void UserInfoShowController::viewDidLoad()
{
    const id self = shared_from_this();
    setTitle(localized("userInfoShowctrl_userinfo"));
    lblUserName->setText(localized("userInfoShowctrl_name"));
    lblUserIphone->setText(localized("userInfoShowctrl_phone"));
    lblUserEmail->setText(localized("userInfoShowctrl_email"));
    lblUserPack->setText(localized("userInfoShowctrl_taocan"));
    lblUserPackLeft->setText(localized("userInfoShowctrl_date"));
    lblInfoTitle->setText(localized("userInfoShowctrl_infotitle"));
    lblInfoline1->setText(localized("userInfoShowctrl_infoline1"));
    btnTaocan->setTitle(localized("userInfoShowctrl_showtaocan"), UIControlStateNormal);

    // Made before reload(), which hands loading_ to the exchange to show while the request is out.
    loading_ = LoadingBoxView::initWithTitle(localized("userInfoShowctrl_userinfoloading"));
    view()->addSubview(loading_);
    loading_->setCenter(CGPointMake(view()->frame().size.width / 2, 250));
    reload();

    navigationItem()->setLeftBarButtonItem(veskBarItem(localized("userInfoShowctrl_back"), self, NX_SEL0(UserInfoShowController, goBack)));
    navigationItem()->setRightBarButtonItem(
        veskBarItem(localized("userInfoShowctrl_editpass"), self, NX_SEL(UserInfoShowController, editPassWord)));
    UIViewController::viewDidLoad();
}

// The box shows until the last reload's reply; one overtaken by a later
// reload only turns the activity indicator off.
void UserInfoShowController::reload()
{
    Exchange(std::static_pointer_cast<UserInfoShowController>(shared_from_this()))
        .through(&UserInfoShowController::gate_)
        .waiting(&UserInfoShowController::loading_)
        .closing([](UserInfoShowController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .send([] { return UserInfo::init()->RQUserInfo(); },
              [](UserInfoShowController& screen, const Replied<UserInfoReturnMessage>& reply) {
                  // A failed exchange changes no label: the first time the values stay "-", after
                  // a later reload they keep the details read before.
                  if (reply) screen.updateView(reply.value());
              });
}

void UserInfoShowController::reload(const id&) { reload(); }

void UserInfoShowController::updateView(const std::shared_ptr<UserInfoReturnMessage>& reply)
{
    userName->setText(reply->userId());
    userIphone->setText(reply->phone());
    userEmail->setText(reply->email());
    userQQ->setText(reply->qq());
    // Only "A" has a name here. With another code the label is left as it stands, which is "-" on
    // the first reply.
    if (reply->taocan() == "A") userPack->setText(localized("userInfoShowctrl_ehometaocan"));
    userPackLeft->setText(dateSinceNow(reply->taocanleft()));
}

NSString UserInfoShowController::dateSinceNow(const NSString& days)
{
    double d = days.doubleValue();
    // Asked before the clamp: comparisons with NaN are false, so std::clamp would hand it on and
    // the date would be worked out from it. Taken as 0 days, it gives yesterday.
    if (std::isnan(d)) d = 0;
    d = std::clamp(d, -kMaxDays, kMaxDays);
    auto formatter = NSDateFormatter::init();
    formatter->setDateFormat("yyyy-MM-dd");
    // 86400 is the seconds of a day. "30" gives 29 * 86400 = 2505600 seconds from now, "1" gives
    // today and "0" yesterday; the largest count, 36500, ends 36499 days ahead.
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSinceNow((d - 1) * 86400));
}

void UserInfoShowController::showServiceSenior(const id&)
{
    auto page = UIViewController::init<ServiceSeniorController>();
    page->setTitle(localized("userInfoShowctrl_taocandetail"));
    pushHidingTabBar(this, page);
}

void UserInfoShowController::editPassWord(const id&) { pushHidingTabBar(this, UIViewController::init<UserPassWordEditController>()); }

void UserInfoShowController::goBack()
{
    // Without a navigation controller there is nothing to go back to, and the action does nothing.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Runs on a pop and also when the package or password page is pushed on top, so code added here
// must not take it for the end of the screen.
void UserInfoShowController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

// RQUserInfo is the request reload() sends; the name is a plain string here, so a renamed request
// has to be followed by hand.
NX_SCREEN_FACTS(UserInfoShowController, {
    .stops = {"account"},
    .sends = {sentBy<UserInfoShowController>({"RQUserInfo"})},
    .keeps = "the account read",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
