/*
 * Builds the form in code, checks what was typed and sends either a sign-up or a password reset,
 * chosen by the title. The code request draws six digits, sends them out and stores them once
 * answered; the OK step compares the typed code with the stored one, so a code must be asked
 * first. A successful sign-up, or any reset outcome, starts a delayed return to the login, which
 * Cancel stops along with replies still on their way. Field tags run in order and drive the length
 * limits, the scrolling and the move to the next field.
 */
#include "app/RegistViewController.h"

#include <functional>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NXRandom.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIView.h"
#include "protocol/Constant.h"
#include "protocol/ValidateCode.h"
#include "protocol/WebService.h"
#include "ui/StringRegex.h"

namespace {

// Longest password in UTF-16 units, kept equal to the upper bound that regist() checks.
constexpr NSUInteger kFieldLimit = 16;
constexpr NSUInteger kNumberLength = 11;

// Wraps a member function as a selector. The member pointer is a template argument, so the lambda
// captures nothing. The receiver is cast without a check: the target given to addTarget must be a
// RegistViewController.
template <void (RegistViewController::*Action)(const id&)>
SEL action(const char* name)
{
    return SEL{name, [](NSObject* r, const id& a) { (static_cast<RegistViewController*>(r)->*Action)(a); }};
}

}  // namespace

// The comma expression registers the builder during static initialisation and then yields true for
// the flag. The builder fills the controller's outlets and returns the top-level view;
// viewDidLoad() relies on those outlets being set.
template <>
const bool UINibFile<RegistViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(RegistViewController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<RegistViewController*>(owner);
    // The owner must already be held by a shared_ptr here, or shared_from_this() throws.
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(overlayFrame());
    view->setBackgroundColor(UIColor::colorWithRed(0.16, 0.22, 0.36, 1));
    vc->scrollview = UIScrollView::initWithFrame(view->bounds());
    vc->scrollview->setBackgroundColor(UIColor::clearColor());
    view->addSubview(vc->scrollview);
    // Added before the fields, so it lies beneath them and receives only the touches that miss
    // them. Its height matches the content size set in viewDidLoad().
    auto background = UIView::initWithFrame<UIControl>(CGRectMake(0, 0, 320, 600));
    background->addTarget(self, action<&RegistViewController::backgroundTap>("backgroundTap:"), UIControlEventTouchDown);
    vc->scrollview->addSubview(background);

    vc->viewTitle = whiteLabel(CGRectMake(20, 16, 280, 40), 15);
    vc->viewTitle->font = UIFont::boldSystemFontOfSize(24);
    vc->viewTitle->textAlignment = UITextAlignmentCenter;
    // Gives every text field the same wiring. The tag is what textFiledValueChanged(),
    // nextTextField() and textFieldDidBeginEditing() tell the fields apart by, so the values must
    // stay consecutive from top to bottom.
    auto field = [&](CGFloat y, NSInteger tag) {
        auto f = UITextField::initWithFrame(CGRectMake(110, y, 190, 31));
        f->setTag(tag);
        f->borderStyle = UITextBorderStyleRoundedRect;
        f->setBackgroundColor(UIColor::whiteColor());
        f->delegate = std::dynamic_pointer_cast<UITextFieldDelegate>(self);
        f->addTarget(self, action<&RegistViewController::textFiledValueChanged>("textFiledValueChanged:"), UIControlEventEditingChanged);
        f->addTarget(self, action<&RegistViewController::nextTextField>("nextTextField:"), UIControlEventEditingDidEndOnExit);
        return f;
    };
    vc->lblUserName = whiteLabel(CGRectMake(20, 72, 90, 31), 15);
    // The mobile number and the code are digits alone: the number pad.
    vc->username = field(72, RegistViewController::kNumberTag);
    vc->username->keyboardType = UIKeyboardTypeNumberPad;
    vc->lblPassword = whiteLabel(CGRectMake(20, 114, 90, 31), 15);
    vc->password = field(114, RegistViewController::kPasswordTag);
    vc->password->secureTextEntry = true;
    vc->lblRepass = whiteLabel(CGRectMake(20, 156, 90, 31), 15);
    vc->password1 = field(156, RegistViewController::kRepeatTag);
    vc->password1->secureTextEntry = true;
    vc->lblValidateCode = whiteLabel(CGRectMake(20, 198, 90, 31), 15);
    vc->randomNumber = field(198, RegistViewController::kCodeTag);
    // Narrowed from 190 to 90 so that it ends at x 200, leaving room for the code button that
    // starts at 206.
    vc->randomNumber->setFrame(CGRectMake(110, 198, 90, 31));
    vc->randomNumber->keyboardType = UIKeyboardTypeNumberPad;
    vc->btnGetValidateCode = veskButton(CGRectMake(206, 198, 94, 31));
    vc->btnGetValidateCode->titleLabel()->font = UIFont::systemFontOfSize(13);
    vc->btnGetValidateCode->addTarget(self, action<&RegistViewController::sendRandomNumber>("sendRandomNumber:"), UIControlEventTouchUpInside);
    vc->btnOk = veskButton(CGRectMake(20, 250, 135, 40));
    vc->btnOk->addTarget(self, action<&RegistViewController::regist>("regist:"), UIControlEventTouchUpInside);
    vc->btnCancel = veskButton(CGRectMake(165, 250, 135, 40));
    vc->btnCancel->addTarget(self, action<&RegistViewController::goBack>("goBack:"), UIControlEventTouchUpInside);
    // Not added to the scroll view: it only holds the number of a sign-up that was sent.
    vc->phone = UITextField::initWithFrame(CGRectZero);
    for (const std::shared_ptr<UIView>& v : std::vector<std::shared_ptr<UIView>>{
             vc->viewTitle, vc->lblUserName, vc->username, vc->lblPassword, vc->password, vc->lblRepass, vc->password1,
             vc->lblValidateCode, vc->randomNumber, vc->btnGetValidateCode, vc->btnOk, vc->btnCancel})
        vc->scrollview->addSubview(v);
    return {view};
}), true);

