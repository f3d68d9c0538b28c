#include "phone/UserSettingController.h"

#include <functional>

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"

namespace {

// A refusal shows this long before it goes.
constexpr NSTimeInterval kRefusalShown = 1.0;

// The service takes the interval as digits, sent as typed ("00" too); a
// text that is not one (empty, "15x", pasted "ten") is no interval at all.
bool wholeMinutes(const NSString& text)
{
    if (text.isNil() || text.length() == 0) return false;
    for (const char16_t c : text.utf16())
        if (c < u'0' || c > u'9') return false;
    return true;
}

std::shared_ptr<UILabel> nibLabel(CGRect frame, CGFloat size)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(size);
    label->textColor = UIColor::whiteColor();
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

// The interface file: the caption, the minutes field with its unit, the save
// button; a tap beside the field ends editing.
template <>
const bool UINibFile<UserSettingController>::registered = (UINib::registerNib(NSStringFromClass(typeid(UserSettingController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<UserSettingController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame<UIControl>(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    view->addTarget(self, NX_SEL(UserSettingController, backgroundTap), UIControlEventTouchDown);
    screen->labUpdate = nibLabel(CGRectMake(20, 30, 280, 24), 16);
    screen->textTime = UITextField::initWithFrame(CGRectMake(20, 66, 180, 32));
    screen->textTime->borderStyle = UITextBorderStyleRoundedRect;
    screen->textTime->setBackgroundColor(UIColor::whiteColor());
    screen->textTime->keyboardType = UIKeyboardTypeNumberPad;
    screen->labMinute = nibLabel(CGRectMake(210, 70, 90, 24), 15);
    screen->btnSave = UIButton::buttonWithType(UIButtonTypeCustom);
    screen->btnSave->setFrame(CGRectMake(60, 130, 200, 40));
    screen->btnSave->setBackgroundColor(UIColor::colorWithRed(0, 0.6, 0.2, 1));
    screen->btnSave->layer()->cornerRadius = 8;
    screen->btnSave->addTarget(self, NX_SEL(UserSettingController, saveSetting), UIControlEventTouchUpInside);
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{screen->labUpdate, screen->textTime, screen->labMinute,
                                                              screen->btnSave})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

void UserSettingController::viewDidLoad()
{
    setTitle(L("sysSetting_title"));
    btnSave->setTitle(L("sysSetting_save"), UIControlStateNormal);
    labMinute->setText(L("sysSetting_minutes"));
    labUpdate->setText(L("sysSetting_updateFrequency"));
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("sysSetting_back"), std::static_pointer_cast<NSObject>(strong()),
                                                        NX_SEL0(UserSettingController, goBack)));
    loading = LoadingBoxView::initWithTitle(L("sysSetting_loading"));
    view()->addSubview(loading);
    loading->setCenter(CGPointMake(view()->bounds().size.width / 2, 250));
    textTime->setText(typed_);
    reload();
}

void UserSettingController::reload()
{
    const NSString body = UserSetting::parameterBody("SyncTime");
    // The box goes in every case; the interval read fills the field only
    // while the parent saved none since it was asked for.
    Exchange(strong())
        .through(&UserSettingController::reads_)
        .waiting(&UserSettingController::loading)
        .closing([](UserSettingController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .send([body] { return UserSetting::init()->RQUserSettingPhone(body); },
              [](UserSettingController& screen, const Replied<UserSettingReturnMessage>& reply) {
                  if (reply) screen.updateView(reply.value());
              });
}

void UserSettingController::updateView(const std::shared_ptr<UserSettingReturnMessage>& reply)
{
    NX_LOG("cmdType %i", reply->minutes().intValue());
    NSLog("dd:%@", reply->minutes());
    // What the parent typed before the read came stays.
    if (textTime->text().isNil() || textTime->text().length() == 0)
        textTime->setText(reply->minutes().isNil() ? NSString("10") : reply->minutes());
}

void UserSettingController::saveSetting(const id&)
{
    // The field is read here, on the main thread.
    const NSString minutes = textTime->text();
    if (!wholeMinutes(minutes) || minutes == NSString("0")) {
        flash(view().get(), L(minutes == NSString("0") ? "sysSetting_nozero" : "sysSetting_warn"), kRefusalShown);
        return;
    }
    reSaveSetting(minutes);
}

void UserSettingController::reSaveSetting(const NSString& minutes)
{
    const NSString body = UserSetting::newParameterBody("SyncTime", minutes);
    const bool sent = Exchange(strong())
                          .holding<&UserSettingController::saving_>({minutes})
                          // The service's word alone does not make a success: the code must say so too.
                          .saying([](UserSettingController&, const Replied<MessageInfo>& reply) {
                              return resultText(reply, timeConfigSucceeded(reply));
                          })
                          .send([body] { return UserSetting::init()->UDUserSettingPhone(body); });
    // What the screen read before this save is older than the field now.
    if (sent) reads_.supersede();
}

void UserSettingController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    typed_ = textTime->text();
    bringTabBarBackWhenLeft(this);
}

void UserSettingController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void UserSettingController::backgroundTap(const id&) { textTime->resignFirstResponder(); }

NX_SCREEN_FACTS(UserSettingController, {
    .stops = {"sync-interval", "sync-zero"},
    .sends = {sentBy<UserSettingController>({"RQUserSetting", "UDUserSetting"})},
    .sendingControls = {sendingControl<UserSettingController>("sync interval", "UDUserSetting", "saving_")},
    .roundTrips = {{"sync interval", "UDUserSetting",
                    "`PhoneMoreTest.TheSyncIntervalSavedIsShownWhenOpenedAgain`; "
                    "in the window scripts/client opens, against the double it brings: "
                    "`SavesTest.AChangeSavedInTheWindowComesBackWhenReopened/SyncInterval`"}},
    .keeps = "the interval typed",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
