// Sign-up, password reset and the forgotten password against the double.

#include "app/FindPassViewController.h"
#include "app/RegistViewController.h"
#include "platform/testing/NXSlowNetwork.h"
#include "platform/uikit/UIPasteboard.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"

namespace {

using apptest::AppTest;

// A flashed message fades for 1.5 s and covers the screen meanwhile.
constexpr NSTimeInterval kHudFade = 2;

class AccountTest : public AppTest {
protected:
    std::string lastCode() const
    {
        std::string code;
        for (const auto& e : service.exchanges())
            if (e.type == "RQValidateCode") code = e.message.substr(e.message.find("<ValidateCode>") + 14, 6);
        return code;
    }
    void fillPasswords(RegistViewController* form, const char* pass)
    {
        driver.type(form->password.get(), pass);
        driver.type(form->password1.get(), pass);
        driver.pressReturn(form->password1.get());
    }
    LoginViewController* loginWithoutOffer()
    {
        LoginViewController* screen = launchToLogin();
        driver.pressAlertButton(1);
        return screen;
    }
};

TEST_F(AccountTest, SignUpWithTheCodeFromTheSmsThenLogInWithTheNewAccount)
{
    LoginViewController* screen = loginWithoutOffer();
    // The screen replaced may be freed and its place reused by the next:
    // a fresh screen is told by a weak reference, never by a bare address.
    const std::weak_ptr<NSObject> first = screen->weak_from_this();
    driver.tap(screen->btnSignUp.get());
    RegistViewController* form = screen->registScreen();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->signUpMode());
    driver.type(form->username.get(), "13912345678");
    // Markup characters are the parent's text like any other.
    fillPasswords(form, "a&b<c>d1");
    driver.tap(form->btnGetValidateCode.get());
    ASSERT_TRUE(waitForHud("signup_waitformessage"));
    ASSERT_EQ(exchangesOf("RQValidateCode"), 1u);
    EXPECT_NE(service.exchanges().back().message.find("<Type>0</Type>"), std::string::npos);
    EXPECT_TRUE(hudSaying("signup_waitformessage"));
    EXPECT_EQ(Constant::verificationCode(), NSString(lastCode()));
    driver.advanceClock(kHudFade);

    driver.type(form->randomNumber.get(), "000000");
    driver.tap(form->btnOk.get());
    EXPECT_TRUE(hudSaying("signup_validatecodeerr"));
    EXPECT_EQ(exchangesOf("ADUserInfo"), 0u);
    driver.advanceClock(kHudFade);
    retype(form->randomNumber.get(), lastCode().c_str());
    driver.tap(form->btnOk.get());
    ASSERT_TRUE(waitForHud("signup_registsuccesses"));
    EXPECT_EQ(exchangesOf("ADUserInfo"), 1u);
    EXPECT_FALSE(Constant::isLogin());
    driver.advanceClock(1.9);
    EXPECT_EQ(login(), screen);
    driver.advanceClock(0.1);
    LoginViewController* fresh = login();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first.lock().get());

    EXPECT_EQ(accounts->password("13912345678"), "a&b<c>d1");
    typeLogin(fresh, "13912345678", "a&b<c>d1");
    EXPECT_TRUE(driver.pumpUntil([&] { return fresh->equipSelecter() != nullptr; }));
}

// The sign-up's taps ask whether the network is there without looking the
// service's name up on the main thread, where the window would draw nothing
// meanwhile: they answer from the monitor the application watches. While it
// finds the service the code is asked for; once it has lost it, neither tap
// sends anything.
TEST_F(AccountTest, TheSignUpsTapsAnswerFromTheWatchedNetworkWithoutALookup)
{
    auto slow = std::make_shared<NXSlowNetwork>();
    SCNetworkReachabilitySetProvider(slow);
    LoginViewController* screen = loginWithoutOffer();
    slow->letGo();
    ASSERT_TRUE(slow->drain());
    driver.tap(screen->btnSignUp.get());
    RegistViewController* form = screen->registScreen();
    ASSERT_NE(form, nullptr);
    driver.type(form->username.get(), "13912345678");
    fillPasswords(form, "secret1");
    driver.tap(form->btnGetValidateCode.get());
    ASSERT_TRUE(waitForHud("signup_waitformessage"));
    EXPECT_EQ(exchangesOf("RQValidateCode"), 1u);
    driver.advanceClock(kHudFade);

    slow->setFlags(0);
    ASSERT_TRUE(slow->drain());
    driver.advanceClock(kHudFade);  // the application's message of the loss
    driver.tap(form->btnGetValidateCode.get());
    EXPECT_TRUE(hudSaying("signup_connectneedcheak"));
    driver.advanceClock(kHudFade);
    driver.tap(form->btnOk.get());
    EXPECT_TRUE(hudSaying("signup_connectneedcheak"));
    EXPECT_EQ(exchangesOf("RQValidateCode"), 1u);
    EXPECT_EQ(exchangesOf("ADUserInfo"), 0u);
    EXPECT_EQ(slow->readsOnTheLoop, 0);
    SCNetworkReachabilitySetProvider(nullptr);
}

