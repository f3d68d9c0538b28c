/*
 * Builds the login form, checks what is typed and logs in, then lays the device chooser over
 * itself. login() passes the field texts to an Exchange, which runs loginWith on a worker and
 * hands its Outcome to show(). Constant keeps the account, the remember choice and the help flag
 * between appearances, and viewWillAppear fills the form from it. The other screens are not
 * pushed: their views are added over this one while a member here holds each controller. The
 * heartbeat uses a second Exchange with its own hold, so it and a login do not block each other.
 */
#include "app/LoginViewController.h"

#include <functional>

#include "app/AppText.h"
#include "app/EquipSelectController.h"
#include "app/FindPassViewController.h"
#include "app/HelpViewController.h"
#include "app/RegistViewController.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/Constant.h"
#include "protocol/KeepAlive.h"
#include "protocol/WebService.h"
#include "ui/StringRegex.h"

namespace {

// The tag is more than a label: nextTextField moves from a field to the one whose tag is one
// higher, so fields need consecutive tags in the order they are filled in.
std::shared_ptr<UITextField> formField(CGRect frame, NSInteger tag)
{
    auto f = UITextField::initWithFrame(frame);
    f->setTag(tag);
    f->borderStyle = UITextBorderStyleRoundedRect;
    f->setBackgroundColor(UIColor::whiteColor());
    return f;
}

// Turns a member function into a SEL for addTarget. The member is a template argument, so the
// lambda captures nothing. The private actions are named inside the interface file, which is a
// friend, and this helper needs no access of its own. The cast is unchecked: the target must be a
// LoginViewController.
template <void (LoginViewController::*Action)(const id&)>
SEL action(const char* name)
{
    return SEL{name, [](NSObject* r, const id& a) { (static_cast<LoginViewController*>(r)->*Action)(a); }};
}

}  // namespace

