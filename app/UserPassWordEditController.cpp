/*
 * Changes the account's password. commitEditPassword strips and checks the three fields on the
 * screen, then hands two plain strings to commitPassword on a worker, which compares the old
 * password with the kept one and asks the service. The Change it returns comes back to the screen,
 * or to a handler without one if the screen has gone, and either way a change taken is passed to
 * Constant for storing. What was typed is saved as the screen disappears and put back when its
 * view is built again.
 */
#include "app/UserPassWordEditController.h"

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"
#include "protocol/WebService.h"

namespace {

// Both limits are allowed lengths, counted after the blanks are out: 5 is refused, 6 and 16 pass,
// 17 is refused.
constexpr NSUInteger kMinLength = 6;
constexpr NSUInteger kMaxLength = 16;

// Takes out every space, inside the text as well as at its ends: "ab c 12" becomes "abc12", five
// characters, and is then too short for a new password.
NSString withoutBlanks(const UITextField& field) { return field.text().stringByReplacingOccurrencesOfString(" ", ""); }

}  // namespace

// The interface file: three captions over three password fields, then the
// confirm button.
template <>
const bool UINibFile<UserPassWordEditController>::registered = (UINib::registerNib(NSStringFromClass(typeid(UserPassWordEditController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<UserPassWordEditController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(menuBackgroundColor());
    CGFloat y = 16;
    for (auto [label, field] : {std::pair{&vc->lblPassOld, &vc->passwordOld}, std::pair{&vc->lblPassNew1, &vc->passwordNew1},
                                std::pair{&vc->lblPassNew2, &vc->passwordNew2}}) {
        *label = whiteLabel(CGRectMake(20, y, 280, 24), 15);
        *field = UITextField::initWithFrame(CGRectMake(20, y + 26, 280, 34));
        (*field)->borderStyle = UITextBorderStyleRoundedRect;
        (*field)->setBackgroundColor(UIColor::whiteColor());
        (*field)->secureTextEntry = true;
        (*field)->delegate = std::dynamic_pointer_cast<UserPassWordEditController>(self);
        view->addSubview(*label);
        view->addSubview(*field);
        // The rows start at 16, 88 and 160 and leave y at 232, so the button sits at 242. The
        // repeat field, the lowest of the three, covers 186 to 220.
        y += 72;
    }
    vc->btnOk = veskButton(CGRectMake(20, y + 10, 280, 40));
    vc->btnOk->addTarget(self, NX_SEL0(UserPassWordEditController, commitEditPassword), UIControlEventTouchUpInside);
    view->addSubview(vc->btnOk);
    return {view};
}), true);

void UserPassWordEditController::viewDidLoad()
{
    setTitle(localized("userpasswordeditctrl_editpass"));
    lblPassOld->setText(localized("userpasswordeditctrl_oldpass"));
    lblPassNew1->setText(localized("userpasswordeditctrl_newpass"));
    lblPassNew2->setText(localized("userpasswordeditctrl_repass"));
    btnOk->setTitle(localized("userpasswordeditctrl_ok"), UIControlStateNormal);
    navigationItem()->setLeftBarButtonItem(
        veskBarItem(localized("userpasswordeditctrl_back"), shared_from_this(), NX_SEL0(UserPassWordEditController, goBack)));
    loading_ = LoadingBoxView::initWithTitle(localized("userpasswordeditctrl_editting"));
    // Goes by position: typed_ and fields() share the order old, new, repeat. A nil entry leaves
    // its field alone.
    for (size_t i = 0; i < typed_.size(); ++i)
        if (!typed_[i].isNil()) fields()[i]->setText(typed_[i]);
    UIViewController::viewDidLoad();
}

void UserPassWordEditController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // Saved as typed, blanks included, since the blanks are taken out only at the commit.
    for (size_t i = 0; i < typed_.size(); ++i) typed_[i] = fields()[i]->text();
    bringTabBarBackWhenLeft(this);
}

