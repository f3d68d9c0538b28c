/*
 * Lets the parent choose between two protect modes, or both, and saves the choice to the service.
 * viewDidLoad fills the outlets created by the registered builder and calls reload, whose reply
 * reaches updateView and sets two flags and their switches. saveSettings works from the flags, not
 * from the switches, turns them into one mode number and sends it. The screen hides the tab bar
 * while open, so viewWillDisappear has to see to its return.
 */
#include "app/ProtectSettingViewController.h"

#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIView.h"
#include "ui/NetworkActivity.h"

// The interface file: the two switches under the mode heading, the
// explanation below them, the save button at the bottom.
template <>
const bool UINibFile<ProtectSettingViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(ProtectSettingViewController)), [](NSObject* owner) {
    auto* screen = dynamic_cast<ProtectSettingViewController*>(owner);
    // The owner must already be held by a shared_ptr; the same pointer serves as target for both
    // switches and the save button.
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.16, 1));
    screen->lblProtectMode = wrappingWhiteLabel(CGRectMake(20, 15, 280, 24), 17, true);
    screen->lblCutNet = wrappingWhiteLabel(CGRectMake(40, 50, 150, 27), 15, false);
    screen->lblLockScreen = wrappingWhiteLabel(CGRectMake(40, 90, 150, 27), 15, false);
    // The size is left at zero because a UISwitch has a fixed size of its own; only the origin
    // counts.
    screen->netStop = UISwitch::initWithFrame(CGRectMake(206, 50, 0, 0));
    screen->screenHold = UISwitch::initWithFrame(CGRectMake(206, 90, 0, 0));
    // The two switches report to separate actions, so each change can be handled for its own mode.
    screen->netStop->addTarget(self, NX_SEL(ProtectSettingViewController, netSettings), UIControlEventValueChanged);
    screen->screenHold->addTarget(self, NX_SEL(ProtectSettingViewController, screenSettings), UIControlEventValueChanged);
    screen->lblInfoTitle = wrappingWhiteLabel(CGRectMake(20, 135, 280, 22), 15, true);
    screen->lblInfoline1 = wrappingWhiteLabel(CGRectMake(20, 160, 280, 36), 12, false);
    screen->lblInfoline2 = wrappingWhiteLabel(CGRectMake(20, 198, 280, 36), 12, false);
    screen->lblInfoline3 = wrappingWhiteLabel(CGRectMake(20, 236, 280, 36), 12, false);
    screen->lblInfoTips = wrappingWhiteLabel(CGRectMake(20, 276, 280, 36), 12, false);
    screen->lblInfoTips->textColor = UIColor::colorWithRed(1, 0.81, 0, 1);
    screen->btnSave = UIButton::buttonWithType(UIButtonTypeCustom);
    screen->btnSave->setFrame(CGRectMake(60, 330, 200, 40));
    screen->btnSave->setBackgroundColor(UIColor::colorWithRed(0, 0.6, 0.2, 1));
    screen->btnSave->layer()->cornerRadius = 8;
    screen->btnSave->addTarget(self, NX_SEL(ProtectSettingViewController, saveSettings), UIControlEventTouchUpInside);
    // The outlets are only pointers until this loop; a control left out of the list would exist
    // and take its text but not appear on screen.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{
             screen->lblProtectMode, screen->lblCutNet, screen->lblLockScreen, screen->netStop, screen->screenHold,
             screen->lblInfoTitle, screen->lblInfoline1, screen->lblInfoline2, screen->lblInfoline3, screen->lblInfoTips,
             screen->btnSave})
        view->addSubview(v);
    return std::vector<id>{view};
}), true);

