// The client's record of how each request left: every endpoint tells the
// TYPE it sends, read from the message itself, with the mark of the thread
// that sends it, over real loopback HTTP against the service double.

#include "protocol/RequestWay.h"

#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "protocol/EquipList.h"
#include "protocol/KeepAlive.h"
#include "protocol/ValidateCode.h"
#include "protocol/WebService.h"
#include "tests/protocol/ServiceFixture.h"

// A screen that marks what it sends.
struct ParentScreen {};

// A screen whose requests are marked where it asks for them, in a method
// and in a lambda within it, as a screen's exchange marks them.
struct AskingScreen {
    static void askForDevices()
    {
        RequestWays::Mark mark(RequestWay::Exchange, typeid(AskingScreen));
        EquipList::init()->RQEquipList();
    }
    static std::function<void()> askLater()
    {
        return [] {
            RequestWays::Mark mark(RequestWay::Exchange, typeid(AskingScreen));
            EquipList::init()->RQEquipList();
        };
    }
};

namespace {

class RequestWayTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        RequestWays::setListener([this](const SentRequest& request) {
            std::lock_guard hold(lock_);
            sent_.push_back(request);
        });
    }
    void TearDown() override
    {
        RequestWays::setListener(nullptr);
        ServiceFixture::TearDown();
    }

    std::vector<SentRequest> sent()
    {
        std::lock_guard hold(lock_);
        return sent_;
    }
    // What was recorded of the one request sent since the last call.
    std::optional<SentRequest> onlySent()
    {
        std::lock_guard hold(lock_);
        std::optional<SentRequest> one;
        EXPECT_EQ(sent_.size(), 1u);
        if (sent_.size() == 1) one = sent_.front();
        sent_.clear();
        return one;
    }

private:
    std::mutex lock_;
    std::vector<SentRequest> sent_;
};

void onAWorker(const std::function<void()>& run)
{
    std::thread worker(run);
    worker.join();
}

TEST_F(RequestWayTest, EveryEndpointTellsTheTypeItSends)
{
    const struct {
        const char* type;
        std::function<void()> send;
    } endpoints[] = {
        {"Login", [] { WebService::loginByUserName("13800138000", "parent-secret"); }},
        {"RQManageUser", [] { EquipList::init()->RQEquipList(); }},
        {"ADManageUser", [] { EquipList::init()->RQAddEquip("<BODY><BID>PC-9</BID></BODY></MSG>"); }},  // enciphered twice
        {"UDPassword", [] { WebService::editPass("new-secret"); }},
        {"keepAlive", [] { KeepAlive::keepAlive(); }},
        {"RQValidateCode", [] { ValidateCode::init()->RQValidateCode(ValidateCode::codeBody("13800138000", 1234, false), "13800138000"); }},
    };
    for (const auto& endpoint : endpoints) {
        endpoint.send();
        const auto request = onlySent();
        ASSERT_TRUE(request) << endpoint.type;
        EXPECT_EQ(request->type, endpoint.type);
        EXPECT_EQ(request->way, RequestWay::Unmarked) << endpoint.type;
        EXPECT_EQ(request->screen, "") << endpoint.type;
        EXPECT_TRUE(request->onMainThread) << endpoint.type;
        EXPECT_FALSE(RequestWays::throughOneWay(*request)) << endpoint.type;
    }
    EXPECT_EQ(service.exchanges().size(), std::size(endpoints));
}

// Only an exchange's worker is the one way;
// a mark goes with the thread that made it, never to a thread it starts, and
// ends with its scope.
TEST_F(RequestWayTest, ARequestIsThroughTheOneWayOnlyFromTheThreadItsWayMarked)
{
    const auto send = [] { EquipList::init()->RQEquipList(); };
    const auto marked = [send](RequestWay way) {
        return [send, way] {
            RequestWays::Mark mark(way, typeid(ParentScreen));
            send();
        };
    };
    const struct {
        const char* how;
        std::function<void()> run;
        RequestWay way;
        bool onMainThread, through;
    } cases[] = {
        {"an exchange's worker", [&] { onAWorker(marked(RequestWay::Exchange)); }, RequestWay::Exchange, false, true},
        {"an exchange's mark on the main thread", marked(RequestWay::Exchange), RequestWay::Exchange, true, false},
        {"a worker of its own", [&] { onAWorker(send); }, RequestWay::Unmarked, false, false},
        {"the main thread unmarked", send, RequestWay::Unmarked, true, false},
        {"a thread started inside an exchange's request",
         [&] {
             onAWorker([&] {
                 RequestWays::Mark mark(RequestWay::Exchange, typeid(ParentScreen));
                 onAWorker(send);
             });
         },
         RequestWay::Unmarked, false, false},
        {"after an exchange's request ended",
         [&] {
             { RequestWays::Mark mark(RequestWay::Exchange, typeid(ParentScreen)); }
             send();
         },
         RequestWay::Unmarked, true, false},
    };
    for (const auto& c : cases) {
        c.run();
        const auto request = onlySent();
        ASSERT_TRUE(request) << c.how;
        EXPECT_EQ(request->type, "RQManageUser") << c.how;
        EXPECT_EQ(request->way, c.way) << c.how;
        EXPECT_EQ(request->screen, c.way == RequestWay::Unmarked ? "" : "ParentScreen") << c.how;
        EXPECT_EQ(request->onMainThread, c.onMainThread) << c.how;
        EXPECT_EQ(RequestWays::throughOneWay(*request), c.through) << c.how;
    }
}

// The screen catalogue names each send by its file and the function it is
// written in: the record names them so, a lambda's sends by its function.
TEST_F(RequestWayTest, AMarkedRequestNamesTheFileAndFunctionItWasAskedFrom)
{
    const struct {
        const char* how;
        std::function<void()> run;
        const char* function;
    } cases[] = {
        {"in a method", [] { onAWorker(&AskingScreen::askForDevices); }, "AskingScreen::askForDevices"},
        {"in a lambda of the method", [] { onAWorker(AskingScreen::askLater()); }, "AskingScreen::askLater"},
    };
    for (const auto& c : cases) {
        c.run();
        const auto request = onlySent();
        ASSERT_TRUE(request) << c.how;
        EXPECT_EQ(request->screen, "AskingScreen") << c.how;
        EXPECT_EQ(request->function, c.function) << c.how;
        EXPECT_TRUE(request->file.ends_with("tests/protocol/RequestWay_test.cpp")) << c.how << ": " << request->file;
    }
    // Unmarked, it names no place.
    EquipList::init()->RQEquipList();
    const auto unmarked = onlySent();
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->file, "");
    EXPECT_EQ(unmarked->function, "");
}

TEST_F(RequestWayTest, NothingIsRecordedOnceTheListenerIsGone)
{
    RequestWays::setListener(nullptr);
    EquipList::init()->RQEquipList();
    EXPECT_EQ(service.exchanges().size(), 1u);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
