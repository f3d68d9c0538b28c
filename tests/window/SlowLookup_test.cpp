// The client with the service's name looked up slowly: a name server that
// answers long after it is asked, as a resolver on a poor network does.

#include <gtest/gtest.h>

#include "app/RegistViewController.h"
#include "tests/window/SlowResolver.h"
#include "tests/window/WindowTest.h"

namespace windowtest {
namespace {

// How late the name server answers; within it the window must go on
// drawing, and a main thread that waited for a lookup would draw nothing.
constexpr double kAnswerLate = 25;
// A bound well inside that.
constexpr double kWellBefore = 12;

// The sign-up screen's code field and its Get code button beside it.
constexpr CGPoint kSignUpCode{155, 233};
constexpr CGPoint kGetCode{253, 233};

// The resolver comes first, so that the X server, the service double and the
// client all live where it answers.
struct LateNames {
    SlowResolver resolver{kAnswerLate};
};

class SlowLookupTest : public LateNames, public WindowTest {
protected:
    void SetUp() override
    {
        if (!resolver.running()) GTEST_SKIP() << resolver.why();
        environment["NX_SERVICE_HOST"] = "service.test";
    }
};

// The sign-up's Get code asks whether the service can be reached before it
// sends, and the service is known by a name whose lookup takes long: the tap
// leaves the window drawing, and a digit typed into the code field right
// after it shows long before the name's answer could have come.
TEST_F(SlowLookupTest, ATapThatChecksTheNetworkLeavesTheWindowDrawing)
{
    ASSERT_NO_FATAL_FAILURE(reachLogin());
    ASSERT_TRUE(x.xdotool("windowfocus --sync " + std::to_string(client->window())));
    ASSERT_TRUE(client->clickAt(kSignUp.x, kSignUp.y));
    ASSERT_TRUE(client->waitForFrameWith(traced<RegistViewController>(), kBound)) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kSignUpNumber.x, kSignUpNumber.y));
    type("13912345678");
    ASSERT_TRUE(editing("13912345678")) << client->lastFrame();
    ASSERT_TRUE(client->clickAt(kGetCode.x, kGetCode.y));
    ASSERT_TRUE(client->clickAt(kSignUpCode.x, kSignUpCode.y));
    type("5");
    EXPECT_TRUE(editing("5", kWellBefore)) << client->lastFrame();
    EXPECT_GT(resolver.asked(), 0) << "the service's name was never looked up";
}

}  // namespace
}  // namespace windowtest