namespace {

// Nil becomes an empty string, so callers can take the length directly. Only the plain space is
// removed, not tabs or other blanks.
NSString withoutBlanks(const NSString& s) { return s.isNil() ? NSString("") : s.stringByReplacingOccurrencesOfString(" ", ""); }

// The first `length` UTF-16 units, one fewer when that would split a
// surrogate pair.
NSString cutTo(const NSString& text, NSUInteger length)
{
    // The length must be at least 1 and no more than the text's own. Cutting to 16 looks at unit
    // 15: if that is the first half of a surrogate pair, 15 units are kept and the whole character
    // goes.
    const char16_t last = text.characterAtIndex(length - 1);
    return text.substringToIndex(last >= 0xD800 && last <= 0xDBFF ? length - 1 : length);
}

bool isPhoneNumber(const NSString& s) { return !s.isNil() && isMatchedByRegex(s, "^[0-9]{11}$"); }

}  // namespace

// The mode is read from the title by comparing localized texts, so strTitle_ has to be set before
// the view loads and must come from the same string keys. A title that matches neither mode takes
// the sign-up path in regist().
bool RegistViewController::resetMode() const { return strTitle_.isEqualToString(localized("login_getpasswordbtntitle")); }
bool RegistViewController::signUpMode() const { return strTitle_.isEqualToString(localized("login_signupbtntitle")); }

// The remainder runs from 0 to 899999, so the sum runs from 100000 to 999999. The first digit is
// never zero, and "%d" prints six digits without padding.
int RegistViewController::drawCode() { return static_cast<int>(NXArc4Random() % 900000 + 100000); }

void RegistViewController::viewDidLoad()
{
    lblUserName->setText(localized("signup_phone"));
    lblPassword->setText(localized("signup_password"));
    lblRepass->setText(localized("signup_repassword"));
    lblValidateCode->setText(localized("signup_validatecode"));
    btnGetValidateCode->setTitle(localized("signup_getpassword"), UIControlStateNormal);
    btnCancel->setTitle(localized("signup_cancel"), UIControlStateNormal);
    btnOk->setTitle(localized("signup_ok"), UIControlStateNormal);
    username->placeholder = localized("signup_placeholdphone");
    password->placeholder = localized("signup_placeholdpassword");
    password1->placeholder = localized("signup_placeholdpassword");
    randomNumber->placeholder = localized("signup_placeholdvalidatecode");
    viewTitle->setText(strTitle_);
    // A reset starts with the number handed over by the opener; the user can still change it.
    if (resetMode()) username->setText(strUsrNumber);
    // The controller may have no navigation controller, as when its view lies inside another one.
    // Where there is one, viewWillDisappear() brings the bar back.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(true);
    scrollview->setContentSize(CGSizeMake(320, 600));
    for (const auto& v : scrollview->subviews()) v->layer()->cornerRadius = 7;
}

