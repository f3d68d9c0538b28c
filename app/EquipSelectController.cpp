/*
 * Builds the chooser screen around a device list and handles adding a device, switching account
 * and logging out. The registered builder creates the views, viewDidLoad fills in their texts, and
 * loadData puts a new EquipListViewController into the scroll view. That list reports back through
 * EquipListViewController_callBackInfo after each fetch, and a choice made in it returns as the
 * "PopToRootView" notification. The add dialog and the logout question share one answer handler,
 * which reads openAlert, so that variable must be set before either alert opens.
 */
#include "app/EquipSelectController.h"

#include <algorithm>

#include "app/AppText.h"
#include "app/LoginViewController.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"

namespace {

// Counted in UTF-16 units, as NSString length is: fifteen pass and sixteen are refused.
constexpr NSUInteger kNumberLimit = 15;

// Which of the screen's two alerts was opened last (one is open at a time).
enum class OpenAlert { Bind, Logout };
// One variable for the whole program, not one per screen. It is needed because these alerts carry
// no tag by which alertView_clickedButtonAtIndex could tell them apart.
OpenAlert openAlert = OpenAlert::Bind;

// Makes a selector that passes the sender on to a method of this class. The method is a template
// argument, so the lambda captures nothing. The cast is unchecked: the target given along with the
// selector must be an EquipSelectController.
template <void (EquipSelectController::*Action)(const id&)>
SEL action(const char* name)
{
    return SEL{name, [](NSObject* r, const id& a) { (static_cast<EquipSelectController*>(r)->*Action)(a); }};
}

}  // namespace