TEST_F(AccountTest, ResetThePasswordThenLogInWithIt)
{
    loginWithoutOffer();
    EquipSelectController* chooser = logIn();
    EXPECT_TRUE(driver.tapBarButtonItem(chooser->btnLogout.get()));
    driver.pressAlertButton(0);
    driver.pressAlertButton(1);  // the help offer again
    LoginViewController* screen = login();
    // The screen replaced may be freed and its place reused by the next:
    // a fresh screen is told by a weak reference, never by a bare address.
    const std::weak_ptr<NSObject> first = screen->weak_from_this();
    driver.tap(screen->btnResetPass.get());
    RegistViewController* form = screen->registScreen();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->resetMode());
    EXPECT_EQ(form->username->text(), NSString(apptest::kDemoUser));
    // What looks like an entity is kept as typed.
    fillPasswords(form, "x&lt;y&gt;12");
    driver.tap(form->btnGetValidateCode.get());
    EXPECT_TRUE(waitForHud("signup_waitformessage"));
    EXPECT_NE(service.exchanges().back().message.find("<Type>1</Type>"), std::string::npos);
    driver.advanceClock(kHudFade);
    driver.type(form->randomNumber.get(), NSString(lastCode()));
    driver.tap(form->btnOk.get());
    ASSERT_TRUE(waitForHud("signup_passeditsuccesses"));
    driver.advanceClock(1);
    LoginViewController* fresh = login();
    ASSERT_NE(fresh, first.lock().get());

    typeLogin(fresh, apptest::kDemoUser, apptest::kDemoPassword);
    ASSERT_TRUE(waitForHud("login_usernameorpasserr"));
    driver.advanceClock(2);
    EXPECT_EQ(accounts->password(apptest::kDemoUser), "x&lt;y&gt;12");
    EXPECT_NE(logIn("x&lt;y&gt;12"), nullptr);
}

// On a fresh install no code was ever drawn: the stored code and the untouched
// code field are both nil, and that is no match in either mode.
TEST_F(AccountTest, SendWithoutAskingForACodeIsRefusedInBothModes)
{
    LoginViewController* screen = loginWithoutOffer();
    for (UIButton* opener : {screen->btnSignUp.get(), screen->btnResetPass.get()}) {
        ASSERT_TRUE(Constant::verificationCode().isNil());
        driver.tap(opener);
        RegistViewController* form = screen->registScreen();
        ASSERT_NE(form, nullptr);
        form->username->setText(NSString());
        driver.type(form->username.get(), "13912345678");
        fillPasswords(form, "family8");
        driver.tap(form->btnOk.get());
        EXPECT_TRUE(hudSaying("signup_validatecodeerr"));
        driver.advanceClock(kHudFade);
        driver.tap(form->btnCancel.get());
        driver.advanceClock(1);
    }
    EXPECT_EQ(exchangesOf("ADUserInfo"), 0u);
    EXPECT_EQ(exchangesOf("UDPassword"), 0u);
}

TEST_F(AccountTest, CodeRequestOutcomesAndTheNumberCut)
{
    LoginViewController* screen = loginWithoutOffer();
    driver.tap(screen->btnSignUp.get());
    RegistViewController* form = screen->registScreen();
    // A number that has an account already.
    driver.type(form->username.get(), apptest::kDemoUser);
    driver.tap(form->btnGetValidateCode.get());
    EXPECT_TRUE(waitForHud("signup_hasaccount"));
    const NSString refusedCode = Constant::verificationCode();
    EXPECT_EQ(refusedCode, NSString(lastCode()));  // stored although refused
    driver.advanceClock(kHudFade);
    // A "-1" in sign-up mode flashes an empty text.
    service.reply("RQValidateCode", "<Code>-1</Code>");
    driver.tap(form->btnGetValidateCode.get());
    EXPECT_TRUE(waitForHud(""));
    driver.advanceClock(kHudFade);

    // Typing a 12th digit cuts the number back to 11.
    driver.type(form->username.get(), "9");
    EXPECT_EQ(form->username->text(), NSString(apptest::kDemoUser));
    // A character outside the basic plane, which only a number brought from
    // the login holds (the number pad types none), is never cut in half.
    form->username->setText(NSString("1234567890\U0001F600"));
    driver.type(form->username.get(), "9");
    EXPECT_EQ(form->username->text(), NSString("1234567890"));
    EXPECT_EQ(RegistViewController::stringLength(NSString("ab")), 2);
    EXPECT_EQ(RegistViewController::stringLength(NSString("\u4e2d")), 2);
    EXPECT_EQ(RegistViewController::stringLength(NSString("\u4e00")), 1);
}