// The login's interface file.
template <>
const bool UINibFile<LoginViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(LoginViewController)), [](NSObject* owner) -> std::vector<id> {
    // The registration runs during static initialisation, and the comma expression then yields
    // true for the flag. This body runs later, with the screen as owner, and must fill every
    // outlet that viewDidLoad uses, since viewDidLoad tests none of them for null.
    auto* vc = static_cast<LoginViewController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(UIScreen::mainScreen().applicationFrame());
    view->setBackgroundColor(UIColor::colorWithRed(0.13, 0.30, 0.50, 1));
    vc->scrollview = UIScrollView::initWithFrame(view->bounds());
    vc->scrollview->setBackgroundColor(UIColor::clearColor());
    view->addSubview(vc->scrollview);

    // Added first, so it lies beneath the fields and buttons and gets only the touches that miss
    // them; such a touch puts the keyboard away. Its 600 points match the content height set in
    // viewDidLoad, so it covers the whole scrolled area.
    auto background = UIView::initWithFrame<UIControl>(CGRectMake(0, 0, 320, 600));
    background->addTarget(self, action<&LoginViewController::clearKeyboard>("clearKeyboard:"), UIControlEventTouchDown);
    vc->scrollview->addSubview(background);

    vc->lblTitle = whiteLabel(CGRectMake(20, 16, 280, 44), 30);
    vc->lblTitle->font = UIFont::boldSystemFontOfSize(30);
    vc->lblTitle->textAlignment = UITextAlignmentCenter;
    vc->lblUserName = whiteLabel(CGRectMake(20, 78, 80, 31), 15);
    vc->userNameTextField = formField(CGRectMake(100, 78, 200, 31), LoginViewController::kUserNameTag);
    vc->lblPassWord = whiteLabel(CGRectMake(20, 120, 80, 31), 15);
    vc->passwordTextField = formField(CGRectMake(100, 120, 200, 31), LoginViewController::kUserNameTag + 1);
    vc->passwordTextField->secureTextEntry = true;
    for (const auto& field : {vc->userNameTextField, vc->passwordTextField}) {
        // The id is a plain object pointer and the delegate interface is a separate base of the
        // screen, so a dynamic cast is needed to get from one to the other.
        field->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(self);
        // This event comes when Return is pressed, which makes Return on the user name lead to the
        // password.
        field->addTarget(self, action<&LoginViewController::nextTextField>("nextTextField:"), UIControlEventEditingDidEndOnExit);
    }
    vc->autoLoginButton = UIButton::buttonWithType(UIButtonTypeCustom);
    vc->autoLoginButton->setFrame(CGRectMake(100, 162, 24, 24));
    vc->autoLoginButton->setImage(UIImage::imageNamed("checkbox_off"), UIControlStateNormal);
    vc->autoLoginButton->setImage(UIImage::imageNamed("checkbox_on"), UIControlStateSelected);
    vc->autoLoginButton->addTarget(self, action<&LoginViewController::autoLoginAction>("autoLoginAction:"), UIControlEventTouchUpInside);
    vc->lblRecordPass = whiteLabel(CGRectMake(130, 162, 170, 24), 15);
    // An outlet the screen never reads: kept out of sight, since a switch that
    // does nothing must not be offered.
    vc->autoLoginSwitch = UIView::initWithFrame<UISwitch>(CGRectMake(206, 162, 94, 27));
    vc->autoLoginSwitch->setHidden(true);

    vc->btnLogin = veskButton(CGRectMake(20, 200, 135, 40));
    vc->btnLogin->addTarget(self, action<&LoginViewController::login>("login:"), UIControlEventTouchUpInside);
    vc->btnSignUp = veskButton(CGRectMake(165, 200, 135, 40));
    vc->btnSignUp->addTarget(self, action<&LoginViewController::regist>("regist:"), UIControlEventTouchUpInside);
    vc->btnResetPass = veskButton(CGRectMake(20, 250, 135, 30));
    // Shares its action with the sign-up button. regist tells the two apart only by passing on the
    // tapped button's title, so the titles must differ.
    vc->btnResetPass->addTarget(self, action<&LoginViewController::regist>("regist:"), UIControlEventTouchUpInside);
    vc->btnForgotPass = veskButton(CGRectMake(165, 250, 135, 30));
    vc->btnForgotPass->titleLabel()->font = UIFont::systemFontOfSize(12);
    vc->btnForgotPass->setTitle(localized("login_forgotpassword"), UIControlStateNormal);
    vc->btnForgotPass->addTarget(self, action<&LoginViewController::forgotPassword>("forgotPassword:"), UIControlEventTouchUpInside);
    vc->btnUseHelp = veskButton(CGRectMake(20, 290, 280, 30));
    vc->btnUseHelp->addTarget(self, action<&LoginViewController::help>("help:"), UIControlEventTouchUpInside);

    vc->lblInfoLine1 = whiteLabel(CGRectMake(20, 340, 280, 18), 12);
    vc->lblInfoLine2 = whiteLabel(CGRectMake(20, 358, 280, 18), 12);
    vc->lblInfoLine3 = whiteLabel(CGRectMake(20, 376, 280, 18), 12);
    vc->lblInfoLine4 = whiteLabel(CGRectMake(20, 394, 280, 18), 12);
    // The fields must be direct children of the scroll view, because nextTextField searches only
    // its immediate subviews. Anything to be touched has to be added after the background control.
    for (const std::shared_ptr<UIView>& v : std::vector<std::shared_ptr<UIView>>{
             vc->lblTitle, vc->lblUserName, vc->userNameTextField, vc->lblPassWord, vc->passwordTextField,
             vc->autoLoginButton, vc->lblRecordPass, vc->btnLogin, vc->btnSignUp, vc->btnResetPass, vc->btnForgotPass,
             vc->btnUseHelp, vc->lblInfoLine1, vc->lblInfoLine2, vc->lblInfoLine3, vc->lblInfoLine4, vc->autoLoginSwitch})
        vc->scrollview->addSubview(v);
    return {view};
}), true);