void RegistViewController::viewWillDisappear(bool animated)
{
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void RegistViewController::sendRandomNumber(const id& sender)
{
    // Closes the keyboard and scrolls the form back before any message is flashed. The pointer is
    // null until a field was first edited.
    if (lastTextField_) textFieldShouldReturn(lastTextField_);
    // This code stays local until the reply arrives. When a check below stops the request, it is
    // dropped and the code stored earlier remains valid.
    const int code = drawCode();
    const NSString number = username->text();
    if (number.isNil() || number.length() == 0) return flash(keyWindow(), localized("signup_phoneempty"));
    if (!isPhoneNumber(number)) return flash(keyWindow(), localized("signup_phonerexerr"));
    if (!Ulvo::isExistenceNetwork()) {
        flash(keyWindow(), localized("signup_connectneedcheak"), 1.0);
        return;
    }
    // The mode goes into the body, so a code for a reset is asked for differently from one for a
    // sign-up.
    const NSString body = ValidateCode::codeBody(number, code, resetMode());
    // One code at a time for the number; the code is kept once its request was answered.
    Exchange(std::static_pointer_cast<RegistViewController>(shared_from_this()))
        .through(&RegistViewController::codeReplies_)
        .holding<&RegistViewController::askingCode_>({number})
        .send([body, number] { return ValidateCode::init()->RQValidateCode(body, number); },
              [code](RegistViewController& screen, const Replied<MessageInfo>& reply) { screen.endCodeRequest(reply, code); });
}

void RegistViewController::endCodeRequest(const Replied<MessageInfo>& reply, int code)
{
    // Without a reply the result is nil, which equals neither "0" nor "-1", so the last branch
    // handles it.
    const NSString result = reply ? reply->code() : NSString();
    NSString outcome;
    if (result == "0")
        outcome = localized("signup_waitformessage");
    else if (result == "-1")
        outcome = resetMode() ? localized("signup_phoneneverregisted") : NSString("");
    else
        outcome = signUpMode() ? localized("signup_hasaccount") : failureText(reply, "serviceBackMessage_failed");
    // Flashed here rather than said by the exchange: an empty outcome still
    // shows its box, which tells that the request has ended.
    flash(keyWindow(), outcome);
    // Stored as text because regist() compares it with the field's text. Each answered request
    // replaces the stored value, so only the latest code is accepted.
    Constant::setVerificationCode(NSString::stringWithFormat("%d", code));
}

// Checks run from the number through the password and the network to the code, and the first
// failure ends the attempt with its own message. Nothing is sent before all of them pass.
void RegistViewController::regist(const id& sender)
{
    if (lastTextField_) textFieldShouldReturn(lastTextField_);
    const NSString number = username->text(), pass = password->text(), again = password1->text();
    // A number of spaces alone counts as empty. Spaces among digits pass this check but fail the
    // next one, which wants exactly 11 digits.
    if (withoutBlanks(number).length() == 0) return flash(keyWindow(), localized("signup_phoneempty"));
    if (!isPhoneNumber(number)) {
        flash(keyWindow(), localized("signup_phonerexerr"));
        username->becomeFirstResponder();
        return;
    }
    // Blanks do not count towards the length: "ab cde" counts as 5 and is refused, while "abc 123"
    // counts as 6 and passes. The comparison with the repeat and the request use the password as
    // typed, blanks included.
    const NSString bare = withoutBlanks(pass);
    if (bare.length() == 0) return flash(keyWindow(), localized("signup_passempty"));
    if (bare.length() < 6 || bare.length() > 16) return flash(keyWindow(), localized("signup_passlength"));
    if (!pass.isEqualToString(again)) return flash(keyWindow(), localized("signup_passdif"));
    if (!Ulvo::isExistenceNetwork()) {
        flash(keyWindow(), localized("signup_connectneedcheak"), 1.0);
        return;
    }
    // No code was asked yet while the stored one is nil: nil never matches.
    if (!randomNumber->text().isEqualToString(Constant::verificationCode())) return flash(keyWindow(), localized("signup_validatecodeerr"));

    // The button takes the same form again after every reply, and a screen
    // left since hears nothing.
    Exchange exchange(std::static_pointer_cast<RegistViewController>(shared_from_this()));
    // Shared by both branches below. The hold is keyed by number and password, and replies pass
    // through replies_, the gate that goBack() supersedes.
    exchange.through(&RegistViewController::replies_).holding<&RegistViewController::sending_>({number, pass});
    if (resetMode()) {
        // Typed text goes through the writer, which escapes markup characters.
        const NSString body = WebService::passwordByPhoneBody(number, pass);
        // The work already returns the text to show, so the saying step hands it on unchanged. The
        // work captures only the body, not the screen.
        const bool sent = exchange.saying([](RegistViewController&, const NSString& text) { return text; }, ShownOver::Window)
                              .send(
                                  [body] {
                                      // A nil code means that no usable answer came, and the
                                      // failure text is shown. "0" becomes the success message;
                                      // any other code is itself shown as the text.
                                      const ServiceReply<NSString> reply = WebService::editPassByPhone(body);
                                      const NSString code = reply.valueOr(NSString());
                                      return code.isNil() ? failureText(reply, "signup_connectfail")
                                                          : (code == "0" ? localized("signup_passeditsuccesses") : code);
                                  },
                                  // The login comes back whatever the outcome.
                                  [](RegistViewController& screen, const NSString&) { screen.backToLogin(1.0); });
        if (sent) flash(keyWindow(), localized("signup_resetting"));
        return;
    }
    const NSString body = UserInfo::signUpBody(number, pass);
    // No reply, a refusal and a success each have their own message. With code "0" the return to
    // the login starts after 2 s; otherwise the form stays.
    const bool sent = exchange.saying([](RegistViewController&, const Replied<UserInfoReturnMessage>& reply) {
                              if (!reply) return localized("signup_netlinkexception");
                              return localized(reply->code() == "0" ? "signup_registsuccesses" : "signup_registfail");
                          }, ShownOver::Window)
                          .send([body] { return UserInfo::init()->ADUserInfo(body); },
                                [](RegistViewController& screen, const Replied<UserInfoReturnMessage>& reply) {
                                    // A refused sign-up leaves the form for another try.
                                    if (reply && reply->code() == "0") screen.backToLogin(2.0);
                                });
    // When nothing was sent, the kept number and the waiting message are left alone.
    if (!sent) return;
    phone->setText(number);
    flash(keyWindow(), localized("signup_regist"));
}

// The timer is kept so that goBack() can cancel it. The delay leaves time for the outcome message
// before the login comes back.
void RegistViewController::backToLogin(NSTimeInterval delay)
{
    Constant::setLogined(false);
    backToLogin_ = Exchange(std::static_pointer_cast<RegistViewController>(shared_from_this()))
                       .after(delay, [](RegistViewController& screen) { screen.reset(); });
}

// Only posts the notification and removes nothing itself: an observer of "initView" has to bring
// the login back.
void RegistViewController::reset() { NSNotificationCenter::defaultCenter()->postNotificationName("initView", nullptr); }

void RegistViewController::goBack(const id& sender)
{
    // A screen left ends what it started: a reply on its way tells nothing,
    // and no return to the login is left pending.
    replies_.supersede();
    codeReplies_.supersede();
    // Null until a sign-up or a reset has started the return.
    if (backToLogin_) backToLogin_->invalidate();
    removeWithCurlDown(view().get(), 0.75, nullptr);
}

// Counts bytes, not characters: "1" is 0x0031 and adds 1, U+4E2D adds 2, and U+4E00 adds only 1
// because its low byte is zero. Nil counts as 0.
int RegistViewController::stringLength(const NSString& text)
{
    if (text.isNil()) return 0;
    int nonZero = 0;
    for (char16_t unit : text.utf16()) nonZero += ((unit & 0xff) != 0) + ((unit >> 8) != 0);
    return nonZero;
}

void RegistViewController::textFiledValueChanged(const id& sender)
{
    auto* field = dynamic_cast<UITextField*>(sender.get());
    if (!field) return;
    const NSString text = field->text();
    // Twelve digits have length 12 and 12 non-zero bytes, so they are cut to 11; eleven digits
    // give 11 and stay. The length test must come along with the byte count: six Chinese
    // characters can count 12 bytes, yet cutTo() would read past their end at 11. The code field
    // has no limit here.
    if (field->tag() == kNumberTag && text.length() >= kNumberLength && stringLength(text) > static_cast<int>(kNumberLength))
        field->setText(cutTo(text, kNumberLength));
    else if ((field->tag() == kPasswordTag || field->tag() == kRepeatTag) && text.length() > kFieldLimit)
        field->setText(cutTo(text, kFieldLimit));
}

void RegistViewController::nextTextField(const id& sender)
{
    auto* field = dynamic_cast<UIView*>(sender.get());
    // The code field is the last, so Return there moves nowhere. From the others the next tag is
    // sought: 20002 leads to 20003.
    if (!field || field->tag() > kRepeatTag) return;
    for (const auto& v : scrollview->subviews())
        if (v->tag() == field->tag() + 1) {
            v->becomeFirstResponder();
            return;
        }
}

void RegistViewController::backgroundTap(const id& sender)
{
    if (lastTextField_) textFieldShouldReturn(lastTextField_);
}

void RegistViewController::textFieldDidBeginEditing(UITextField* tf)
{
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.5);
    UIView::setAnimationDelegate(shared_from_this());
    const CGPoint offset = scrollview->contentOffset();
    // The repeat and code fields are lifted by 130, from y 156 and 198 to 26 and 68. The upper two
    // need offset 0: at 130 the password field, at y 114, would lie above the visible edge. An
    // offset already non-zero is kept, so moving between the lower fields does not scroll.
    if (tf->tag() > kPasswordTag) {
        if (offset.y == 0) scrollview->setContentOffset(CGPointMake(0, 130));
    } else if (offset.y != 0) {
        scrollview->setContentOffset(CGPointMake(0, 0));
    }
    UIView::commitAnimations();
    // A plain pointer without ownership; the outlets keep the fields alive. It is not cleared when
    // editing ends, so later calls may close a field that is already closed.
    lastTextField_ = tf;
}

