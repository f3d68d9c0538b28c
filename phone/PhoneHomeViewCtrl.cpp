/*
 * Shows the phone's current state and the day's alerts, and sends the parent's commands to the
 * phone. viewDidLoad builds the page once per loaded view, and each appearance then starts a read
 * whose reply goes through updateView, which sets the buttons, the hints and the alert line. Views
 * without a member are found by tag in the scroll view, so the tags tie building, layout and taps
 * together. Taps on the restrict and one-key buttons go out through an Exchange and are followed
 * by a fresh read, except when a one-key command finds the phone offline. Sending such a change
 * first supersedes reads in loads_, so an older reply can't overwrite the new state.
 */
#include "phone/PhoneHomeViewCtrl.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/HomeDetailAlertInfoView.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "phone/MapController.h"
#include "phone/PhoneParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "protocol/ProtectSetting.h"
#include "ui/UIImageCategories.h"

namespace {

// How long a one-key outcome stays shown.
constexpr NSTimeInterval kOneKeyHud = 2.0;
// How long the page says it could not be refreshed.
constexpr NSTimeInterval kLoadFailureHud = 2.0;

std::shared_ptr<UIColor> lightGrey() { return UIColor::lightGrayColor(); }

// What a one-key command's outcome tells the parent.
NSString oneKeyOutcomeText(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome)
{
    // Offline is asked before the reply is looked at, so an offline phone gets its own text and
    // not the general failure text.
    if (outcome.offline()) return L("phomeviewctrl_offTip");
    if (!commandSucceeded(outcome.reply)) return failureText(outcome.reply, "serviceBackMessage_failed");
    // undo tells which way the command went: a lock with undo set reports the unlocking, a cut
    // with undo set reports the net's recovery.
    const bool active = command.undo;
    return L(command.lock() ? (active ? "phomeviewctrl_setsuccesstounlock" : "phomeviewctrl_setsuccesstolock")
                            : (active ? "phomeviewctrl_setsuccesstounrecovernet" : "phomeviewctrl_setsuccesstouncutnet"));
}

// The lock's failure stays as long as its other messages; the cut's goes
// once it can be read.
bool cutRefused(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome)
{
    return !command.lock() && !outcome.offline() && !commandSucceeded(outcome.reply);
}

// Takes a frame in the coordinates of the view it is added to and a text key, not the text itself.
// Callers that need another size change the font afterwards, as the alert rows do with 16 points.
std::shared_ptr<UILabel> panelLabel(CGRect frame, const char* key)
{
    auto label = UILabel::initWithFrame(frame);
    label->font = UIFont::boldSystemFontOfSize(13);
    label->textColor = lightGrey();
    label->setBackgroundColor(UIColor::clearColor());
    // Zero lines means no limit, so a long translation wraps within the frame instead of being cut
    // after its first line.
    label->numberOfLines = 0;
    label->setText(L(key));
    return label;
}

std::shared_ptr<UIImageView> imageView(CGRect frame, const char* name)
{
    auto view = UIImageView::initWithFrame(frame);
    view->setImage(UIImage::imageNamed(name));
    return view;
}

// A panel: the header picture with its title, the body picture below.
std::shared_ptr<UIView> panel(NSInteger tag, const char* titleKey, CGFloat bodyHeight)
{
    // The origin is a placeholder: resetAlertClewViewState later sets the centre by the tag, so a
    // panel with a tag missing from its table would stay in the top left corner. The size does
    // count, as the centre is reckoned from it.
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 290, 117));
    view->setTag(tag);
    view->setBackgroundColor(UIColor::clearColor());
    view->addSubview(imageView(CGRectMake(0, 0, 290, 23), "yijian_vesk.png"));
    view->addSubview(panelLabel(CGRectMake(23, 2, 120, 20), titleKey));
    view->addSubview(imageView(CGRectMake(0, 23, 290, bodyHeight), "yijiandi_vesk.png"));
    return view;
}

// The tag serves later lookups and layout. With scaled set, the picture is first brought to the
// frame's size; a picture that did not load is passed on as null and not scaled.
std::shared_ptr<UIButton> panelButton(NSInteger tag, CGRect frame, const char* titleKey, bool scaled)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->setTag(tag);
    button->setBackgroundColor(UIColor::clearColor());
    auto image = UIImage::imageNamed("butbgcut_vesk.png");
    button->setBackgroundImage(scaled && image ? scaleToSize(image, frame.size) : image, UIControlStateNormal);
    button->setTitle(L(titleKey), UIControlStateNormal);
    return button;
}

// Accepts a null button, because the state setters can run while the page's views are released.
// They still record the state then, and only the drawing is skipped.
void setButton(UIButton* button, const char* titleKey, std::shared_ptr<UIColor> color)
{
    if (!button) return;
    button->setTitle(L(titleKey), UIControlStateNormal);
    button->setTitleColor(std::move(color), UIControlStateNormal);
}

// Matches the whole text, so a status code such as "3" is not met by "30" or "03".
bool is(const NSString& value, const char* text) { return value == NSString(text); }