namespace {

// Help depends on the localized title itself, not on a setting: where the text of login_title is
// anything else, the help button is hidden and viewDidAppear offers nothing. Rewording that title
// therefore switches the help off.
bool helpOffered() { return localized("login_title") == "Tavrel"; }

// Takes out every space, inner ones too: "ab cd" becomes "abcd". Tabs and other white space stay.
NSString withoutBlanks(const NSString& s) { return s.stringByReplacingOccurrencesOfString(" ", ""); }

// The heartbeat answers "null" when no reply came: the link is down.
bool linkIsDown(const NSString& heartbeat) { return heartbeat.isNil() || heartbeat == "null"; }

}  // namespace

// The observer is registered as a raw pointer, so it has to be removed before the object is gone,
// or a later notification would reach a dead screen.
LoginViewController::~LoginViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LoginViewController::viewDidLoad()
{
    lblTitle->setText(localized("login_title"));
    lblUserName->setText(localized("login_username"));
    lblPassWord->setText(localized("login_password"));
    lblRecordPass->setText(localized("login_autologinbtntitle"));
    lblRecordPass->font = UIFont::systemFontOfSize(13);
    lblInfoLine1->setText(localized("login_bottomtext1"));
    lblInfoLine2->setText(localized("login_bottomtext2"));
    lblInfoLine3->setText(localized("login_bottomtext3"));
    lblInfoLine4->setText(localized("login_bottomtext4"));
    btnResetPass->setTitle(localized("login_getpasswordbtntitle"), UIControlStateNormal);
    btnResetPass->titleLabel()->font = UIFont::systemFontOfSize(12);
    btnLogin->setTitle(localized("login_loginbtntitle"), UIControlStateNormal);
    btnSignUp->setTitle(localized("login_signupbtntitle"), UIControlStateNormal);
    if (helpOffered()) {
        btnUseHelp->setTitle(localized("login_helpbtntitle"), UIControlStateNormal);
        btnUseHelp->titleLabel()->font = UIFont::systemFontOfSize(12);
    } else {
        btnUseHelp->setHidden(true);
    }
    navigationItem()->setHidesBackButton(true);
    // The radius alone rounds only the layer's background and border; masksToBounds also clips
    // what is drawn inside the field to the rounded corners.
    for (auto* field : {userNameTextField.get(), passwordTextField.get()}) {
        field->layer()->cornerRadius = 7;
        field->layer()->masksToBounds = true;
    }
    // Taller than a 480-point screen, so the form can be scrolled.
    scrollview->setContentSize(CGSizeMake(320, 600));
    for (const auto& v : scrollview->subviews()) v->layer()->cornerRadius = 7;
}

void LoginViewController::viewWillAppear(bool animated)
{
    // One registration however often the screen appears.
    auto center = NSNotificationCenter::defaultCenter();
    center->removeObserver(this, "GotoMainProject", nullptr);
    center->addObserver(this, NX_SEL0(LoginViewController, goBack), "GotoMainProject", nullptr);
    // Paired with viewWillDisappear, which posts bringCustomTabBarToFront and shows the navigation
    // bar again. A change to one side needs the matching change on the other.
    center->postNotificationName("hideCustomTabBar", nullptr);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);

    // With a login on record the form follows the stored remember choice, and the password is
    // filled in only when that choice is on; otherwise the field is emptied.
    if (Constant::isLogin()) {
        userNameTextField->setText(Constant::userName());
        const bool remember = Constant::isRecordPass();
        autoLoginButton->setSelected(remember);
        Constant::setRecordPass(remember);
        passwordTextField->setText(remember ? Constant::password() : NSString(""));
    } else {
        // Nil, an empty string and the text "PARAM ERROR" all count as no stored name, so none of
        // them is shown as if the parent had typed it.
        const NSString stored = Constant::userName();
        if (stored.isNil() || stored.length() == 0 || stored == "PARAM ERROR") {
            userNameTextField->setText("");
        } else {
            userNameTextField->setText(stored);
            NX_LOG("userName %@", stored);
        }
        // Without a login the box starts ticked at each appearance, and the stored flag is set to
        // match, so what is shown and what is stored agree.
        autoLoginButton->setSelected(true);
        Constant::setRecordPass(true);
    }
}

