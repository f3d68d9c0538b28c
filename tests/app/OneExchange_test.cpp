// Every screen talks to the service through the one exchange
// (app/Exchange.h): a worker detached by hand in a screen is how a control
// came to send twice or stay held after a failure (a gate or a hold is
// opened, answered, taken and let go by the exchange alone, as their classes
// allow no other). The two ways a screen sends mark what they send (the tour
// lists every screen's requests and fails on one sent otherwise); the
// screens' sources are read too, so that a worker of a screen's own, which
// may send nothing, fails here. What a request says is written by the
// catalogue in protocol/, so a screen that writes a message body of its own
// fails here too. A screen's own later steps go the exchange's way as well
// (`soon`, `after`, holding the screen weakly): a hop to the main thread, a
// timer or a weak pointer to a screen made by hand is how a step came to
// hold its page strongly, or to run on one gone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "app/Exchange.h"
#include "platform/foundation/NSRunLoop.h"
#include "protocol/RequestWay.h"

// A screen that sends both ways.
struct PeriodScreen {};

namespace {

namespace fs = std::filesystem;

// The part of an exchange a screen must not make by hand.
const std::regex kByHand(R"(detachNewThread)");

// Where the one way itself lives.
bool isTheOneWay(const std::string& file) { return file == "app/Exchange.h"; }

// A screen's later step made by hand: a hop to the main thread, a timer, a
// weak pointer made of a strong one.
const std::regex kLaterByHand(R"(performBlockOnMainThread|[tT]imerWithTimeInterval|weak_ptr<\w+>(\s+\w+\s*=|\())");

// Made by hand for a reason, with the reason.
const std::map<std::string, std::string> kLaterByHandAllowed = {
    // The back-off's timer holds no screen: the asker the exchange gives the
    // cursor (`retrying`) holds it weakly and decides whether anyone asks.
    {"app/ListPaging.cpp", "the page cursor's back-off"},
};

// A spinner started or stopped: a screen's loading box or a list's spinner
// shows while its request is out, which the exchange declares.
const std::regex kSpinnerByHand(R"((start|stop)Animating\()");

// Spinners that are not about a request, lines per file, each with why: they
// turn for as long as the view that holds them shows.
const std::map<std::string, int> kSpinnersNotAboutARequest = {
    {"app/AppText.cpp", 1},                       // the large spinner `Constant_loadingView` makes
    {"app/WaitingViewController.cpp", 1},         // the waiting screen's interface file
};

// A message body's own tag, opening or closing.
const std::regex kBody(R"(</?BODY)");

// Per source file of the screens, the lines that match.
std::map<std::string, int> screenLinesMatching(const fs::path& root, const std::regex& pattern,
                                               std::initializer_list<const char*> folders = {"app", "pc", "phone", "appshell"})
{
    std::map<std::string, int> found;
    for (const char* folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, pattern)) ++found[file];
        }
    }
    return found;
}

std::map<std::string, int> exchangesByHand(const fs::path& root)
{
    auto found = screenLinesMatching(root, kByHand);
    std::erase_if(found, [](const auto& entry) { return isTheOneWay(entry.first); });
    return found;
}

fs::path sourceDir()
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    return source ? fs::path(source) : fs::path();
}

TEST(OneExchange, NoScreenTalksToTheServiceOutsideTheOneExchange)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    EXPECT_EQ(exchangesByHand(source), (std::map<std::string, int>{})) << "a screen sends outside app/Exchange.h";
}

TEST(OneExchange, NoScreenMakesALaterStepByHand)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    auto found = screenLinesMatching(source, kLaterByHand, {"app", "pc", "phone"});
    std::erase_if(found, [](const auto& entry) { return isTheOneWay(entry.first) || kLaterByHandAllowed.count(entry.first) > 0; });
    EXPECT_EQ(found, (std::map<std::string, int>{}))
        << "a screen hops, times or holds itself weakly by hand: use the exchange's soon or after";
}

TEST(OneExchange, NoScreenStartsOrStopsTheSpinnerOfARequest)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    auto found = screenLinesMatching(source, kSpinnerByHand, {"app", "pc", "phone"});
    found.erase("app/WaitingBox.cpp");
    EXPECT_EQ(found, kSpinnersNotAboutARequest)
        << "a screen starts or stops a loading box or a request's spinner: declare it on the exchange (`waiting`)";
}

TEST(OneExchange, NoScreenWritesAMessageBody)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    EXPECT_EQ(screenLinesMatching(source, kBody), (std::map<std::string, int>{})) << "a screen writes a message body: write it in protocol/";
}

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