// Also called directly by the two sending actions and the background tap, as the common way to end
// editing. The form scrolls back only if it was lifted.
std::optional<bool> RegistViewController::textFieldShouldReturn(UITextField* tf)
{
    if (scrollview->contentOffset().y > 0) {
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(0.5);
        scrollview->setContentOffset(CGPointMake(0, 0));
        UIView::commitAnimations();
    }
    tf->resignFirstResponder();
    return true;
}

std::optional<bool> RegistViewController::textField_shouldChangeCharactersInRange_replacementString(UITextField* tf,
                                                                                                    NSRange range,
                                                                                                    const NSString& string)
{
    // Neither the replacement text nor its length is looked at here; the limits are applied
    // afterwards in textFiledValueChanged().
    return acceptsTyping(tf, range);
}

// The hold names are plain strings, so renaming sending_ or askingCode_ means changing them here
// as well.
NX_SCREEN_FACTS(RegistViewController, {
    .stops = {"sign-up", "sign-up-done"},
    .sends = {sentBy<RegistViewController>({"RQValidateCode", "UDPassword", "ADUserInfo"})},
    .sendingControls = {sendingControl<RegistViewController>("sign-up", "ADUserInfo", "sending_"),
                        sendingControl<RegistViewController>("sign-up code", "RQValidateCode", "askingCode_")},
    .roundTrips = {{"sign-up", "ADUserInfo", "`AccountTest.SignUpWithTheCodeFromTheSmsThenLogInWithTheNewAccount`"},
                   {"forgotten password reset", "(authentication endpoint)", "`AccountTest.ResetThePasswordThenLogInWithIt`"}},
    .keeps = "the fields typed and the code's countdown",
    .notWarned = "the login lays it inside its own view, which it leaves only by its own buttons",
    .leftBy = "Cancel, or a sign-up taken",
    .noSignalStop = ScreenFacts::kInsideTheLogin
});
