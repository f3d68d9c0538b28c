// A network that answers in the service's place (a hotel's or a train's
// sign-in page, or a redirect to one) is told as such on the login and on
// the screens' failure paths, never as a wrong password; nothing is stored
// and the next tap, with the service back, works. An exchange that never
// ends in time is told as the service not answering, and its hold let go.
#include <cstdlib>

#include "platform/foundation/NSClock.h"
#include "protocol/Constant.h"
#include "tests/app/AppFixture.h"
#include "tools/testserver/BadAnswers.h"

namespace {

using apptest::AppTest;
using testserver::BadAnswer;

class NetworkSignIn : public AppTest {
protected:
    // From now on the service's address answers so.
    void answerInsteadOfTheService(BadAnswer answer)
    {
        portal_ = std::make_unique<testserver::Server>(
            [answer](const testserver::Request& r, testserver::Connection& c) { testserver::answerBadly(answer, r, c); });
        ::setenv("NX_SERVICE_PORT", std::to_string(portal_->port()).c_str(), 1);
    }
    void serviceIsBack() { ::setenv("NX_SERVICE_PORT", std::to_string(service.port()).c_str(), 1); }

    std::unique_ptr<testserver::Server> portal_;
};

TEST_F(NetworkSignIn, TheLoginTellsASignInPageAndStoresNothing)
{
    LoginViewController* screen = launchToLogin();
    for (BadAnswer answer : {BadAnswer::SignInPage, BadAnswer::RedirectToSignIn, BadAnswer::RedirectHere}) {
        SCOPED_TRACE(testserver::nameOf(answer));
        answerInsteadOfTheService(answer);
        typeLogin(screen, apptest::kDemoUser, apptest::kDemoPassword);
        ASSERT_TRUE(waitForHud("network_notservice"));
        EXPECT_FALSE(hudSaying("login_usernameorpasserr"));
        EXPECT_TRUE(portal_->waitForRequests(1));
        EXPECT_FALSE(Constant::isLogin());
        EXPECT_TRUE(Constant::userName().isNil());
        EXPECT_EQ(screen->equipSelecter(), nullptr);
        driver.advanceClock(apptest::kMessageGone);
    }
    EXPECT_EQ(exchangesOf("Login"), 0u);
    serviceIsBack();
    ASSERT_NE(logIn(), nullptr) << "the next tap works once the service is back";
}

// The redirect is not followed: the envelope, credentials and all, never
// goes to the host the redirect names.
TEST_F(NetworkSignIn, TheLoginSendsNothingWhereARedirectPoints)
{
    LoginViewController* screen = launchToLogin();
    answerInsteadOfTheService(BadAnswer::RedirectToSignIn);
    typeLogin(screen, apptest::kDemoUser, apptest::kDemoPassword);
    ASSERT_TRUE(waitForHud("network_notservice"));
    for (const auto& r : portal_->requests()) EXPECT_EQ(r.target.find("login"), std::string::npos) << r.target;
    EXPECT_EQ(portal_->requestsServed(), 1u);
}

// A screen's failure path after the login: binding a device.
TEST_F(NetworkSignIn, AScreensFailureTellsASignInPage)
{
    ASSERT_TRUE(accounts->setPackage(apptest::kDemoUser, {"A", "180", "3"}));  // room for one more device
    EquipSelectController* select = chooser();
    ASSERT_NE(select, nullptr);
    answerInsteadOfTheService(BadAnswer::SignInPage);
    ASSERT_TRUE(driver.tap(select->btnAdd.get()));
    ASSERT_TRUE(select->equiBID);
    driver.type(select->equiBID.get(), "13700137000");
    driver.pressAlertButton(0);
    ASSERT_TRUE(waitForHud("network_notservice"));
    EXPECT_FALSE(hudSaying("serviceBackMessage_failed"));
}

// A service that trickles its reply a byte at a time ends in the service's
// time-out from the login's start, told as the service not answering; the
// button takes the next tap.
TEST_F(NetworkSignIn, ATricklingServiceEndsInTheTimeOut)
{
    ::setenv("NX_SERVICE_TIMEOUT", "5", 1);
    LoginViewController* screen = launchToLogin();
    answerInsteadOfTheService(BadAnswer::Trickle);
    typeLogin(screen, apptest::kDemoUser, apptest::kDemoPassword);
    ASSERT_TRUE(portal_->waitForRequests(1));
    // A quarter of a second of the clock at a time while the bytes keep
    // coming: the idle time-out never passes, the login's bound does.
    const double started = NSClock::monotonic();
    bool told = false;
    for (int step = 0; step < 40 && !told; ++step) {
        told = driver.pumpUntil([&] { return hudSaying("login_connecttimefail") != nullptr; }, 0.05);
        if (!told) driver.advanceClock(0.25);
    }
    ASSERT_TRUE(told) << "still waiting after 10 s of the clock";
    EXPECT_LT(NSClock::monotonic() - started, 6.0);
    EXPECT_FALSE(Constant::isLogin());
    ::unsetenv("NX_SERVICE_TIMEOUT");
    serviceIsBack();
    driver.advanceClock(2);
    ASSERT_NE(logIn(), nullptr);
}

}  // namespace