void UserPassWordEditController::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void UserPassWordEditController::commitEditPassword()
{
    // The texts are taken here, once: the worker gets what was checked.
    const NSString oldPassword = withoutBlanks(*passwordOld);
    const NSString newPassword = withoutBlanks(*passwordNew1);
    const NSString repeated = withoutBlanks(*passwordNew2);
    auto tooShortOrLong = [](const NSString& p) { return p.length() < kMinLength || p.length() > kMaxLength; };
    // The first check that fails shows its message and ends the commit, so nothing is sent. The
    // old password need only be non-empty here; whether it is right is found out in
    // commitPassword.
    if (oldPassword.length() == 0) return showInfo(localized("userpasswordeditctrl_oldpassempty"));
    // Length comes before equality: "abcde" with "abcdef" is told about the length, not the
    // difference. Past the next check both texts are equal, so `repeated` stands for the new
    // password from there on.
    if (tooShortOrLong(newPassword) || tooShortOrLong(repeated)) return showInfo(localized("userpasswordeditctrl_newpasslenth"));
    if (!newPassword.isEqualToString(repeated)) return showInfo(localized("userpasswordeditctrl_passdif"));
    // The box is in its place before the send shows it, so that it shows
    // above the keyboard the person typed on.
    view()->addSubview(loading_);
    loading_->setCenter(CGPointMake(view()->frame().size.width / 2, 250));
    // Left before the reply, no newer change was made here: a password the
    // service took is kept all the same. The box fades out while the request
    // runs and goes with the reply: a quick answer would otherwise show
    // under its fading text.
    Exchange(std::static_pointer_cast<UserPassWordEditController>(shared_from_this()))
        .through(&UserPassWordEditController::changes_)
        .holding<&UserPassWordEditController::sending_>({oldPassword, repeated})
        .fading(&UserPassWordEditController::loading_)
        .whenGone([repeated](const Change& change) {
            if (change.taken) Constant::storePassword(repeated);
        })
        .send([oldPassword, repeated] { return commitPassword(oldPassword, repeated); },
              [repeated](UserPassWordEditController& screen, const Change& change) {
                  // The service holds the new password whatever this device
                  // keeps: a disk that cannot keep it is told, so that the
                  // next start's login is not a surprise.
                  const bool kept = !change.taken || Constant::storePassword(repeated);
                  // A refused change counts as kept without storing anything, so its own message
                  // shows; a taken one shows success if it was stored and the storage failure
                  // otherwise.
                  screen.showInfo(kept ? change.message : localized("userpasswordeditctrl_storefail"));
              });
}

// Works on its arguments, the kept password and the service, and touches no view, as it runs on
// the worker. `taken` stays false on each return but the last.
UserPassWordEditController::Change UserPassWordEditController::commitPassword(const NSString& oldPassword,
                                                                              const NSString& newPassword)
{
    if (!oldPassword.isEqualToString(Constant::password())) return {localized("userpasswordeditctrl_oldpasserr")};
    const ServiceReply<NSString> reply = WebService::editPass(newPassword);
    const NSString result = reply.valueOr(NSString());
    // A failed exchange falls back to NSString(), so it and an empty answer take the same way out
    // and get a failure text.
    if (result.isNil() || result.length() == 0) return {failureText(reply, "userpasswordeditctrl_connectfail")};
    // "0" is the service's yes; any other text is shown to the person as it came.
    if (result != "0") return {result};
    return {localized("userpasswordeditctrl_passeditsuccess"), true};
}

void UserPassWordEditController::showInfo(const NSString& text)
{
    flash(view().get(), text);
}

// Only the repeat field sits where the keyboard comes up.
void UserPassWordEditController::textFieldDidBeginEditing(UITextField* tf)
{
    if (tf == passwordNew2.get()) keyboardShift_.up(view().get(), 0.3);
}

std::optional<bool> UserPassWordEditController::textFieldShouldReturn(UITextField* tf)
{
    keyboardShift_.down(view().get(), 0.3);
    tf->resignFirstResponder();
    return true;
}

std::optional<bool> UserPassWordEditController::textField_shouldChangeCharactersInRange_replacementString(UITextField* tf,
                                                                                                         NSRange range,
                                                                                                         const NSString&)
{
    return acceptsTyping(tf, range);
}

// "sending_" and "UDPassword" are plain strings: the first names the member commitEditPassword
// holds the send with, so a rename has to be carried over by hand.
NX_SCREEN_FACTS(UserPassWordEditController, {
    .stops = {"account", "password-changed"},
    .reached = "its bar button",
    .sends = {sentBy<UserPassWordEditController>({"UDPassword"})},
    .sendingControls = {sendingControl<UserPassWordEditController>("password change", "UDPassword", "sending_")},
    .roundTrips = {{"password change", "UDPassword",
                    "`AccountMenusTest.AccountShowsThePackageThenANewPasswordIsTheOneTheNextLoginNeeds`"}},
    .keeps = "the passwords typed",
    .leftBy = "Back, or a change taken",
    .noSignalStop = ScreenFacts::kOverATab
});
