// Every exchange that reads a reply into memory, from the service's to the
// map engine's, against every bad answer a server (or a network in its way)
// gives, on real loopback sockets: each exchange ends within its bound in
// wall time, its memory stays bounded (measured: the process's peak resident
// size, which counts in every build type, the sanitizers' included), and
// nothing of the answer is taken: the request fails, or its owner refuses
// what came. Each exchange runs with a short bound of one second (the
// service's time-out setting, the pictures' time-out, the engine clients'
// idle time-out and block bound), as the tests of each layer do.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/VCMMap.h"
#include "engine/base/VGlobalMan.h"
#include "engine/base/VMsgMan.h"
#include "engine/data/SearchService.h"
#include "engine/render/TileDownloader.h"
#include "engine/render/UrlTranslater.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NXPump.h"
#include "platform/testing/TempFolder.h"
#include "protocol/Constant.h"
#include "protocol/MsgService.h"
#include "protocol/ServiceFailure.h"
#include "protocol/WebService.h"
#include "tests/engine/base/EngineNetwork.h"
#include "tools/testserver/BadAnswers.h"
#include "ui/ImageDownload.h"
#include "ui/PixImageLoader.h"

using namespace mapengine;
using testserver::BadAnswer;

namespace testserver {
void PrintTo(BadAnswer answer, std::ostream* out) { *out << nameOf(answer); }
}  // namespace testserver

namespace {

constexpr double kBoundSeconds = 1.0;
constexpr unsigned kBoundMs = 1000;
// What an exchange may take past its bound: the engine's and the request's
// timers, and the work of a loaded machine under the sanitizers.
constexpr double kEndsWithin = kBoundSeconds + 4.0;
// The peak resident size may grow this much in an exchange: the largest
// reply any of them takes is 8 MiB, held once and, while it grows, twice.
constexpr long kMaxGrowthKiB = 64 * 1024;

// The process's peak resident size, in KiB, and its reset to the present one.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

enum class Exchange { Login, Message, Picture, PictureLoader, Tile, Search, OfflineBatch };

const char* nameOf(Exchange e)
{
    switch (e) {
    case Exchange::Login: return "service login";
    case Exchange::Message: return "service message";
    case Exchange::Picture: return "picture";
    case Exchange::PictureLoader: return "picture loader";
    case Exchange::Tile: return "tile pack";
    case Exchange::Search: return "search";
    case Exchange::OfflineBatch: return "offline batch";
    }
    return "?";
}

// How the service's transport tells each bad answer.
ServiceFailure failureOf(BadAnswer answer)
{
    switch (answer) {
    case BadAnswer::Trickle:
    case BadAnswer::Stall: return ServiceFailure::TimedOut;
    case BadAnswer::Cut: return ServiceFailure::NoAnswer;
    case BadAnswer::EndlessChunks:
    case BadAnswer::Oversized:
    case BadAnswer::GzipBomb: return ServiceFailure::TooLarge;
    case BadAnswer::SignInPage:
    case BadAnswer::RedirectToSignIn:
    case BadAnswer::RedirectHere: return ServiceFailure::NotTheService;
    }
    return ServiceFailure::None;
}

// How the request of a picture loader ended.
class LoadEnd : public NSObject, public PixImageLoadConnectionDelegate {
public:
    void imageLoadConnectionDidFinishLoading(PixImageLoadConnection* c) override
    {
        ended = true;
        finished = true;
        status = c->responseStatusCode();
        body = c->responseData();
    }
    void imageLoadConnection_didFailWithError(PixImageLoadConnection*, const std::shared_ptr<NSError>&) override
    {
        ended = true;
    }
    bool ended = false, finished = false;
    int status = 0;
    NSData body;
};

class BoundedExchanges : public ::testing::TestWithParam<BadAnswer> {
protected:
    void SetUp() override
    {
        ::setenv("NX_APP_HOME", home_.path().UTF8String(), 1);
        NSUserDefaults::resetStandardUserDefaults();
        ::setenv("NX_SERVICE_HOST", "127.0.0.1", 1);
        ::setenv("NX_SERVICE_PORT", std::to_string(server_.port()).c_str(), 1);
        ::setenv("NX_SERVICE_TIMEOUT", "1", 1);
        ImageDownload::setTimeOutSource([] { return kBoundSeconds; });
        // Made before the clock of any exchange runs.
        if (GetParam() == BadAnswer::GzipBomb) testserver::gzipOfZeros(testserver::BadAnswerOptions{}.bombBytes);
        Constant::setUserName("13800138000");
        Constant::setUserID("1001");
        Constant::setTaoCanType("A");
        Constant::setImgDays("7");

        ASSERT_NE(CreateGlobalMan(), nullptr);
        ASSERT_EQ(static_cast<CVCMMap*>(GetGlobalMan()->GetSlot(kSlotCMMap))->LoadTables(), 1);
        ASSERT_NO_FATAL_FAILURE(net_.Start());
        net_.SeedRelay(server_.port());
        CVStringArray tileHosts;
        CVString tileHost("http://tiles.vuriv.com/");
        tileHosts.Add(tileHost);
        urls_.SetMapDomain(tileHosts, 2, 4);
        GetGlobalMan()->SetSlot(kSlotUrlTranslater, &urls_);
        tiles_ = std::make_unique<CTileDownloader>();
        ASSERT_EQ(tiles_->Init(), 1);
        search_ = std::make_unique<CSearchService>();
        ASSERT_EQ(search_->Init(nullptr, nullptr), 1);
        for (CHttpClient* client : {&tiles_->GetHttpClient(), &search_->SearchClient()}) {
            client->SetTimeout(kBoundMs);
            client->SetBlockDeadline(kBoundMs);
        }
    }