void LoginViewController::viewDidAppear(bool animated)
{
    // Runs at each appearance, so the offer returns until the not-help flag is set. That happens
    // only when the offer is accepted.
    if (Constant::isNotHelp() || !helpOffered()) return;
    // login_ok takes the cancel button's place, which is index 0 in a UIAlertView, so index 0
    // means yes here and login_next is index 1.
    auto offer = UIAlertView::initWithTitle(localized("login_tipinfo"), localized("login_suretoshowhelp"),
                                            std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                            localized("login_ok"), {localized("login_next")});
    offer->setTag(kHelpOfferTag);
    offer->show();
}

void LoginViewController::viewWillDisappear(bool animated)
{
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
    NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
}

void LoginViewController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    // Declining leaves the flag alone, so the offer comes again. The tag test keeps other alerts
    // that report to this delegate from opening the help.
    if (alert->tag() != kHelpOfferTag || index != 0) return;
    showHelp();
    Constant::setNotHelp(true);
}

// Curls another screen's view in over this one. Adding a view does not keep its controller alive,
// so callers store the controller in a member first. The subview has to be added between
// beginAnimations and commitAnimations, or the change would not be part of the transition.
void LoginViewController::showOver(const std::shared_ptr<UIViewController>& screen)
{
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationTransition(UIViewAnimationTransitionCurlUp, view().get(), true);
    view()->addSubview(screen->view());
    UIView::commitAnimations();
}

void LoginViewController::showHelp()
{
    // A new screen is made for each showing, and assigning it lets go of the one shown before.
    help_ = UIViewController::init<HelpViewController>();
    showOver(help_);
}

void LoginViewController::login(const id& sender)
{
    // Called directly rather than by the platform: it lowers the shifted view and puts the
    // keyboard away before any box or chooser appears.
    textFieldShouldReturn(userNameTextField.get());
    textFieldShouldReturn(passwordTextField.get());
    const NSString name = userNameTextField->text(), pass = passwordTextField->text();
    // Read from the button on the main thread, because the worker must not touch the controls.
    const bool remember = autoLoginButton->selected();
    // What the fields hold is judged here; a login that could not be taken
    // opens no box and sends nothing.
    if (const NSString failure = checkCredentials(withoutBlanks(name), withoutBlanks(pass)); !failure.isNil()) {
        NX_LOG("login not done: %@", failure);
        Constant_alert(localized(failure), nullptr);
        return;
    }
    // The send lambda copies the name, password and remember choice, so edits made while the
    // request is under way do not change what is sent or stored. loginWith runs on the worker, and
    // its Outcome then goes to show().
    Exchange(std::static_pointer_cast<LoginViewController>(shared_from_this()))
        .holding<&LoginViewController::sending_>({name, pass})
        .waiting(localized("login_login"))
        .saying([](LoginViewController&, const Outcome& outcome) {
            // Nil means nothing is said at this point. show() tells the session-only case itself,
            // after the chooser is laid, so saying it here too would tell the parent twice.
            return outcome.kind == Outcome::SignedInForSession ? NSString() : localized(outcome.text);
        })
        .send([name, pass, remember] { return loginWith(name, pass, remember); }, std::mem_fn(&LoginViewController::show));
}

// Tests the name's characters first, then the password's length, then the name's length, and
// returns only the first failure: "ab" with "123" gives login_passlength, not the name error. A
// space in the name counts as a wrong character, so callers strip spaces first. The password is
// judged by length alone. The result is a text key, which the caller localizes.
NSString LoginViewController::checkCredentials(const NSString& name, const NSString& pass)
{
    // Going character by character, an empty name passes this loop untested; the length test at
    // the end is what refuses it.
    for (NSUInteger i = 0; i < name.length(); ++i)
        if (!isMatchedByRegex(name.substringWithRange(NSRange{i, 1}), "^[A-Za-z0-9]+$")) return "login_usernameerr";
    if (pass.length() < 6 || pass.length() > 16) return "login_passlength";
    if (name.length() < 4 || name.length() > 16) return "login_usernamelengtherr";
    return NSString();
}

