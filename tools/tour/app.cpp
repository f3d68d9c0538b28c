// The app shell's stops: splash, help, login errors, sign-up, forgotten
// password, the device chooser with its rename sheet, the guide, logout,
// another account's login from the chooser, and
// the PC (orders 200-299 follow on it) and phone (400-499) tab sets.

#include "app/AppText.h"
#include "app/EquipSelectController.h"
#include "app/FindPassViewController.h"
#include "app/HelpViewController.h"
#include "app/LoginViewController.h"
#include "app/PushImageViewController.h"
#include "app/RegistViewController.h"
#include "appshell/nemkAppDelegate.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "ui/ProgressHUD.h"
#include "tools/tour/AppRoad.h"
#include "tools/tour/TabSet.h"

namespace {

// How long a passing message stays: shown for a person to read it, then
// fading.
constexpr NSTimeInterval kHudFade = 3.0;

// True while the visible alert carries the key's text as its message or as its title, so a caller
// need not know which of the two the client filled. With no alert up, or with one that is no
// UIAlertView, the cast gives null and the answer is false, which lets waitFor ask again.
bool alertShows(tour::Tour& tour, const char* key)
{
    auto* alert = dynamic_cast<UIAlertView*>(tour.driver.visibleAlert());
    return alert && (alert->message == localized(key) || alert->title == localized(key));
}

// Looks a HUD up by its localized label, so another message on the screen does not count. Null
// means that none shows it at this moment.
ProgressHUD* hudWith(tour::Tour& tour, const char* key)
{
    return tour.driver.find<ProgressHUD>([&](ProgressHUD& hud) { return hud.labelText() == localized(key); });
}

bool hudShows(tour::Tour& tour, const char* key) { return hudWith(tour, key) != nullptr; }

// A message flashed in a HUD, pictured while a person reads it.
void stopOnFlash(tour::Tour& tour, const char* key, const std::string& name, const std::string& what)
{
    // The message leaves by itself, so it is looked up once more right before the picture; callers
    // first wait with hudShows on the same key.
    tour.require(hudWith(tour, key), "message");
    tour.stop(name, what);
}

// Answers the visible alert by button index, counted from 0, then gives the client half a second
// of the driver's clock to act on it before the step goes on.
void pressAlert(tour::Tour& tour, NSInteger index)
{
    tour.driver.pressAlertButton(index);
    tour.driver.advanceClock(0.5);
}

}  // namespace

NX_TOUR_STEP(100, "splash")
{
    tour.stop("splash", "Splash screen: name, version and spinner");
    tour.movesOn();  // to the login, which offers the help
    tour.driver.advanceClock(3.0);
    tour.driver.advanceClock(1.0);
}

// The offer comes up over the login once the splash has gone, so this step relies on the splash
// step having run the clock. Button 0 accepts it, and only then does the login have a help screen
// to hand out.
NX_TOUR_STEP(110, "help")
{
    tour.waitFor([&] { return alertShows(tour, "login_suretoshowhelp"); }, "the help offer");
    tour.stop("help-offer", "Login screen offering the help pages");
    pressAlert(tour, 0);
    auto* help = tour.require(tour::loginScreen(tour)->helpScreen(), "help screen");
    tour.stop("help-page", "Help, page 1 of 7");
    UIScrollView* pages = help->scrollView.get();
    const CGFloat width = pages->bounds().size.width;
    // Two quick flicks to the left, a page each.
    for (int flick = 0; flick < 2; ++flick) {
        // From page 1, two flicks end on page 3, the page the next stop names. The second between
        // them lets one page come to rest before the next flick.
        tour.driver.fling(pages, CGPointMake(-60, 0), CGPointMake(-2500, 0));
        tour.driver.advanceClock(1);
    }
    tour.stop("help-page-3", "Help, page 3 of 7");
    // Page offsets count from 0, so with 7 pages the last one begins at 6 widths. Adding kEndPull
    // and one more point puts the offset just beyond the pull that ends the help.
    const CGFloat pastTheEnd = width * (HelpViewController::kPages - 1) + HelpViewController::kEndPull + 1;
    tour.driver.scrollTo(help->scrollView.get(), CGPointMake(pastTheEnd, 0));
    tour.stop("help-end", "Pulling past the last page ends the help");
    tour.driver.advanceClock(1.5);
}

