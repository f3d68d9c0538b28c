// The login in the window against a service that trickles its reply a byte
// at a time, on the real clock: the login ends in the service's time-out
// from its start (the bytes that keep coming never let an idle time-out
// pass), tells the service did not answer, lets the spinner go, and the next
// click logs in.

#include <gtest/gtest.h>

#include <chrono>

#include "app/EquipSelectController.h"
#include "platform/testing/TempFolder.h"
#include "tests/window/XSession.h"
#include "tools/service-double/DemoAccount.h"
#include "tools/service-double/ServiceDouble.h"

namespace windowtest {
namespace {

// The service's time-out for this test, and what the login may take past it
// on a loaded machine. The trickled reply would take over a minute.
constexpr double kTimeOut = 3;
constexpr double kSlack = 15;

TEST(BoundedLogin, ATricklingServiceEndsInTheTimeOutWithItsMessage)
{
    servicedouble::ServiceDouble service;
    servicedouble::DemoAccount::load(servicedouble::DemoAccount::defaultFolder()).serve(service);
    service.failNext("Login", servicedouble::Fault::Trickle, 1);
    XServer x;
    TempFolder home;
    ClientProcess client(x,
                         {{"NX_SERVICE_HOST", "127.0.0.1"},
                          {"NX_SERVICE_PORT", std::to_string(service.port())},
                          {"NX_SERVICE_TIMEOUT", std::to_string(kTimeOut)},
                          {"NX_APP_HOME", home.path().str()},
                          {"NX_LOG_STDERR", "1"}},
                         (home / "trace").str());
    ASSERT_TRUE(client.waitForWindow(kStartBound)) << "the client shows no window on " << x.display();
    ASSERT_TRUE(client.waitForFrameWith("UIAlertView", kStartBound)) << client.lastFrame();
    ASSERT_TRUE(client.clickAt(kNextTime.x, kNextTime.y));
    ASSERT_TRUE(client.waitForFrameWithout("UIAlertView", kBound)) << client.lastFrame();

    const auto type = [&](const std::string& text) {
        return x.xdotool("type --delay 30 --window " + std::to_string(client.window()) + " '" + text + "'").has_value();
    };
    ASSERT_TRUE(client.clickAt(kAccountField.x, kAccountField.y));
    ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client.window())));
    ASSERT_TRUE(type("13800138000"));
    ASSERT_TRUE(client.clickAt(kPasswordField.x, kPasswordField.y));
    ASSERT_TRUE(type("demo2012"));
    ASSERT_TRUE(x.xdotool("key Return"));
    ASSERT_TRUE(client.waitForFrameWithout("keyboard", kBound)) << client.lastFrame();

    ASSERT_TRUE(client.clickAt(kLogIn.x, kLogIn.y));
    ASSERT_TRUE(service.waitForExchanges(1, testserver::Millis(static_cast<int>(kBound * 1000))));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.waitForFrameWith("ProgressHUD", kBound)) << client.lastFrame();
    const std::string told = "login not done: login_connecttimefail";
    ASSERT_TRUE(waitUntil([&] { return client.errors().find(told) != std::string::npos; }, kTimeOut + kSlack))
        << "still logging in; the client said:\n" << client.errors();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), kTimeOut + kSlack);
    ASSERT_TRUE(client.waitForFrameWithout("ProgressHUD", kBound)) << client.lastFrame();
    EXPECT_EQ(client.lastFrame().find(traced<EquipSelectController>()), std::string::npos) << client.lastFrame();

    // The button takes the next click, and the service answers it at once.
    ASSERT_TRUE(client.clickAt(kLogIn.x, kLogIn.y));
    ASSERT_TRUE(client.waitForFrameWith(traced<EquipSelectController>(), kBound)) << client.lastFrame();
    EXPECT_EQ(service.exchangeCount("Login"), 2u);
}

}  // namespace
}  // namespace windowtest