// Static, so it cannot reach the screen's members: everything it needs comes in as arguments, and
// everything it has to tell goes out in the Outcome.
LoginViewController::Outcome LoginViewController::loginWith(const NSString& typedName, const NSString& typedPass,
                                                           bool rememberPass)
{
    // Without a network it returns before any request is made, and nothing stored changes.
    if (!Ulvo::isExistenceNetwork()) return {Outcome::NoNetwork, "login_connectfail"};
    const ServiceReply<NSString> result = WebService::loginByUserName(typedName, typedPass);
    if (result) {
        // The session needs no disk: a login the disk cannot keep still lets
        // the parent in, and they are told it will not be remembered.
        const bool kept = Constant::storeLogin(withoutBlanks(typedName), withoutBlanks(typedPass), rememberPass);
        // Both flags are set whether or not the disk kept the login; kept decides only which
        // Outcome is reported.
        Constant::setFirstTime(false);
        Constant::setSignedIn(true);
        return kept ? Outcome{Outcome::SignedIn, "login_loginsuccesses"} : Outcome{Outcome::SignedInForSession, "login_notremembered"};
    }
    // Refused by the service, or no reply: the service did not answer, or
    // something else did in its place.
    const ServiceFailure& failure = result.failure();
    // Any failure ends as Refused, and only the text differs: a refusal by the service blames the
    // name or password, while other failures get the key failureKey picks. show() treats them
    // alike, so it needs no finer kind.
    return {Outcome::Refused, failure.kind == ServiceFailure::Kind::Refused ? NSString("login_usernameorpasserr")
                                                                           : failureKey(failure, "login_connecttimefail")};
}

// Runs once the exchange has an Outcome. Both signed-in kinds open the chooser; NoNetwork and
// Refused are only logged, since the exchange has already told their text. The session-only
// message comes last, so its box is shown after the chooser is in place.
void LoginViewController::show(const Outcome& outcome)
{
    if (outcome.kind == Outcome::SignedInForSession) NX_LOG("login not saved: %@", outcome.text);
    else if (outcome.kind != Outcome::SignedIn) NX_LOG("login not done: %@", outcome.text);
    if (outcome.kind == Outcome::SignedIn || outcome.kind == Outcome::SignedInForSession) addEquipSelecter();
    if (outcome.kind == Outcome::SignedInForSession) Constant_alert(localized(outcome.text), nullptr);
}

void LoginViewController::addEquipSelecter()
{
    // The member keeps the chooser alive while its view lies over this one. A further login
    // replaces it with a new chooser.
    equipSelecter_ = UIViewController::init<EquipSelectController>();
    view()->addSubview(equipSelecter_->view());
    NX_LOG("add equip select controller");
}

// Serves both sign-up and password reset. The title and the typed name must be set before
// showOver, which asks for the new screen's view and so may load it. A sender that is not a button
// gives a nil title.
void LoginViewController::regist(const id& sender)
{
    textFieldShouldReturn(userNameTextField.get());
    textFieldShouldReturn(passwordTextField.get());
    auto* button = dynamic_cast<UIButton*>(sender.get());
    regist_ = UIViewController::init<RegistViewController>();
    regist_->strTitle_ = button ? button->titleLabel()->text() : NSString();
    regist_->strUsrNumber = userNameTextField->text();
    showOver(regist_);
}

void LoginViewController::forgotPassword(const id& sender)
{
    textFieldShouldReturn(passwordTextField.get());
    const NSString name = userNameTextField->text();
    // The next screen works from the name typed here, so without one it is not opened and the
    // parent is told why.
    if (name.isNil() || name.length() == 0) {
        Constant_alert(localized("login_usernameempty"), nullptr);
        return;
    }
    findPass_ = UIViewController::init<FindPassViewController>();
    findPass_->setPhone(name);
    showOver(findPass_);
}

void LoginViewController::help(const id& sender)
{
    textFieldShouldReturn(userNameTextField.get());
    textFieldShouldReturn(passwordTextField.get());
    showHelp();
}