// One of the day's alert counts: a count that is missing, no number or below
// zero counts nothing, so it never takes from the others.
long long alertCount(const NSString& count) { return std::max(0, count.intValue()); }

}  // namespace

std::shared_ptr<PhoneHomeViewCtrl> PhoneHomeViewCtrl::init()
{
    return UIViewController::init<PhoneHomeViewCtrl>();
}

// The page is built whenever the view loads, so it comes back whole after a
// memory warning released it.
void PhoneHomeViewCtrl::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UIView* page = view().get();
    page->setFrame(CGRectMake(0, 0, 320, 480));
    // Without the picture the page keeps the background it has, as a pattern colour needs an image
    // to be made from.
    if (auto pattern = UIImage::imageNamed("shouye_vesk.png")) page->setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    // The frame is set for a screen 480 points high; the flexible height lets the page follow its
    // container when that is taller or shorter.
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    initUI();
}

void PhoneHomeViewCtrl::initUI()
{
    // Controls take their target as a plain object pointer, so the controller is cast once here
    // for both bar buttons.
    const id self = std::static_pointer_cast<NSObject>(strong());
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(L("homeviewctrl_select"), self, NX_SEL(PhoneHomeViewCtrl, changeBtnCallBack)));
    navigationItem()->setRightBarButtonItem(
        veskBarItem(L("homeviewctrl_refresh"), self, NX_SEL(PhoneHomeViewCtrl, reflasehBtnCallBack)));
    // The page scrolls within the screen's height, which ends above the tab
    // bar: its foot shows above the bar once scrolled to its end.
    mRootScrollView = UIScrollView::initWithFrame(view()->bounds());
    // Flexible in both directions, so the scroll area keeps matching the page when the page is
    // resized after loading.
    mRootScrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    mRootScrollView->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(mRootScrollView);
    addTopAlertView();
    addRestrictModuleView();
    addLocationModuleView();
    addOneKeyOptionView();
    // Has to come after the four add calls: it finds panels and buttons by tag and skips those not
    // there yet. It puts them at their places for a closed alert detail.
    resetAlertClewViewState(false);
}

void PhoneHomeViewCtrl::addTopAlertView()
{
    // The picture carries the line as its subview, so the label's frame counts from the picture's
    // corner: x 55 in it is x 70 on the page. The tag lets later calls exchange the picture
    // without keeping a member for it.
    auto image = imageView(CGRectMake(15, 23, 290, 40), "useingnow_vesk.png");
    image->setTag(kAlertImageTag);
    mTopAlertClewLabel = DetailTextView::initWithFrame(CGRectMake(55, 10, 240, 40));
    mTopAlertClewLabel->font = UIFont::boldSystemFontOfSize(20);
    mTopAlertClewLabel->setBackgroundColor(UIColor::clearColor());
    mTopAlertClewLabel->setText(L("homeviewctrl_todaynoalert"), UIFont::boldSystemFontOfSize(20), UIColor::whiteColor());
    image->addSubview(mTopAlertClewLabel);
    mRootScrollView->addSubview(image);
}

// The button goes into the scroll view beside its panel, not into the panel, and after it, so it
// lies on top. Both need their own entry in resetAlertClewViewState, or one would stay behind when
// the other moves.
void PhoneHomeViewCtrl::addRestrictModuleView()
{
    auto view = panel(kRestrictPanelTag, "phomeviewctrl_forbidenmode", 50);
    // Kept in a member because updateView changes this hint with the mode. The location panel's
    // hint is the same in every state and is therefore not kept.
    lblRestrictModuleInfo = panelLabel(CGRectMake(150, 12, 120, 70), "phomeviewctrl_restrictModuleInfo");
    view->addSubview(lblRestrictModuleInfo);
    mRootScrollView->addSubview(view);
    auto button = panelButton(kRestrictButtonTag, CGRectMake(64, 25, 126, 41), "phomeviewctrl_closeforbidden", true);
    button->addTarget(std::static_pointer_cast<NSObject>(strong()), NX_SEL0(PhoneHomeViewCtrl, switchChanged),
                      UIControlEventTouchUpInside);
    mRootScrollView->addSubview(button);
}

void PhoneHomeViewCtrl::addLocationModuleView()
{
    auto view = panel(kLocationPanelTag, "phomeviewctrl_location", 50);
    view->addSubview(panelLabel(CGRectMake(150, 10, 120, 70), "phomeviewctrl_localModuleInfo"));
    mRootScrollView->addSubview(view);
    auto button = panelButton(kLocationButtonTag, CGRectMake(0, 0, 126, 41), "phomeviewctrl_location", false);
    button->addTarget(std::static_pointer_cast<NSObject>(strong()), NX_SEL0(PhoneHomeViewCtrl, toLocation),
                      UIControlEventTouchUpInside);
    mRootScrollView->addSubview(button);
}