// Three logins that fail in turn: a name with a # in it, a password of 3 characters where 6 are
// needed, and a well-formed but wrong password that gets as far as the service. The first two
// answer with an alert, which must be pressed away before the next typing; the third answers with
// a passing message.
NX_TOUR_STEP(120, "login errors")
{
    tour.stop("login", "Login screen");
    tour::typeLogin(tour, "ab#d", "secret1");
    tour.waitFor([&] { return alertShows(tour, "login_usernameerr"); }, "the user name alert");
    tour.stop("login-bad-name", "A user name with a sign in it");
    pressAlert(tour, 0);
    tour::typeLogin(tour, tour::kDemoUser, "abc");
    tour.waitFor([&] { return alertShows(tour, "login_passlength"); }, "the password length alert");
    tour.stop("login-short-password", "A password shorter than 6 characters");
    pressAlert(tour, 0);
    tour::typeLogin(tour, tour::kDemoUser, "wrongpass");
    tour.waitFor([&] { return hudShows(tour, "login_usernameorpasserr"); }, "the refused login");
    stopOnFlash(tour, "login_usernameorpasserr", "login-wrong-password", "A wrong password: the service refuses the login");
    // Waits the message out, so that it does not hang over the sign-up step.
    tour.driver.advanceClock(kHudFade);
}

// Fills the form in the order a user must: the number and both passwords, then the request for a
// code, and the code itself only once the request has gone out.
NX_TOUR_STEP(130, "sign-up")
{
    LoginViewController* login = tour::loginScreen(tour);
    tour.driver.tap(login->btnSignUp.get());
    tour.driver.advanceClock(0.5);
    RegistViewController* form = tour.require(login->registScreen(), "sign-up form");
    const char* number = "13912345678";
    tour.driver.type(form->username.get(), number);
    tour.driver.type(form->password.get(), "family8");
    tour.driver.type(form->password1.get(), "family8");
    tour.driver.pressReturn(form->password1.get());
    tour.driver.tap(form->btnGetValidateCode.get());
    tour.waitFor([&] { return hudShows(tour, "signup_waitformessage"); }, "the code's request");
    // The SMS the service sends carries the code the screen drew.
    std::string code;
    // Reads the code from the recorded request instead of a real SMS. The tag <ValidateCode> is 14
    // characters long, so the 6 characters after it are the code: <ValidateCode>123456 gives
    // 123456. The loop runs to the end, so the latest request wins if there are several.
    for (const auto& e : tour.service.exchanges())
        if (e.type == "RQValidateCode") code = e.message.substr(e.message.find("<ValidateCode>") + 14, 6);
    tour.driver.advanceClock(kHudFade);
    tour.driver.type(form->randomNumber.get(), NSString(code));
    tour.driver.pressReturn(form->randomNumber.get());
    tour.stop("sign-up", "Sign-up form with the code from the SMS");
    tour.driver.tap(form->btnOk.get());
    tour.waitFor([&] { return hudShows(tour, "signup_registsuccesses"); }, "the sign-up");
    stopOnFlash(tour, "signup_registsuccesses", "sign-up-done", "Signed up; the login comes back 2 s later");
    // The 3 s outlast the 2 s after which the login comes back, so the next step finds it in
    // front.
    tour.driver.advanceClock(kHudFade);
}

NX_TOUR_STEP(140, "forgotten password")
{
    LoginViewController* login = tour::loginScreen(tour);
    // The name is put in the login's own field before the screen opens; nothing is typed on the
    // forgotten-password screen itself.
    login->userNameTextField->setText(tour::kDemoUser);
    tour.driver.tap(login->btnForgotPass.get());
    tour.driver.advanceClock(0.5);
    FindPassViewController* screen = tour.require(login->findPassScreen(), "forgotten-password screen");
    tour.stop("forgot-password", "Forgotten password");
    tour.driver.tap(screen->btnRequest.get());
    tour.waitFor([&] { return alertShows(tour, "findPassView_prompt"); }, "the password request");
    tour.driver.advanceClock(1.0);
    tour.stop("forgot-password-sent", "The password is on its way by SMS");
    pressAlert(tour, 0);
}