void ProtectSettingViewController::viewDidLoad()
{
    setTitle(L("protectsettingviewctrl_protectsetting"));
    lblProtectMode->setText(L("protectsettingviewctrl_protectmode"));
    lblCutNet->setText(L("protectsettingviewctrl_cutnet"));
    lblLockScreen->setText(L("protectsettingviewctrl_lockscreen"));
    lblInfoTitle->setText(L("protectsettingviewctrl_info"));
    lblInfoline1->setText(L("protectsettingviewctrl_infoline1"));
    lblInfoline2->setText(L("protectsettingviewctrl_infoline2"));
    lblInfoline3->setText(L("protectsettingviewctrl_infoline3"));
    lblInfoTips->setText(L("protectsettingviewctrl_infotips"));
    btnSave->setTitle(L("protectsettingviewctrl_save"), UIControlStateNormal);

    // Must stand before reload, which hands this member to the exchange as its waiting display.
    loading = LoadingBoxView::initWithTitle(L("protectsettingviewctrl_settingloading"));
    view()->addSubview(loading);
    // Centred across the view's actual width, with the height fixed at 250.
    loading->setCenter(CGPointMake(view()->bounds().size.width / 2, 250));
    reload();

    // Replaces the standard back button, so leaving goes through goBack.
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("protectsettingviewctrl_back"),
                                                         std::static_pointer_cast<NSObject>(strong()),
                                                         NX_SEL0(ProtectSettingViewController, goBack)));
}

void ProtectSettingViewController::reload()
{
    // Reads the configuration from the service; the result arrives later in updateView, so the
    // switches show their initial state until then.
    Exchange exchange(strong());
    loadTimeConfig(exchange.waiting(&ProtectSettingViewController::loading), &ProtectSettingViewController::updateView);
}

void ProtectSettingViewController::updateView(const Replied<ProtectSettingReturnMessage>& reply)
{
    if (reply) {
        // A refusal or a mode the service does not name shows neither
        // switch on: nothing the service did not say is shown as its mode.
        const std::optional<int> mode = protectModeOf(reply);
        // An empty mode becomes -1, which keeps the tests below from turning a switch on.
        const int n = mode.value_or(-1);
        // The number holds both choices: an even mode stops the net, and one above zero holds the
        // screen. So 0 sets isNetStop alone, 1 sets isScreenHold alone and 2 sets both. The check
        // on mode itself keeps an unknown one from counting as net stop.
        isNetStop = mode && n % 2 == 0;
        isScreenHold = n > 0;
        NX_LOG("cmdType %i", n);
        NX_LOG("isNetStop %i", isNetStop ? 1 : 0);
        NX_LOG("isScreenHold %i", isScreenHold ? 1 : 0);
        // Flags and switches are set together; if they drifted apart, saveSettings would send
        // something other than what the parent sees.
        netStop->setOn(isNetStop);
        screenHold->setOn(isScreenHold);
        netStop->setNeedsDisplay();
        screenHold->setNeedsDisplay();
    } else {
        // Without a reply the flags and switches stay as they were, and only the network indicator
        // is turned off.
        networkActivityIndicatorOff();
    }
}

void ProtectSettingViewController::saveSettings(const id&)
{
    // At least one mode must be on. With both off the parent gets a hint and nothing is sent, so
    // this screen cannot be used to switch protection off altogether.
    if (!isNetStop && !isScreenHold) {
        flash(view().get(), L("protectsettingviewctrl_limitonemode"));
        return;
    }
    // The choice is read here, on the main thread, before the worker starts.
    const int mode = cmdTypeFor(isNetStop, isScreenHold);
    Exchange exchange(strong());
    // The hold is given the mode as text, so mode 2 is named "2", and the body is built from the
    // same number; the two must agree on what is being sent.
    sendTimeConfig(exchange.holding<&ProtectSettingViewController::saving_>({NSString::stringWithFormat("%i", mode)}),
                   ProtectSetting::protectModeBody(mode));
}

void ProtectSettingViewController::viewWillDisappear(bool)
{
    // Also runs when another screen merely covers this one; the helper tells the cases apart by
    // looking at the navigation stack.
    bringTabBarBackWhenLeft(this);
}

void ProtectSettingViewController::goBack()
{
    // Popping makes the view disappear, and that in turn brings the tab bar back, so nothing is
    // posted here.
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NX_SCREEN_FACTS(ProtectSettingViewController, {
    .stops = {"pc-protect"},
    .sends = {sentBy<ProtectSettingViewController>({"RQTimeConfig", "UDTimeConfig"})},
    .sendingControls = {sendingControl<ProtectSettingViewController>("protect mode", "UDTimeConfig", "saving_")},
    .roundTrips = {{"protect mode", "UDTimeConfig", "`ProtectMode.LockingTheScreenIsWhatTheServiceKeeps`"}},
    .keeps = "the mode chosen and not yet saved",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