// The two hints share the panel but are kept apart, since net and screen change independently.
// Both buttons are members too, so setNetState and setLockState reach them without a tag lookup.
void PhoneHomeViewCtrl::addOneKeyOptionView()
{
    auto view = panel(kOneKeyPanelTag, "homeviewctrl_onekey", 100);
    lblOneKeyCloseNetInfo = panelLabel(CGRectMake(150, 30, 120, 50), "phomeviewctrl_onekeyClosenetInfo");
    lblOneKeyLockScrInfo = panelLabel(CGRectMake(150, 75, 120, 50), "phomeviewctrl_onekeyLockScrInfo");
    view->addSubview(lblOneKeyCloseNetInfo);
    view->addSubview(lblOneKeyLockScrInfo);
    mRootScrollView->addSubview(view);
    const id self = std::static_pointer_cast<NSObject>(strong());
    oneKeyCloseNet = panelButton(kNetButtonTag, CGRectMake(0, 0, 126, 41), "homeviewctrl_cutnet", false);
    oneKeyCloseNet->addTarget(self, NX_SEL(PhoneHomeViewCtrl, oneKeyCloseNetCallBack), UIControlEventTouchUpInside);
    oneKeyLockScreen = panelButton(kLockButtonTag, CGRectMake(0, 0, 126, 41), "homeviewctrl_lockscreen", false);
    oneKeyLockScreen->addTarget(self, NX_SEL(PhoneHomeViewCtrl, onekeyLockScreenCallBack), UIControlEventTouchUpInside);
    mRootScrollView->addSubview(oneKeyCloseNet);
    mRootScrollView->addSubview(oneKeyLockScreen);
}

// Called from resetAlertBtnImageByShowTag when the first alerts come in, not while the page is
// built. A day without alerts thus has no detail views, and code that looks for them must expect
// null.
void PhoneHomeViewCtrl::addAlertDetailInfoView()
{
    auto detail = UIView::initWithFrame(CGRectMake(15, kDetailTop, 290, 125));
    detail->setTag(kAlertDetailTag);
    detail->setBackgroundColor(UIColor::clearColor());
    detail->setHidden(true);
    // These three arrays share one row order: bad sites, forbidden sites, programs. updateView's
    // counts and the row tags follow the same order, so a change here must be made there as well.
    const char* const backs[] = {"alertBackFirst.png", "alertBackFirst.png", "alertBackSecond.png"};
    const char* const captions[] = {"homeviewctrl_bloackbadweb", "homeviewctrl_bloackforbidenweb",
                                    "homeviewctrl_bloackforbidensoft"};
    // Pointers to the members, so the loop can store the label it makes for row 0, 1 or 2 in the
    // matching member, where detailValue finds it again.
    std::shared_ptr<UILabel>* values[] = {&mTopAlertDetailClewFirst, &mTopAlertDetailClewSecond, &mTopAlertDetailClewThird};
    for (int row = 0; row < 3; ++row) {
        // Rows are 41 points high, so they start at 0, 41 and 82 and end at 123, within the
        // panel's 125.
        const CGFloat y = 41.0 * row;
        detail->addSubview(imageView(CGRectMake(0, y, 290, 41), backs[row]));
        auto caption = panelLabel(CGRectMake(40, y, 160, 41), captions[row]);
        caption->font = UIFont::boldSystemFontOfSize(16);
        detail->addSubview(caption);
        auto value = UILabel::initWithFrame(CGRectMake(200, y, 110, 41));
        value->setBackgroundColor(UIColor::clearColor());
        value->textColor = UIColor::redColor();
        value->font = UIFont::boldSystemFontOfSize(16);
        detail->addSubview(value);
        *values[row] = value;
    }
    mRootScrollView->addSubview(detail);
    // The rows' buttons lie over the panel and open the row's list.
    const id self = std::static_pointer_cast<NSObject>(strong());
    // The buttons are siblings of the panel, so hiding it does not hide them. They are switched on
    // and off with it in resetAlertClewViewState; left on, they would take taps meant for what
    // lies at the same place when the detail is closed.
    for (int row = 0; row < 3; ++row) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(15, kDetailTop + 41.0 * row, 290, 41));
        // The row is stored in the tag, and topAlertClewDetailBtnCallBack gets it back by
        // subtracting kDetailRowTag. The tags after kDetailRowTag must therefore stay free for the
        // three rows.
        button->setTag(kDetailRowTag + row);
        button->setBackgroundColor(UIColor::clearColor());
        button->setEnabled(false);  // as long as the panel under it is hidden
        button->addTarget(self, NX_SEL(PhoneHomeViewCtrl, topAlertClewDetailBtnCallBack), UIControlEventTouchUpInside);
        mRootScrollView->addSubview(button);
    }
}

// Null while the page is not built or after it was released; setButton takes that as nothing to
// draw.
UIButton* PhoneHomeViewCtrl::restrictButton() const
{
    return mRootScrollView ? dynamic_cast<UIButton*>(mRootScrollView->viewWithTag(kRestrictButtonTag)) : nullptr;
}

// Null for a row outside 0 to 2, and for a valid row as long as addAlertDetailInfoView has not run
// on this page.
UILabel* PhoneHomeViewCtrl::detailValue(int row) const
{
    const std::shared_ptr<UILabel>* values[] = {&mTopAlertDetailClewFirst, &mTopAlertDetailClewSecond, &mTopAlertDetailClewThird};
    return row >= 0 && row < 3 ? values[row]->get() : nullptr;
}