// Registers the builder of this screen's view during static initialization; the comma operator
// discards the call's result and leaves true in the flag. The builder itself runs later, with the
// controller as owner, and must fill each outlet that viewDidLoad and viewDidAppear use without a
// null check.
template <>
const bool UINibFile<EquipSelectController>::registered = (UINib::registerNib(NSStringFromClass(typeid(EquipSelectController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<EquipSelectController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(overlayFrame());
    view->setBackgroundColor(UIColor::colorWithRed(0.13, 0.30, 0.50, 1));
    vc->bar = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    vc->mTmpBar = std::make_shared<UINavigationItem>();
    auto logout = Ulvo::customBackButton(localized("equipselect_logout"), "button_vesk", NSString(), NSString());
    // A bar item with a custom view leaves touches to that view, so the button needs the action
    // itself. The item is given the same target and action.
    logout->addTarget(self, action<&EquipSelectController::logout>("logout:"), UIControlEventTouchUpInside);
    vc->btnLogout = UIBarButtonItem::initWithCustomView(logout);
    vc->btnLogout->target = self;
    vc->btnLogout->action = action<&EquipSelectController::logout>("logout:");
    vc->mTmpBar->setLeftBarButtonItem(vc->btnLogout);
    view->addSubview(vc->bar);
    vc->lblInfoTitle = whiteLabel(CGRectMake(15, 52, 290, 24), 17);
    vc->lblInfoTitle->font = UIFont::boldSystemFontOfSize(17);
    vc->lblInfoLine0 = whiteLabel(CGRectMake(15, 78, 290, 18), 12);
    vc->lblInfoLine1 = whiteLabel(CGRectMake(15, 96, 290, 18), 12);
    vc->lblInfoLine2 = whiteLabel(CGRectMake(15, 114, 290, 18), 12);
    vc->lblInfoLine3 = whiteLabel(CGRectMake(15, 132, 290, 18), 12);
    vc->scrollView = UIScrollView::initWithFrame(CGRectMake(50, 158, 220, 200));
    vc->lblAdd = whiteLabel(CGRectMake(50, 372, 150, 30), 14);
    vc->btnAdd = Ulvo::customBackButton(localized("equipselect_add"), "button_vesk", NSString(), NSString());
    // The button's width depends on its translated title, so it is placed from its right edge at
    // 270, where the scroll view ends too (50 + 220). A width of 60 puts it at x 210. The Edit
    // button is placed the same way.
    vc->btnAdd->setFrame(CGRectMake(270 - vc->btnAdd->frame().size.width, 372, vc->btnAdd->frame().size.width, 30));
    vc->btnAdd->addTarget(self, action<&EquipSelectController::addEquip>("addEquip:"), UIControlEventTouchUpInside);
    vc->btnEdit = Ulvo::customBackButton(localized("equipselect_edit"), "button_vesk", NSString(), NSString());
    vc->btnEdit->setFrame(CGRectMake(270 - vc->btnEdit->frame().size.width, 410, vc->btnEdit->frame().size.width, 30));
    vc->btnEdit->addTarget(self, action<&EquipSelectController::editDeviceList>("editDeviceList:"), UIControlEventTouchUpInside);
    // Signing in with another account: a fresh login laid over the chooser.
    vc->btnSwitchAccount = Ulvo::customBackButton(localized("equipselect_switchaccount"), "button_vesk", NSString(), NSString());
    // It shares the Edit button's row, so it never reaches under that button.
    const CGFloat switchWidth = std::min(vc->btnSwitchAccount->frame().size.width, vc->btnEdit->frame().origin.x - 8 - 50);
    // With an Edit button 60 wide, starting at x 210, the width is at most 210 - 8 - 50 = 152.
    // This is why btnEdit must have its frame before the switch button is sized.
    vc->btnSwitchAccount->setFrame(CGRectMake(50, 410, switchWidth, 30));
    vc->btnSwitchAccount->addTarget(self, NX_SEL0(EquipSelectController, goBack), UIControlEventTouchUpInside);
    // The vector's element type turns the labels, buttons and scroll view into plain views, so one
    // loop can add them all.
    for (const std::shared_ptr<UIView>& v : std::vector<std::shared_ptr<UIView>>{
             vc->lblInfoTitle, vc->lblInfoLine0, vc->lblInfoLine1, vc->lblInfoLine2, vc->lblInfoLine3, vc->scrollView,
             vc->lblAdd, vc->btnAdd, vc->btnEdit, vc->btnSwitchAccount})
        view->addSubview(v);
    return {view};
}), true);

// The observer is registered as a plain pointer. Left in the center, it would be called after this
// object is gone.
EquipSelectController::~EquipSelectController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void EquipSelectController::viewDidLoad()
{
    auto center = NSNotificationCenter::defaultCenter();
    // Removing the observer before adding it keeps a second run of viewDidLoad from registering it
    // twice, which would pop and call the delegate twice for one choice.
    center->removeObserver(this, "PopToRootView", nullptr);
    center->addObserver(this, NX_SEL0(EquipSelectController, popToRootViewCtrl), "PopToRootView", nullptr);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    lblInfoTitle->setText(localized("equipselect_selectyourdevice"));
    lblInfoLine0->setText(localized("equipselect_infoline0"));
    lblInfoLine1->setText(localized("equipselect_infoline1"));
    lblInfoLine2->setText(localized("equipselect_infoline2"));
    lblInfoLine3->setText(localized("equipselect_infoline3"));
    lblAdd->setText(localized("equipselect_addmobiledevice"));
    btnLogout->title = localized("equipselect_logout");
    // What shows is the custom button, not the bar item's title, so the text has to be set on the
    // button as well.
    if (auto* button = dynamic_cast<UIButton*>(btnLogout->customView.get())) button->setTitle(btnLogout->title, UIControlStateNormal);
    reload(nullptr);
}

void EquipSelectController::viewDidAppear(bool animated)
{
    if (mTmpBar->leftBarButtonItem) mTmpBar->leftBarButtonItem->style = UIBarButtonItemStyleDone;
    bar->showItem(mTmpBar, nullptr);
}

void EquipSelectController::viewWillDisappear(bool animated)
{
    NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
}

// Starts over with a fresh list and the refresh button. Besides the first load, a successful bind
// comes through here.
void EquipSelectController::reload(const id& sender)
{
    showOrHiddenRightBarItem(true);
    loadData();
}

// Replaces the whole list controller; it doesn't ask the old one to refetch. Dropping the old view
// and reassigning gameView_ also means that a late reply to the old list fails the pointer check
// in EquipListViewController_callBackInfo.
void EquipSelectController::loadData()
{
    const auto old = scrollView->subviews();
    for (const auto& v : old) v->removeFromSuperview();
    gameView_ = UIViewController::init<EquipListViewController>();
    // Set before view() is first called, because that call loads the list's view and its
    // viewDidLoad starts the fetch that ends in this delegate.
    gameView_->delegate = std::dynamic_pointer_cast<EquipListDelegate>(shared_from_this());
    scrollView->setBackgroundColor(UIColor::clearColor());
    gameView_->view()->setFrame(scrollView->bounds());
    scrollView->addSubview(gameView_->view());
}

void EquipSelectController::EquipListViewController_callBackInfo(EquipListViewController* list, bool hasRows)
{
    // A list replaced by a refresh may still hear from the service; the room
    // is the shown list's.
    if (list != gameView_.get()) return;
    // Allows 55 points a row, 5 more than the list's row height: four devices make 220, which is
    // taller than the 200 points of the scroll view, while three make 165 and fit.
    scrollView->setContentSize(CGSizeMake(220, 55 * static_cast<CGFloat>(list->list().size())));
    showOrHiddenRightBarItem(true);
}

// Only the caption depends on the key. Whatever it says, the button calls edit, which loads a new
// list. showItem follows each change of mTmpBar's buttons to put it on the bar.
void EquipSelectController::setRightButton(const NSString& titleKey)
{
    auto button = Ulvo::customBackButton(localized(titleKey), "button_vesk", NSString(), NSString());
    button->addTarget(shared_from_this(), action<&EquipSelectController::edit>("edit:"), UIControlEventTouchUpInside);
    mTmpBar->setRightBarButtonItem(UIBarButtonItem::initWithCustomView(button));
    bar->showItem(mTmpBar, nullptr);
}

void EquipSelectController::showOrHiddenRightBarItem(bool show)
{
    if (show) {
        setRightButton("equipselect_refresh");
    } else {
        mTmpBar->setRightBarButtonItem(nullptr);
        bar->showItem(mTmpBar, nullptr);
    }
}

// Leaves the bar as it is for now; the new list's callback sets the refresh button once its fetch
// has ended.
void EquipSelectController::edit(const id& sender)
{
    loadData();
}

// Flips between the normal and the edit layout. Edit mode uses the first changed line for the
// long-press hint and blanks the two below it. Without a list nothing is flipped.
void EquipSelectController::editDeviceList(const id& sender)
{
    if (!gameView_) return;
    mEditTag_ = !mEditTag_;
    setRightButton(mEditTag_ ? "equipselect_back" : "equipselect_edit");
    lblInfoLine1->setText(localized(mEditTag_ ? "equipselect_longpresstoedit" : "equipselect_infoline1"));
    lblInfoLine2->setText(mEditTag_ ? NSString("") : localized("equipselect_infoline2"));
    lblInfoLine3->setText(mEditTag_ ? NSString("") : localized("equipselect_infoline3"));
    gameView_->setTableViewEdit(mEditTag_);
    NX_LOG("edit device list =====");
}

void EquipSelectController::addEquip(const id& sender)
{
    long homeDevices = 0;
    // Only devices managed as "Home" count toward the allowance; school devices are left out. The
    // comparison adds 1 or 0 for each row.
    if (gameView_)
        for (const auto& item : gameView_->list()) homeDevices += item->managerType() == "Home";
    const NSString allowed = Constant::mobileCount();
    // An unknown allowance counts as 0, so no device can be added then. With an allowance of "3",
    // two home devices still open the dialog and three bring up the refusal.
    if (homeDevices >= (allowed.isNil() ? 0 : allowed.intValue())) {
        Constant_alert(textAroundCount("equipselect_devicecounttoaddonly", allowed, "equipselect_homedevice"), nullptr);
        return;
    }
    if (gameView_) gameView_->tableView()->resignFirstResponder();
    openAlert = OpenAlert::Bind;
    auto alert = UIAlertView::initWithTitle(NSString(""), "\n\n\n", std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                            localized("equipselect_ok"), {localized("equipselect_cancel")});
    // Taken before the caption, field and limit line are added, so that only the alert's own views
    // move to 100, clear of the limit line that ends at 90.
    const auto buttons = alert->subviews();
    auto caption = whiteLabel(CGRectMake(20, 25, 60, 30), 15);
    caption->setText(localized("equipselect_devicenumber"));
    equiBID = UITextField::initWithFrame(CGRectMake(80, 25, 180, 30));
    equiBID->borderStyle = UITextBorderStyleBezel;
    equiBID->setBackgroundColor(UIColor::whiteColor());
    equiBID->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this());
    auto limit = whiteLabel(CGRectMake(85, 65, 175, 25), 12);
    limit->textColor = UIColor::redColor();
    limit->setText(localized("equipselect_lengthlimit"));
    moveButtonsTo(buttons, 100);
    alert->addSubview(caption);
    alert->addSubview(equiBID);
    alert->addSubview(limit);
    alert->show();
    alert->setTransform(CGAffineTransformMakeTranslation(0, -60));
}

