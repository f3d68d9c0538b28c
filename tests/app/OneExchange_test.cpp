// Every screen talks to the service through the one exchange
// (exchange/Exchange.h): a screen cannot detach a worker, hop, time a later
// step or start a request's spinner by hand (those calls are refused where
// screens are compiled, platform/foundation/NXNotInScreens.h, and the
// ScreenBoundary cases beside this program compile a screen making each),
// and a gate or a hold is opened, answered, taken and let go by the
// exchange alone, as their classes allow no other. The exchange marks what it
// sends (the tour lists every screen's requests and fails on one sent
// otherwise).

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "exchange/Exchange.h"
#include "platform/foundation/NSRunLoop.h"
#include "protocol/RequestWay.h"

// A screen that sends both ways.
struct PeriodScreen {};

namespace {

// The exchange marks the request it runs with itself and its screen, as the
// transport reads it when the message leaves.
TEST(OneExchange, TheExchangeMarksWhatItSends)
{
    std::mutex lock;
    std::vector<SentRequest> sent;
    RequestWays::setListener([&](const SentRequest& request) {
        std::lock_guard hold(lock);
        sent.push_back(request);
    });
    auto screen = std::make_shared<PeriodScreen>();
    bool answered = false;
    Exchange(screen).send([] { RequestWays::sending("RQPeriod"); return 0; },
                          [&](PeriodScreen&, int) { answered = true; });
    EXPECT_TRUE(NSRunLoop::mainRunLoop()->runUntil([&] { return answered; }, 10));
    RequestWays::setListener(nullptr);

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "RQPeriod");
    EXPECT_EQ(sent[0].way, RequestWay::Exchange);
    EXPECT_FALSE(sent[0].onMainThread);
    for (const SentRequest& request : sent) {
        EXPECT_EQ(request.screen, "PeriodScreen") << request.type;
        EXPECT_TRUE(RequestWays::throughOneWay(request)) << request.type;
    }
}

}  // namespace