// Lays out the page for an open or closed alert detail. The table holds the closed centres and the
// shift is added to them, not to the current positions, so calling it twice with the same value
// moves nothing further.
void PhoneHomeViewCtrl::resetAlertClewViewState(bool shown)
{
    // Only y moves. Closed, the one-key panel is centred at 131 and is 117 high, so it starts at
    // 72.5, just below the alert picture that ends at 63; open, it starts kDetailHeight lower and
    // leaves room for the rows.
    const CGFloat d = shown ? kDetailHeight : 0;
    const struct {
        NSInteger tag;
        CGFloat x, y;
    } centres[] = {{kOneKeyPanelTag, 160, 131},   {kRestrictPanelTag, 160, 264}, {kLocationPanelTag, 160, 348},
                   {kNetButtonTag, 87, 125},      {kLockButtonTag, 87, 171},     {kRestrictButtonTag, 87, 253},
                   {kLocationButtonTag, 87, 340}};
    // A centre places views of different sizes alike, which is why the origins given when they
    // were made don't matter. A tag without a view is passed over.
    for (const auto& c : centres)
        if (UIView* v = mRootScrollView->viewWithTag(c.tag)) v->setCenter(CGPointMake(c.x, c.y + d));
    mRootScrollView->alwaysBounceVertical = shown;
    // A zero content size leaves nothing to scroll on the closed page. The open one is given a
    // height of 610 to hold the panels pushed down.
    mRootScrollView->setContentSize(shown ? CGSizeMake(mRootScrollView->frame().size.width, 610) : CGSizeZero);
    // The row buttons don't exist before the first alerts, so the lookup may find nothing.
    // Enabling them goes together with showing the panel under them.
    for (int row = 0; row < 3; ++row)
        if (auto* button = dynamic_cast<UIButton*>(mRootScrollView->viewWithTag(kDetailRowTag + row))) button->setEnabled(shown);
}

// Switches the top line between its alert look and its quiet look. With show set it reuses the
// text already in the label, so the caller sets the text first; without it, it writes a text of
// its own, so the caller sets another one afterwards.
void PhoneHomeViewCtrl::resetAlertBtnImageByShowTag(bool show)
{
    auto* image = dynamic_cast<UIImageView*>(mRootScrollView->viewWithTag(kAlertImageTag));
    if (!image) return;
    mTopAlertClewLabel->setBackgroundColor(UIColor::clearColor());
    if (show) {
        // The picture tells whether the detail is open, so a refresh must pick it by alertsOpen_
        // and not fall back to the closed one.
        image->setImage(UIImage::imageNamed(alertsOpen_ ? "immesinfo_vesk.png" : "immesinfo_normal.png"));
        // Dark on the light alert picture: the drawn string takes the colour too.
        mTopAlertClewLabel->textColor = UIColor::blackColor();
        const NSString line = mTopAlertClewLabel->text();
        mTopAlertClewLabel->setText(line, UIFont::systemFontOfSize(20), UIColor::blackColor());
        // Tests for the button so that repeated reads add the button and the detail views once per
        // page. After a memory warning the new scroll view lacks them, and they are made again.
        if (!mRootScrollView->viewWithTag(kAlertButtonTag)) {
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setFrame(CGRectMake(15, 23, 290, 40));
            button->setTag(kAlertButtonTag);
            button->setBackgroundColor(UIColor::clearColor());
            button->addTarget(std::static_pointer_cast<NSObject>(strong()),
                              NX_SEL(PhoneHomeViewCtrl, topAlertClewBtnCallBack), UIControlEventTouchUpInside);
            mRootScrollView->addSubview(button);
            addAlertDetailInfoView();
            // alertsOpen_ outlives a released page, while new detail views start hidden. Without
            // this step a detail left open would come back closed with the open picture above it.
            if (alertsOpen_) showAlertDetail(true);
        }
    } else {
        mTopAlertClewLabel->textColor = UIColor::whiteColor();
        mTopAlertClewLabel->setText(L("homeviewctrl_todaynoalert"), UIFont::systemFontOfSize(20), UIColor::whiteColor());
        image->setImage(UIImage::imageNamed("useingnow_vesk.png"));
    }
}

void PhoneHomeViewCtrl::viewWillAppear(bool animated)
{
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
    UIViewController::viewWillAppear(animated);
}

void PhoneHomeViewCtrl::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // One box at a time: every appearance would otherwise leave another behind.
    if (loading) loading->removeFromSuperview();
    loading = LoadingBoxView::initWithTitle(L("homeviewctrl_loading"));
    view()->addSubview(loading);
    loading->setCenter(CGPointMake(view()->bounds().size.width / 2, 250));
    // Reads at each appearance, so coming back from the chooser, the map or an alert list
    // refreshes the page. The box has to exist before this call, which hands it on as the one
    // shown while waiting.
    initData(true);
}

void PhoneHomeViewCtrl::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    // Takes the flag and lowers it in one step, so the page is cleared once after the device
    // chooser was opened. Leaving for another tab or a list keeps what is shown.
    if (std::exchange(clearWhenGone_, false)) clearAll();
}

