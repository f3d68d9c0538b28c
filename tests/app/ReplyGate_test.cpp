// The gate's own rules: what a request opened is closed for every reply, its
// data taken only from the newest, in whatever order the replies come.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"

namespace {

// The gate and the hold as the exchange uses them.
struct Gate : ReplyGate {
    using ReplyGate::answer;
    using ReplyGate::open;
};
struct Hold : SendHold {
    using SendHold::letGo;
    using SendHold::take;
};

}  // namespace

TEST(ReplyGate, EveryReplyClosesItsRequestOnlyTheNewestIsTaken)
{
    // Each row: the order the replies of three requests come back in, and a
    // change made after the second request. Taken: only the third request's.
    const struct {
        const char* order;  // request numbers, 1-based
        bool changeAfterSecond;
        const char* taken;
    } cases[] = {{"123", false, "3"}, {"321", false, "3"}, {"213", false, "3"}, {"312", true, "3"}};
    for (const auto& c : cases) {
        Gate gate;
        ReplyGate::Ticket tickets[3];
        tickets[0] = gate.open();
        tickets[1] = gate.open();
        if (c.changeAfterSecond) gate.supersede();
        tickets[2] = gate.open();
        std::string closed, taken;
        for (const char* at = c.order; *at; ++at) {
            EXPECT_TRUE(gate.busy()) << c.order;
            const char n = *at;
            gate.answer(tickets[n - '1'], [&] { closed += n; }, [&] { taken += n; });
        }
        EXPECT_EQ(closed, c.order);
        EXPECT_EQ(taken, c.taken) << c.order;
        EXPECT_FALSE(gate.busy()) << c.order;
    }
}

TEST(ReplyGate, AChangeMadeWhileARequestRunsMakesItsReplyStale)
{
    Gate gate;
    const auto page = gate.open();
    gate.supersede();  // a rule deleted while the page is on its way
    bool closed = false, taken = false;
    EXPECT_FALSE(gate.answer(page, [&] { closed = true; }, [&] { taken = true; }));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(taken);
    EXPECT_TRUE(gate.answer(gate.open(), [&] { taken = true; }));
    EXPECT_TRUE(taken);
}

// A gate or a hold touched by a worker is a race: a build with asserts stops
// there at once, whichever of their calls it is.
TEST(ReplyGateDeathTest, GatesAndHoldsAreTheMainThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"open", [] { Gate().open(); }},
        {"supersede", [] { ReplyGate().supersede(); }},
        {"answer", [] { Gate().answer(1, [] {}); }},
        {"take", [] { (void)Hold().take({"a"}); }},
        {"let go", [] { Hold().letGo({"a"}); }},
    };
    for (const auto& c : cases) {
        c.call();  // on the main thread: fine
        EXPECT_DEBUG_DEATH(std::thread(c.call).join(), "used off the main thread") << c.name;
    }
}