// The mobile number and the code are typed on the number pad: letters,
// signs and blanks typed at the desktop never reach them, and a paste holding
// one is refused whole. The pad has no return key: a tap on the form beside
// the field puts it away.
TEST_F(AccountTest, TheMobileNumberAndTheCodeTakeDigitsOnly)
{
    LoginViewController* screen = loginWithoutOffer();
    driver.tap(screen->btnSignUp.get());
    RegistViewController* form = screen->registScreen();
    ASSERT_NE(form, nullptr);
    const struct {
        UITextField* field;
        const char* typed;
        const char* refusedPaste;
        const char* shows;
    } cases[] = {
        {form->username.get(), "139a1234 5678", "1391234567x", "13912345678"},
        {form->randomNumber.get(), "12b3-456", "12345six", "123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(driver.tap(c.field));
        ASSERT_NE(NXKeyboardView::of(*driver.window()), nullptr);
        EXPECT_EQ(NXKeyboardView::of(*driver.window())->page(), NXKeyboardView::Page::Pad);
        driver.window()->sendText(c.typed);
        EXPECT_EQ(c.field->text(), NSString(c.shows));
        ASSERT_TRUE(driver.retype(c.field, ""));
        UIPasteboard::generalPasteboard().setString(c.refusedPaste);
        driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
        EXPECT_EQ(c.field->text(), NSString(""));
        UIPasteboard::generalPasteboard().setString(c.shows);
        driver.pressKey(UIKeyboardHIDUsageKeyboardV, UIKeyModifierCommand);
        EXPECT_EQ(c.field->text(), NSString(c.shows));
        ASSERT_TRUE(driver.tapAt(CGPointMake(5, CGRectGetMidY(c.field->convertRect(c.field->bounds(), nullptr)))));
        EXPECT_FALSE(c.field->isFirstResponder());
        driver.letSlidesEnd();
        EXPECT_EQ(NXKeyboardView::of(*driver.window()), nullptr);
    }
}

TEST_F(AccountTest, ForgottenPasswordOutcomes)
{
    struct Case {
        const char* body;  // nullptr: the demo reply ("0")
        const char* alert;
        bool leaves;
    };
    for (const Case& c : {Case{nullptr, "findPassView_prompt", true},
                          Case{"<Code>-1</Code><Desc>no</Desc>", "serviceBackMessage_failed", false},
                          Case{"<Code>-1</Code>", "findPassView_lost", false}}) {
        SCOPED_TRACE(c.alert);
        if (c.body) service.reply("RQPassword", c.body);
        LoginViewController* screen = login() ? login() : loginWithoutOffer();
        screen->userNameTextField->setText("");
        driver.tap(screen->btnForgotPass.get());
        EXPECT_TRUE(alertSays("login_usernameempty"));
        driver.pressAlertButton(0);
        screen->userNameTextField->setText(apptest::kDemoUser);
        driver.tap(screen->btnForgotPass.get());
        FindPassViewController* find = screen->findPassScreen();
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->phone(), NSString(apptest::kDemoUser));
        driver.tap(find->btnRequest.get());
        ASSERT_TRUE(driver.pumpUntil([&] { return alertSays(c.alert); }));
        EXPECT_EQ(find->view()->superview() == nullptr, c.leaves);
        driver.pressAlertButton(0);
        if (!c.leaves) driver.tap(find->btnBack.get());
    }
}

// The sign-up form, the password reset and the forgotten password come over
// the login with a curl up of half a second, the login lifting away from
// its lower edge to show the form beneath, and go with a curl down of three
// quarters of a second, the login coming back down over them; a second tap
// on the opener meanwhile reaches nothing, neither the login nor the form
// under it.
TEST_F(AccountTest, TheFormsCurlUpOverTheLoginAndCurlDownAsTheyGo)
{
    LoginViewController* screen = loginWithoutOffer();
    screen->userNameTextField->setText(apptest::kDemoUser);
    UIView* page = screen->view().get();
    const struct {
        const char* name;
        UIButton* opener;
        std::function<UIButton*()> closer;
    } forms[] = {
        {"sign-up", screen->btnSignUp.get(), [&] { return screen->registScreen()->btnCancel.get(); }},
        {"password reset", screen->btnResetPass.get(), [&] { return screen->registScreen()->btnCancel.get(); }},
        {"forgotten password", screen->btnForgotPass.get(), [&] { return screen->findPassScreen()->btnBack.get(); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        expectCurl(page, UIViewAnimationTransitionCurlUp, 0.5, [&] { ASSERT_TRUE(driver.tap(form.opener)); }, form.opener);
        UIButton* closer = form.closer();
        expectCurl(page, UIViewAnimationTransitionCurlDown, 0.75, [&] { ASSERT_TRUE(driver.tap(closer)); }, closer);
        EXPECT_EQ(closer->window(), nullptr) << "the form has gone";
    }
}

}  // namespace