// Logs in and leaves the chooser open, which the logout step later picks up through the login
// screen.
NX_TOUR_STEP(150, "device chooser")
{
    EquipSelectController* chooser = tour::logIn(tour);
    tour.stop("chooser", "Device chooser with the account's three devices");
    EquipListViewController* list = chooser->gameView();
    auto cell = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    tour.require(cell.get(), "device row");
    if (!tour.driver.pressAndHold(cell.get(), 1)) throw tour::Failure("the device row cannot be held");
    tour.stop("rename-sheet", "Long press on a device: rename or remove");
    if (!tour.driver.tap(tour.driver.buttonWithTitle(localized("equiplist_editnick")))) throw tour::Failure("the sheet has no rename button");
    tour.driver.advanceClock(0.5);
    tour.stop("rename-dialog", "Renaming the device");
    // No new name was typed, and the dialog is left by its second button, index 1.
    pressAlert(tour, 1);
}

// Lays the guide over the login by hand and swipes it through to its end. The local variable keeps
// the controller for the whole step, since the loop asks it whether the guide has ended.
NX_TOUR_STEP(160, "guide")
{
    LoginViewController* login = tour::loginScreen(tour);
    auto guide = UIViewController::init<PushImageViewController>();
    // Whoever shows the guide lays it over the whole of its screen.
    guide->view()->setFrame(login->view()->bounds());
    login->view()->addSubview(guide->view());
    tour.stop("guide", "Guide images, the first");
    tour.driver.swipe(CGPointMake(250, 300), CGPointMake(140, 300));
    tour.driver.advanceClock(1.0);
    tour.stop("guide-2", "Guide images after a swipe to the left");
    // One swipe is already done, so i starts at 1: with 7 pages at most 6 more follow, 7 in all.
    // The bound keeps a guide that never ends from looping forever.
    for (int i = 1; i < HelpViewController::kPages && !guide->ended(); ++i) {
        tour.driver.swipe(CGPointMake(250, 300), CGPointMake(140, 300));
        tour.driver.advanceClock(1.0);
    }
    tour.driver.advanceClock(1.0);
}

// Needs the chooser of an earlier login still open; require stops the step if there is none,
// before its button is touched.
NX_TOUR_STEP(170, "logout")
{
    auto* chooser = tour::loginScreen(tour)->equipSelecter();
    if (!tour.driver.tapBarButtonItem(tour.require(chooser, "device chooser")->btnLogout.get()))
        throw tour::Failure("the log out button takes no finger");
    tour.stop("logout-question", "Logging out asks first");
    pressAlert(tour, 0);
    tour.stop("login-after-logout", "Back at the login, name and password remembered");
}

// The logout step before this one ended the session, so it logs in afresh, and it goes back to the
// login for the steps after it.
NX_TOUR_STEP(172, "switch account")
{
    EquipSelectController* chooser = tour::logIn(tour);
    tour.driver.tap(chooser->btnSwitchAccount.get());
    tour.driver.advanceClock(1.0);
    tour.stop("switch-account", "Switch account: a fresh login over the chooser, laid as the first");
    // The parent changes their mind and logs out instead, as from the chooser.
    tour::backToLogin(tour);
}

// The hold has to be in place before the device is chosen, or the home page's reply could arrive
// before the picture.
NX_TOUR_STEP(190, "PC tab set")
{
    // The tab set is pictured loading: its home page's reply is held until
    // then, so the picture shows the page loading in every run. The page
    // loaded takes the memory warning.
    tour.service.hold("RQHomePage");
    tour::chooseDevice(tour, tour::logIn(tour), "PC-HOME-01");
    // Zero milliseconds make each check return at once, so the waiting is left to waitFor.
    tour.waitFor([&] { return tour.service.waitForHeld("RQHomePage", testserver::Millis{0}); }, "the home page's request");
    // The function given to the stop releases the held reply and lets the exchanges finish;
    // without the release the PC home step would wait for a status that never comes.
    tour.stop("pc-tabs", "The PC's tab set", [&] {
        tour.service.release("RQHomePage");
        tour::letExchangesEnd(tour);
    });
    tour.movesOn();
}

// The PC set is still open from the steps numbered in the 200s, so the tour returns to the login
// and logs in again before it chooses the phone.
NX_TOUR_STEP(300, "phone tab set")
{
    tour::backToLogin(tour);
    tour::chooseDevice(tour, tour::logIn(tour), tour::kDemoPhone);
    tour.stop("phone-tabs", "The phone's tab set");
    tour.movesOn();
}