// Sends a bind request for a number that has already been checked. The number is also the hold's
// value, so a second request for it is held back while the first is on its way.
void EquipSelectController::sendAddEquip(const NSString& number)
{
    Exchange(std::static_pointer_cast<EquipSelectController>(shared_from_this()))
        .holding<&EquipSelectController::adding_>({number})
        .closing([](EquipSelectController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .saying([](EquipSelectController&, const Replied<MessageInfo>& reply) {
            return commandSucceeded(reply) ? localized("equipselect_requestsend") : failureText(reply, "serviceBackMessage_failed");
        })
        .send([number] { return EquipList::init()->RQBindEquip(number); },
              [](EquipSelectController& screen, const Replied<MessageInfo>& reply) {
                  // The reload brings in a new list with its own fetch. A reply still due to the
                  // old list can't overwrite it, so a device bound during a refresh stays listed.
                  if (commandSucceeded(reply)) screen.reload(nullptr);
              });
}

void EquipSelectController::logout(const id& sender)
{
    // Must be set before the question shows: with Bind left in place, a "yes" would be handled as
    // the answer to the add dialog.
    openAlert = OpenAlert::Logout;
    auto alert = UIAlertView::initWithTitle(localized("equipselect_infoline0"), localized("equipselect_suretologout"),
                                            std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                            localized("equipselect_yes"), {localized("equipselect_no")});
    alert->show();
}

void EquipSelectController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    // Index 0 is the confirming button in both alerts, "yes" or OK. The other button closes the
    // alert with no further effect.
    if (index != 0) return;
    if (openAlert == OpenAlert::Logout) {
        auto center = NSNotificationCenter::defaultCenter();
        center->postNotificationName("initView", nullptr);
        center->postNotificationName("hideCustomTabBar", nullptr);
        return;
    }
    // The field exists only once the add dialog has been opened; without it the number counts as
    // empty.
    const NSString number = equiBID ? equiBID->text() : NSString("");
    // A number that is too long or empty gets its own message and isn't sent. The dialog has
    // closed by then, so the user has to open it again.
    if (number.length() > kNumberLimit) {
        Constant_alert(localized("equipselect_lengthlimitother"), nullptr);
    } else if (number.isNil() || number.length() == 0) {
        Constant_alert(localized("equipselect_emptydevicenumber"), nullptr);
    } else {
        sendAddEquip(number);
    }
}

void EquipSelectController::goBack()
{
    // Back at a login: the tab set left under it loads nothing for the
    // device chosen before until the next login has succeeded.
    Constant::setSignedIn(false);
    // Held in a member because only its view is added below, and a view doesn't keep its
    // controller alive.
    login_ = UIViewController::init<LoginViewController>();
    login_->view()->setTag(kLoginViewTag);
    // Its interface file places it below the status bar on the screen; laid
    // on this screen, which lies there already, it covers this screen exactly,
    // as the first login covers its own.
    login_->view()->setFrame(view()->bounds());
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationTransition(UIViewAnimationTransitionCurlUp, view().get(), true);
    UIView::setAnimationDelegate(shared_from_this());
    // The view is added between beginAnimations and commitAnimations so that the page curl covers
    // its appearance. Outside that block it would appear at once.
    view()->addSubview(login_->view());
    UIView::commitAnimations();
}

// Runs when a device has been chosen in the list, whose postChosen posts the notification after
// storing the choice. The delegate is told even when there is no navigation controller to pop.
void EquipSelectController::popToRootViewCtrl()
{
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
    NX_LOG("回退到根节点，刷新首页数据");
    if (auto d = delegate.lock()) d->EquipSelectCtrl_DeviceSelecttCallBack(this, nullptr);
}

std::optional<bool> EquipSelectController::textField_shouldChangeCharactersInRange_replacementString(UITextField* tf,
                                                                                                     NSRange range,
                                                                                                     const NSString& string)
{
    return acceptsTyping(tf, range);
}

// The hold behind the add button is named as text, so a new name for adding_ has to be entered
// here too.
NX_SCREEN_FACTS(EquipSelectController, {
    .stops = {"chooser", "rename-sheet", "rename-dialog", "logout-question"},
    .sends = {sentBy<EquipSelectController>({"ADCmd"})},
    .sendingControls = {sendingControl<EquipSelectController>("add device", "ADCmd", "adding_")},
    .roundTrips = {{"device bound", "ADCmd (Type 6)", "`DevicesTest.ABoundDeviceIsListedAfterTheBindAndAfterANewLogin`"},
                   {"device bound, during refresh", "ADCmd (Type 6)",
                    "`DevicesTest.ADeviceBoundWhileARefreshIsOnItsWayStaysListed`"}},
    .keeps = "the devices listed",
    .notWarned = "the login lays it inside its own view, which it leaves only by its own buttons",
    .leftBy = "a device chosen, switch account, log out, or another tab",
    .signalStops = {SignalStop::Chooser, SignalStop::Dialog, SignalStop::Sheet}
});
