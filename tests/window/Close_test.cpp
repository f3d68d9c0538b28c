// A close asked of the window is answered whatever the client is doing:
// with a request it waits for on its main thread, the client ends without
// waiting for the reply or the service's time-out.
#include <gtest/gtest.h>

#include <optional>

#include "pc/HomeViewCtrl.h"
#include "tests/window/WindowTest.h"
#include "tests/window/XSession.h"

namespace windowtest {
namespace {

// The PC home page's one-key lock button, once the page has loaded.
constexpr CGPoint kLockScreen{234, 360};

TEST_F(WindowTest, AClosedWindowEndsTheClientWhileItWaitsForAReplyOnItsMainThread)
{
    // An hour's time-out: an end that waited for the reply would fail the bound.
    environment["NX_SERVICE_TIMEOUT"] = "3600";
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(client->clickAt(kStudyPC.x, kStudyPC.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<HomeViewCtrl>(), kBound)) << client->lastFrame();
    // The page's loading box takes the touches on it while it shows.
    ASSERT_TRUE(client->waitForFrameWithout("LoadingBoxView", kBound)) << client->lastFrame();
    ASSERT_TRUE(resting());
    // The lock first asks for the PC's state, on the main thread.
    service.hold("RQHomePage");
    ASSERT_TRUE(client->clickAt(kLockScreen.x, kLockScreen.y));
    ASSERT_TRUE(service.waitForHeld("RQHomePage", testserver::Millis{60000}));

    ASSERT_TRUE(client->requestClose());
    const std::optional<int> status = client->waitForExit(kBound);
    service.release("RQHomePage");
    EXPECT_EQ(status, std::optional<int>(0)) << "the close was not answered while the reply was held";
}

}  // namespace
}  // namespace windowtest