// A reply can still arrive after this. The state setters then find null buttons and skip them, and
// updateView returns at once, so a new view member that replies touch needs the same reset and the
// same care.
void PhoneHomeViewCtrl::viewDidUnload()
{
    // Nothing of the released page is kept but whether the alert detail was open.
    mRootScrollView.reset();
    loading.reset();
    mTopAlertClewLabel.reset();
    mTopAlertDetailClewFirst.reset();
    mTopAlertDetailClewSecond.reset();
    mTopAlertDetailClewThird.reset();
    oneKeyCloseNet.reset();
    oneKeyLockScreen.reset();
    lblOneKeyCloseNetInfo.reset();
    lblOneKeyLockScrInfo.reset();
    lblRestrictModuleInfo.reset();
    mIsShowAlertDetailInfo = false;
    UIViewController::viewDidUnload();
}

// boxed decides whether the loading box is tied to the read. Appearing and the refresh button ask
// for it; the reads that follow a command or a device choice run without it.
void PhoneHomeViewCtrl::initData(bool boxed)
{
    NX_LOG("home initData");
    Exchange exchange(strong());
    if (boxed) exchange.waiting(&PhoneHomeViewCtrl::loading);
    exchange
        .through(&PhoneHomeViewCtrl::loads_)
        .closing([](PhoneHomeViewCtrl&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        // A read that did not come or that the service refused keeps what is
        // shown, and says the page is not fresh.
        .saying([](PhoneHomeViewCtrl& page, const Replied<HomeInfoReturnMessage>& reply) {
            // A nil text means nothing is said. That covers a good read and also a page whose view
            // is gone, where a failure notice would concern nothing on the screen.
            return readSucceeded(reply) || !page.isViewLoaded() ? NSString() : failureText(reply, "homeviewctrl_loadfail");
        }, ShownOver::Screen, kLoadFailureHud)
        .send([] { return HomeInfo::init()->homeInfo(); },
              [](PhoneHomeViewCtrl& page, const Replied<HomeInfoReturnMessage>& reply) {
                  if (readSucceeded(reply)) page.updateView(reply.value());
              });
}

// Records the state and turns the button's title to the action that a tap would now do: a cut net
// offers its recovery, in green. oneKey reads mIsCut to decide between cutting and undoing, so
// state and title must change together here.
void PhoneHomeViewCtrl::setNetState(bool cut)
{
    mIsCut = cut;
    setButton(oneKeyCloseNet.get(), cut ? "homeviewctrl_recovernet" : "homeviewctrl_cutnet",
              cut ? UIColor::greenColor() : UIColor::whiteColor());
}

// Works as setNetState does, for the screen: mIsLock set means the next tap unlocks.
void PhoneHomeViewCtrl::setLockState(bool locked)
{
    mIsLock = locked;
    setButton(oneKeyLockScreen.get(), locked ? "homeviewctrl_unlockscreen" : "homeviewctrl_lockscreen",
              locked ? UIColor::greenColor() : UIColor::whiteColor());
}

// The title names the next action, so an active mode offers to close it in white, and an inactive
// one offers to open it in red. isSwitchOn also decides whether oneKey sends anything.
void PhoneHomeViewCtrl::setRestrictState(bool on)
{
    isSwitchOn = on;
    setButton(restrictButton(), on ? "phomeviewctrl_closeforbidden" : "phomeviewctrl_openforbidden",
              on ? UIColor::whiteColor() : UIColor::redColor());
}

void PhoneHomeViewCtrl::updateView(const std::shared_ptr<HomeInfoReturnMessage>& reply)
{
    if (!isViewLoaded()) return;  // released meanwhile: the page reads again when it shows
    NX_LOG("%@", reply->picMiddle());
    NX_LOG("%@", reply->limitUrls());
    // The net counts as normal for "3" alone and the screen as free for "2" alone; another code
    // shows as cut or locked. The field is named unlimited, so "0" there means the restrictions
    // are on.
    const bool netNormal = is(reply->networkStatus(), "3");
    const bool screenFree = is(reply->screenStatus(), "2");
    const bool restricted = is(reply->unlimited(), "0");
    setNetState(!netNormal);
    // The hints change here and not in setNetState or setLockState. After a one-key success the
    // button turns first and the hint follows with the read that oneKeyAnswered starts.
    lblOneKeyCloseNetInfo->setText(L(netNormal ? "phomeviewctrl_onekeyClosenetInfo" : "phomeviewctrl_onekeyOpennetInfo"));
    setLockState(!screenFree);
    lblOneKeyLockScrInfo->setText(L(screenFree ? "phomeviewctrl_onekeyLockScrInfo" : "phomeviewctrl_onekeyUnLockScrInfo"));
    setRestrictState(restricted);
    lblRestrictModuleInfo->setText(L(restricted ? "phomeviewctrl_restrictModuleInfo" : "phomeviewctrl_restrictOpenModuleInfo"));

    // Summed wide, so no count from the service overflows the sum.
    const long long counts[] = {alertCount(reply->badUrls()), alertCount(reply->limitUrls()), alertCount(reply->limitGames())};
    // Counts of "5", "-2" and "x" give 5 + 0 + 0, so the alert line shows 5.
    const long long count = counts[0] + counts[1] + counts[2];
    if (count < 1) {
        // Comes before the state line is put together, because it writes the no-alert text into
        // the same label; called later it would replace the line.
        resetAlertBtnImageByShowTag(false);
        const bool online = is(reply->isOnline(), "1");
        const NSString onlineWord = L(online ? "homeviewctrl_online" : "homeviewctrl_offline");
        // The words are joined with blanks. An online phone with a locked screen, a normal net and
        // active restrictions reads as the state caption with a colon, the online word and the
        // locked word.
        NSString line = NSString::stringWithFormat("%@ %@", NSString::stringWithFormat("%@:", L("phomeviewctrl_nowstate")), onlineWord);
        std::vector<NSString> added;
        // The words stand for departures from the usual state, so a phone with free screen, normal
        // net and restrictions on adds none. They are also collected in added, since the colouring
        // below needs them one by one.
        const std::pair<bool, const char*> words[] = {{!screenFree, "homeviewctrl_lockscr"},
                                                      {!netNormal, "homeviewctrl_netoff"},
                                                      {!restricted, "homeviewctrl_norestict"}};
        for (const auto& [applies, key] : words)
            if (applies) {
                line = NSString::stringWithFormat("%@ %@", line, L(key));
                added.push_back(L(key));
            }
        mTopAlertClewLabel->setText(line, UIFont::boldSystemFontOfSize(15), UIColor::whiteColor());
        mTopAlertClewLabel->setKeyWordTextArray({onlineWord}, UIFont::boldSystemFontOfSize(15),
                                                online ? UIColor::greenColor() : UIColor::whiteColor());
        // The online word and the added words are passed in two calls because they take different
        // colours. Both come after setText, since they mark words of the line set there.
        mTopAlertClewLabel->setKeyWordTextArray(added, UIFont::boldSystemFontOfSize(15), UIColor::redColor());
    } else {
        mIsShowAlertDetailInfo = true;
        // Set before the alert look is applied: that call reads this text back and draws it again
        // in black.
        mTopAlertClewLabel->setText(
            NSString::stringWithFormat("%@  %lld %@", L("homeviewctrl_todayalert"), count, localizedForCount("homeviewctrl_times", count)),
            UIFont::systemFontOfSize(20), UIColor::whiteColor());
        resetAlertBtnImageByShowTag(true);
        // Needs the call above, which makes the value labels when the first alerts arrive; before
        // it detailValue returns null.
        for (int row = 0; row < 3; ++row)
            detailValue(row)->setText(NSString::stringWithFormat("%lld %@", counts[row], localizedForCount("homeviewctrl_times", counts[row])));
    }
    showNavigationTitle();
}

// Builds a new title label at each read, so a nickname or device changed in the defaults shows
// without reopening the page.
void PhoneHomeViewCtrl::showNavigationTitle()
{
    auto title = UILabel::initWithFrame(CGRectMake(0, 0, 200, 44));
    title->setBackgroundColor(UIColor::clearColor());
    title->textColor = UIColor::whiteColor();
    title->textAlignment = UITextAlignmentCenter;
    title->font = UIFont::systemFontOfSize(12);
    auto defaults = NSUserDefaults::standardUserDefaults();
    const NSString nick = defaults->stringForKey("NickName");
    // A nickname can be stored as the printed form of nil, so the text "(null)" counts as none,
    // like nil and an empty one. The device id then takes its place.
    title->setText(nick.isNil() || nick.length() == 0 || nick == NSString("(null)") ? defaults->stringForKey("DeviceId") : nick);
    navigationItem()->titleView = title;
    // The bar is told just when this page is its top item. A reply that arrives while another page
    // is on top changes the title for later and leaves that page's bar alone.
    if (auto* nav = navigationController(); nav && nav->navigationBar()->topItem() == navigationItem())
        nav->navigationBar()->topItemTitleDidChange();
}

void PhoneHomeViewCtrl::reflasehBtnCallBack(const id&) { initData(true); }

void PhoneHomeViewCtrl::changeBtnCallBack(const id&)
{
    // Raised before the push, so the disappearance the push causes finds it and clears the page of
    // the device being left.
    clearWhenGone_ = true;
    auto chooser = UIViewController::init<EquipSelectController>();
    chooser->setHidesBottomBarWhenPushed(true);
    chooser->delegate = std::static_pointer_cast<PhoneHomeViewCtrl>(strong());
    auto transition = CATransition::animation();
    transition->duration = 0.5;
    transition->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    transition->type = kCATransitionPush;
    transition->subtype = kCATransitionFromLeft;
    transition->delegate = std::static_pointer_cast<PhoneHomeViewCtrl>(strong());
    if (auto* tabs = tabBarController()) tabs->view()->layer()->addAnimation(transition, NSString());
    if (auto* nav = navigationController()) nav->pushViewController(chooser, true);
    NSNotificationCenter::defaultCenter()->postNotificationName("hideCustomTabBar", nullptr);
}

// Rereads for the chosen device without the box; the page's own appearance starts a read with it.
void PhoneHomeViewCtrl::EquipSelectCtrl_DeviceSelecttCallBack(EquipSelectController*, const id&) { initData(false); }

void PhoneHomeViewCtrl::switchChanged()
{
    loads_.supersede();  // a read on its way predates the change
    // The state is turned first, and the next line sends the opposite of the new state, as the
    // request speaks of unlimited. With the mode on, a tap sets isSwitchOn to false and sends
    // unlimited as true.
    setRestrictState(!isSwitchOn);
    sendSwitchSet(!isSwitchOn);
}

void PhoneHomeViewCtrl::sendSwitchSet(bool unlimited)
{
    // The body is made before the exchange and captured by value, so what is sent is the choice at
    // the tap, even if the button is turned again meanwhile.
    const NSString body = ProtectSetting::unlimitedBody(unlimited);
    Exchange(strong())
        .closing([](PhoneHomeViewCtrl&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        // The service's word alone does not make a success: the code must say so too.
        .saying([](PhoneHomeViewCtrl&, const Replied<MessageInfo>& reply) {
            return resultText(reply, timeConfigSucceeded(reply));
        })
        .send([body] { return ProtectSetting::init()->UDTimeConfig(body); },
              std::mem_fn(&PhoneHomeViewCtrl::showInfo));
}

void PhoneHomeViewCtrl::showInfo(const Replied<MessageInfo>& reply)
{
    // The button turned as it was tapped; a change the service did not take
    // turns it back (each failure undoes its own turn), so it never shows a
    // mode the phone is not in while the service cannot be read either.
    if (!timeConfigSucceeded(reply)) setRestrictState(!isSwitchOn);
    // Reads after success and failure alike, so the hint, the alert line and the button end up at
    // what the service reports.
    initData(false);
}

void PhoneHomeViewCtrl::oneKey(OneKeyCommand::Kind kind)
{
    // One-key commands need the restrict mode on. With it off the parent is told so, and nothing
    // is sent or changed.
    if (!isSwitchOn) {
        flash(view().get(), L("phomeviewctrl_onekeyUnrestrictModeFail"), kOneKeyHud);
        return;
    }
    // The direction is fixed at the tap: a locked screen makes this an undo, that is an unlock.
    // The callbacks hold a copy of the command, so a read that changes mIsLock meanwhile does not
    // alter what is reported.
    const OneKeyCommand command{kind, kind == OneKeyCommand::Kind::Lock ? mIsLock : mIsCut};
    // The page's loading box shows while the command is on its way.
    const bool sent = Exchange(strong())
                          .holding<&PhoneHomeViewCtrl::commanding_>(command.values())
                          .waiting(&PhoneHomeViewCtrl::loading)
                          .saying([command](PhoneHomeViewCtrl&, const OneKeyCommand::Outcome& outcome) {
                              // The two messages exclude each other: a refused cut gets nil here
                              // and its text in the next one, while other outcomes do the reverse.
                              // One outcome therefore brings one message, and they differ in how
                              // they are shown.
                              return cutRefused(command, outcome) ? NSString() : oneKeyOutcomeText(command, outcome);
                          }, ShownOver::Screen, kOneKeyHud)
                          .saying([command](PhoneHomeViewCtrl&, const OneKeyCommand::Outcome& outcome) {
                              return cutRefused(command, outcome) ? oneKeyOutcomeText(command, outcome) : NSString();
                          })
                          .send(command, [command](PhoneHomeViewCtrl& page, const OneKeyCommand::Outcome& outcome) {
                              page.oneKeyAnswered(command, outcome);
                          });
    // A command that did not go out changes nothing on the phone, so a read on its way stays valid
    // and is left to finish.
    if (!sent) return;
    loads_.supersede();  // a read on its way predates the command
}

void PhoneHomeViewCtrl::oneKeyAnswered(const OneKeyCommand& command, const OneKeyCommand::Outcome& outcome)
{
    // An offline outcome leaves the buttons as they were and starts no read; the message has
    // already told the parent.
    if (outcome.offline()) return;
    // Success sets the state the command aimed at: undo false gives locked or cut, undo true gives
    // free or normal. A refusal leaves the button, and the read below brings the service's view in
    // both cases.
    if (commandSucceeded(outcome.reply)) {
        if (command.lock())
            setLockState(!command.undo);
        else
            setNetState(!command.undo);
    }
    initData(false);
}

void PhoneHomeViewCtrl::onekeyLockScreenCallBack(const id&) { oneKey(OneKeyCommand::Kind::Lock); }

void PhoneHomeViewCtrl::oneKeyCloseNetCallBack(const id&) { oneKey(OneKeyCommand::Kind::Cut); }

void PhoneHomeViewCtrl::topAlertClewBtnCallBack(const id&)
{
    NX_LOG("alert clew btn ================");
    // showAlertDetail uses the panel without a check of its own, so its presence is tested here.
    if (mRootScrollView->viewWithTag(kAlertDetailTag)) showAlertDetail(!alertsOpen_);
}

// Keeps four things in step: the remembered state, the panel, the picture and the layout with the
// row buttons. The panel must exist, so callers either test for it or have just made it.
void PhoneHomeViewCtrl::showAlertDetail(bool open)
{
    alertsOpen_ = open;
    mRootScrollView->viewWithTag(kAlertDetailTag)->setHidden(!open);
    if (auto* image = dynamic_cast<UIImageView*>(mRootScrollView->viewWithTag(kAlertImageTag)))
        image->setImage(UIImage::imageNamed(open ? "immesinfo_vesk.png" : "immesinfo_normal.png"));
    resetAlertClewViewState(open);
}

void PhoneHomeViewCtrl::topAlertClewDetailBtnCallBack(const id& sender)
{
    auto* button = dynamic_cast<UIView*>(sender.get());
    if (!button) return;
    // Gives 0, 1 or 2 for the three rows. The number goes out as text, "2" for the programs, and
    // is also kept for the reply, which has to know how to show its list.
    const NSInteger kind = button->tag() - kDetailRowTag;
    const NSString kindText = NSString::stringWithFormat("%d", static_cast<int>(kind));
    Exchange(strong())
                          .holding<&PhoneHomeViewCtrl::listing_>({})
                          .waiting(&PhoneHomeViewCtrl::loading)
                          .saying([](PhoneHomeViewCtrl&, const Replied<AnalysisReturnMessage>& reply) {
                              return reply ? NSString() : failureText(reply, "homeviewctrl_loadfail");
                          }, ShownOver::Screen, kLoadFailureHud)
                          .send([kindText] { return HomeInfo::init()->homeCurlimit(kindText); },
                                [kind](PhoneHomeViewCtrl& page, const Replied<AnalysisReturnMessage>& reply) {
                                    page.showAlertList(kind, reply);
                                });
}

void PhoneHomeViewCtrl::showAlertList(NSInteger kind, const Replied<AnalysisReturnMessage>& reply)
{
    // The failure was already said by the exchange, so a missing reply just opens nothing.
    if (!reply) return;
    std::vector<std::shared_ptr<HomeCurLimit>> rows;
    // Entries of another type are left out by the cast. If none remain, no list is opened and the
    // parent stays on this page.
    for (const auto& item : reply->list())
        if (auto row = std::dynamic_pointer_cast<HomeCurLimit>(item)) rows.push_back(row);
    if (rows.empty()) return;
    auto list = HomeDetailAlertInfoView::init();
    // Harmful and forbidden sites are addresses; the third row lists programs.
    list->setIsUrlType(kind != 2);
    // The rows are moved into the list and are not to be used here afterwards. The list gets its
    // kind and its rows before it is pushed, so it appears complete.
    list->setDataArrayByData(std::move(rows));
    if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

void PhoneHomeViewCtrl::toLocation()
{
    auto map = UIViewController::init<MapController>();
    map->setTitle(L("phomeviewctrl_location"));
    pushHidingTabBar(this, map);
}

// Runs once the page is out of sight after the chooser was opened, so the parent doesn't see it
// change.
void PhoneHomeViewCtrl::clearAll()
{
    loads_.supersede();  // whatever is on its way belongs to the device left
    // Gives the same buttons as an unknown status does in updateView: recover the net and unlock
    // the screen, until the next read sets them.
    setNetState(true);
    setLockState(true);
    resetAlertBtnImageByShowTag(false);
    // Follows the reset above, which has just written the no-alert text into this label.
    mTopAlertClewLabel->setText(NSString::stringWithFormat("%@ %@", L("phomeviewctrl_nowstate"), L("homeviewctrl_offline")),
                                UIFont::systemFontOfSize(20), UIColor::whiteColor());
    navigationItem()->title = "";
}

// Describes the page's requests and controls as data, to be kept in line with the code above. The
// one-key and alert list entries name the member that their exchange holds; the restrict entry
// names none, as sendSwitchSet holds none.
NX_SCREEN_FACTS(PhoneHomeViewCtrl, {
    .stops = {"phone-home", "phone-alerts"},
    .sends = {sentBy<PhoneHomeViewCtrl>({"RQHomePage", "UDTimeConfig", "ADCmd", "RQCurLimit"})},
    .sendingControls = {sendingControl<PhoneHomeViewCtrl>("phone one-key lock", "ADCmd", "commanding_"),
                        sendingControl<PhoneHomeViewCtrl>("phone one-key cut", "ADCmd", "commanding_"),
                        sendingControl<PhoneHomeViewCtrl>("phone alert list", "RQCurLimit", "listing_"),
                        sendingControl<PhoneHomeViewCtrl>("phone restrict mode", "UDTimeConfig")},
    .roundTrips = {{"phone one-key commands", "ADCmd, UDTimeConfig",
                    "`PhoneHomeTest.RestrictLockAndCutSendTheirCommandsAndShowTheNewState`; the restrict mode "
                    "in the window scripts/client opens, against the double it brings: "
                    "`SavesTest.AChangeSavedInTheWindowComesBackWhenReopened/RestrictMode`"}},
    .keeps = "the phone's state and the alert line opened",
    .leftBy = "another tab",
    .signalStops = {SignalStop::PhoneHome},
    .tab = Tab{.sets = {TabSet::Phone}, .place = 0, .image = "home_vesk", .itemTitle = "tabbar_homepage"}
});