// The choice is stored at the tap, whether or not a login follows. login() reads the button rather
// than the stored flag, so the two must change together.
void LoginViewController::autoLoginAction(const id& sender)
{
    autoLoginButton->setSelected(!autoLoginButton->selected());
    Constant::setRecordPass(autoLoginButton->selected());
}

// The weak heartbeat_ is set only when this beat was really sent, so a skipped beat does not
// replace the timer whose reply is awaited. A sender that is not a timer leaves it empty, and
// heardHeartbeat then has nothing to stop.
void LoginViewController::keepAlive(const id& timer)
{
    // A beat while the one before is still on its way sends nothing.
    auto beat = std::dynamic_pointer_cast<NSTimer>(timer);
    if (Exchange(std::static_pointer_cast<LoginViewController>(shared_from_this()))
            .holding<&LoginViewController::beating_>({})
            .saying([](LoginViewController&, const NSString& reply) {
                // Nil keeps a good reply silent; only a lost link is told.
                return linkIsDown(reply) ? localized("login_netlinkexception") : NSString();
            })
            .send([] { return KeepAlive::keepAlive(); }, std::mem_fn(&LoginViewController::heardHeartbeat)))
        heartbeat_ = beat;
}

// A reply that came leaves the timer running. The first lost one stops it, so the message is not
// repeated at each beat. The timer may be gone or already stopped by then, hence the lock and the
// isValid test.
void LoginViewController::heardHeartbeat(const NSString& reply)
{
    if (!linkIsDown(reply)) return;
    if (auto t = heartbeat_.lock(); t && t->isValid()) t->invalidate();
}

void LoginViewController::clearKeyboard(const id& sender) { textFieldShouldReturn(passwordTextField.get()); }

// Return on the user name, tag 20001, looks for tag 20002 and puts the cursor in the password.
// From there it looks for 20003, which no view here has, so nothing gets the focus.
void LoginViewController::nextTextField(const id& sender)
{
    auto* field = dynamic_cast<UIView*>(sender.get());
    if (!field || field->tag() > kLastFieldTag) return;
    for (const auto& v : scrollview->subviews())
        if (v->tag() == field->tag() + 1) {
            v->becomeFirstResponder();
            return;
        }
}

void LoginViewController::goBack()
{
    // Pops without animation; a screen outside a navigation controller stays as it is.
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(false);
}

// Only the password field raises the view. textFieldShouldReturn lowers it again, so any new way
// of ending the typing should go through that method.
void LoginViewController::textFieldDidBeginEditing(UITextField* tf)
{
    if (tf == passwordTextField.get()) keyboardShift_.up(view().get(), 0.1);
}

// Used both by the platform and as a helper by the actions. login calls it for each field in turn,
// so the shift is lowered twice in a row, and also when nothing was raised.
std::optional<bool> LoginViewController::textFieldShouldReturn(UITextField* tf)
{
    keyboardShift_.down(view().get(), 0.1);
    tf->resignFirstResponder();
    return true;
}

std::optional<bool> LoginViewController::textField_shouldChangeCharactersInRange_replacementString(UITextField* tf,
                                                                                                   NSRange range,
                                                                                                   const NSString& string)
{
    // Only the field and the range are passed on, so the answer cannot depend on which characters
    // were typed; those are judged at login by checkCredentials.
    return acceptsTyping(tf, range);
}

// The last argument of sendingControl spells the member sending_ as text, so renaming that hold
// means changing it here as well.
NX_SCREEN_FACTS(LoginViewController, {
    .stops = {"login", "help-offer", "login-bad-name", "login-short-password", "login-wrong-password", "login-after-logout",
              "switch-account"},
    .sends = {sentBy<LoginViewController>({"Login", "keepAlive"})},
    .sendingControls = {sendingControl<LoginViewController>("login", "Login", "sending_")},
    .keeps = "nothing typed: it fills its fields from the stored account each time it shows",
    .comesBackOtherwiseAt = {"login-wrong-password"},
    .leftBy = "a login, which lays the device chooser over it",
    .signalStops = {SignalStop::HelpOffer, SignalStop::Login}
});