    void TearDown() override
    {
        server_.stop();
        search_.reset();
        tiles_.reset();
        net_.Stop();
        GetGlobalMan()->SetSlot(kSlotUrlTranslater, nullptr);
        DestroyGlobalMan();
        EXPECT_TRUE(NSThread::joinDetachedThreads(30));
        ImageDownload::setTimeOutSource(nullptr);
        for (const char* v : {"NX_SERVICE_HOST", "NX_SERVICE_PORT", "NX_SERVICE_TIMEOUT", "NX_APP_HOME"}) ::unsetenv(v);
        NSUserDefaults::resetStandardUserDefaults();
    }

    // Runs one exchange to its end; whether it took nothing of the answer.
    bool runAndRefuse(Exchange exchange);
    // The engine's request of a client type to its terminal message; 0 when
    // none came within the test's own bound.
    int engineTerminal(int clientType, int requestId);
    bool tileRefused(int kind);

    TempFolder home_;
    testserver::Server server_{[this](const testserver::Request& r, testserver::Connection& c) {
        testserver::answerBadly(GetParam(), r, c);
    }};
    test::EngineNetwork net_;
    CUrlTranslater urls_;
    std::unique_ptr<CTileDownloader> tiles_;
    std::unique_ptr<CSearchService> search_;
    int requestId_ = 100;
};

int BoundedExchanges::engineTerminal(int clientType, int requestId)
{
    int terminal = 0;
    NXPumpUntil([&] { return terminal != 0; },
                [&] {
                    tagEngineMsg msg;
                    if (!net_.msgs->PopMessage(net_.msgs->GetRing(1), msg)) return false;
                    const bool ends = msg.message == kMsgHttpComplete || msg.message == kMsgHttpConnectFailed ||
                                      msg.message == kMsgHttpSendFailed || msg.message == kMsgHttpReceiveFailed ||
                                      msg.message == kMsgHttpBadReply || msg.message == kMsgHttpAskAgain;
                    if (ends && static_cast<int>(msg.wParam) == clientType && static_cast<int>(msg.lParam) == requestId)
                        terminal = msg.message;
                    return true;
                },
                40.0);
    return terminal;
}

// A pack that came whole is still refused when it is no pack.
bool BoundedExchanges::tileRefused(int kind)
{
    CVStringArray keys;
    for (const char* k : {"790_294", "791_294"}) {
        CVString key(k);
        keys.Add(key);
    }
    const int id = ++requestId_;
    if (tiles_->SendRequest(kind, 12, 0, 0, keys, id, 1) != 1) return false;
    const int terminal = engineTerminal(kind == 3 ? kOfflineClient : kMapClient, id);
    EXPECT_NE(terminal, 0) << "no end";
    bool refused = terminal != kMsgHttpComplete;
    if (terminal == kMsgHttpComplete) {
        tagTileSplitTable table;
        CVStringArray split;
        tiles_->SplitReply(table, split, true);
        refused = table.nBad != 0 && table.nDone == 0;
    }
    tiles_->Close();
    return refused && terminal != 0;
}

bool BoundedExchanges::runAndRefuse(Exchange exchange)
{
    switch (exchange) {
    case Exchange::Login: {
        const NSString result = WebService::loginByUserName("parent01", "secret01");
        EXPECT_EQ(ServiceFailures::latest(), failureOf(GetParam()));
        // Nothing of the account's stored figures changes.
        return result == "-3" && Constant::taoCanType() == "A" && Constant::imgDays() == "7";
    }
    case Exchange::Message: {
        const NSString reply = MsgService::sendRequestOnMainThread(
            "<?xml version='1.0' encoding='utf-8' ?><MSG><HEAD><TYPE>RQHomePage</TYPE></HEAD><BODY/></MSG>");
        EXPECT_EQ(ServiceFailures::latest(), failureOf(GetParam()));
        return reply.isNil();
    }
    case Exchange::Picture:
        return !ImageDownload::downloadImageByImageURL(NSString(server_.url("/capture.png")));
    case Exchange::PictureLoader: {
        auto end = std::make_shared<LoadEnd>();
        auto connection = PixImageLoadConnection::initWithImageURL(NSURL::URLWithString(NSString(server_.url("/thumb.png"))), end);
        connection->timeoutInterval = kBoundSeconds;
        connection->start();
        const bool ended = NSRunLoop::mainRunLoop()->runUntil([&] { return end->ended; }, 40.0);
        EXPECT_TRUE(ended) << "no end";
        // A reply that came is no picture: what the loader then refuses.
        return ended && (!end->finished || !UIImage::imageWithData(end->body, PixImageLoader::kMaxImageSide));
    }
    case Exchange::Tile: return tileRefused(0);
    case Exchange::OfflineBatch: return tileRefused(3);
    case Exchange::Search: {
        int id = ++requestId_;
        const CVString url("http://api.map.vuriv.com/?qt=s&wd=school&c=131");
        if (search_->SearchClient().RequestGet(url, id, 1) != 1) return false;
        const int terminal = engineTerminal(kSearchClient, id);
        EXPECT_NE(terminal, 0) << "no end";
        bool refused = terminal != kMsgHttpComplete;
        if (terminal == kMsgHttpComplete) {
            int type = 0, error = 0;
            refused = !search_->DispatchReply(id, &type, &error, 11) && error != 0;
        }
        search_->SearchClient().Close();
        return refused && terminal != 0;
    }
    }
    return false;
}

std::string idOf(const ::testing::TestParamInfo<BadAnswer>& info)
{
    static const char* const ids[] = {"Trickle",   "Stall",    "Cut",        "EndlessChunks",
                                      "Oversized", "GzipBomb", "SignInPage", "RedirectToSignIn",
                                      "RedirectHere"};
    return ids[static_cast<int>(info.param)];
}

TEST_P(BoundedExchanges, EveryExchangeEndsWithinItsBoundAndTakesNothing)
{
    for (Exchange exchange : {Exchange::Login, Exchange::Message, Exchange::Picture, Exchange::PictureLoader,
                              Exchange::Tile, Exchange::Search, Exchange::OfflineBatch}) {
        SCOPED_TRACE(nameOf(exchange));
        ASSERT_TRUE(resetPeakResident());
        const long before = peakResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(runAndRefuse(exchange));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, kEndsWithin);
        EXPECT_LT(peakResidentKiB() - before, kMaxGrowthKiB);
    }
}

INSTANTIATE_TEST_SUITE_P(BadAnswers, BoundedExchanges,
                         ::testing::Values(BadAnswer::Trickle, BadAnswer::Stall, BadAnswer::Cut,
                                           BadAnswer::EndlessChunks, BadAnswer::Oversized, BadAnswer::GzipBomb,
                                           BadAnswer::SignInPage, BadAnswer::RedirectToSignIn,
                                           BadAnswer::RedirectHere),
                         idOf);

}  // namespace
