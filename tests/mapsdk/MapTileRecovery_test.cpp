// The map fills in once the map service answers again: tiles that did not
// come, or came and do not decode, are asked for again after a pause,
// whatever the view does meanwhile, and never in a loop.
#include <algorithm>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/systemconfiguration/SCNetworkReachability.h"
#include "tests/mapsdk/MapViewFixture.h"
#include "tools/map-double/MapProjection.h"
#include "tools/map-double/TilePack.h"

using namespace mapengine;
using mapdouble::Fault;

namespace {

class MapTileRecoveryTest : public MapViewFixture {
protected:
    // The view, without waiting for its tiles.
    void OpenMap()
    {
        mapView = VIZMapView::initWithFrame(CGRectMake(0, 0, kWidth, kHeight));
        ASSERT_NE(mapView, nullptr);
        driver.window()->addSubview(mapView);
    }
    // Until the engine has given up for now: no tile download runs and the
    // missing tiles wait for their pause.
    bool PumpUntilWaiting()
    {
        return driver.pumpUntil(
            [&] { return control()->IsTileRetryPending() && !control()->IsFetchingTiles(); }, 20);
    }
    // Map tile requests the relay received.
    size_t TileRequests()
    {
        const std::vector<std::string> keys = service->relay().keys();
        return static_cast<size_t>(std::count_if(keys.begin(), keys.end(), [](const std::string& key) {
            return key.find("type=m256") != std::string::npos;
        }));
    }
    // The last tile pack the double was asked for.
    mapdouble::LoggedRequest LastPack()
    {
        const std::vector<mapdouble::LoggedRequest> log = service->log();
        const auto last = std::find_if(log.rbegin(), log.rend(), [](const auto& entry) { return entry.service == "tile"; });
        return last == log.rend() ? mapdouble::LoggedRequest{} : *last;
    }
    static double FirstPause() { return CMapControl::kTileRetryFirstMs / 1000.0; }
};

TEST_F(MapTileRecoveryTest, AMapOpenedWhileTheServiceIsAwayFillsOnceItIsBack)
{
    service->stop();
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    ASSERT_TRUE(PumpUntilWaiting());
    EXPECT_NE(ShownPixels(), ExpectedPixels());
    // The parent waits; the service comes back; the map fills without a move.
    service->restart();
    driver.advanceClock(FirstPause());
    EXPECT_TRUE(PumpUntilPainted());
}

TEST_F(MapTileRecoveryTest, AFailingServiceIsAskedAgainAfterPausesNotInALoop)
{
    // Six answers of 503, then the tiles.
    Fault failing{Fault::Kind::ServerError};
    failing.drops = 6;
    service->pushFault(failing);
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    ASSERT_TRUE(PumpUntilWaiting());
    EXPECT_EQ(TileRequests(), static_cast<size_t>(GridReq::kMaxAsks));
    // Nothing is asked while the clock stands; the first pause ends: one
    // more round, which fails too.
    driver.advanceClock(FirstPause());
    ASSERT_TRUE(driver.pumpUntil([&] { return TileRequests() == 2 * GridReq::kMaxAsks; }, 20));
    ASSERT_TRUE(PumpUntilWaiting());
    // The second pause is twice as long: the tiles come after it.
    driver.advanceClock(2 * FirstPause());
    EXPECT_TRUE(PumpUntilPainted());
    EXPECT_EQ(TileRequests(), 2 * GridReq::kMaxAsks + 1);
}

TEST_F(MapTileRecoveryTest, AServiceThatKeepsFailingIsAskedLessAndLessOften)
{
    // 503 for every answer: each pause ends in one round of asks, not a
    // moment sooner, and the pauses double up to the last one and stay there.
    Fault failing{Fault::Kind::ServerError};
    failing.drops = -1;
    service->pushFault(failing);
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    ASSERT_TRUE(PumpUntilWaiting());
    size_t asked = TileRequests();
    ASSERT_EQ(asked, static_cast<size_t>(GridReq::kMaxAsks));
    unsigned pause = CMapControl::kTileRetryFirstMs;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(pause);
        driver.advanceClock((pause - 1) / 1000.0);
        EXPECT_FALSE(driver.pumpUntil([&] { return TileRequests() > asked; }, 0.2)) << "asked before the pause ended";
        driver.advanceClock(0.001);
        ASSERT_TRUE(driver.pumpUntil([&] { return TileRequests() >= asked + GridReq::kMaxAsks; }, 20));
        ASSERT_TRUE(PumpUntilWaiting());
        EXPECT_EQ(TileRequests(), asked + GridReq::kMaxAsks) << "one round per pause";
        asked = TileRequests();
        pause = std::min(pause * 2, CMapControl::kTileRetryLastMs);
    }
    EXPECT_NE(ShownPixels(), ExpectedPixels());
}

TEST_F(MapTileRecoveryTest, ATileThatDoesNotDecodeIsAskedAgain)
{
    // The first tile of the pack (the centre of the view) comes spoilt once.
    service->pushFault(Fault{Fault::Kind::CorruptTile, 0});
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    EXPECT_TRUE(PumpUntilPainted());
}

TEST_F(MapTileRecoveryTest, ATileSpoiltWhileTheRestOfItsPackComesIsAskedAgain)
{
    // The decode of a spoilt tile ends before its pack does: the pack's end
    // must still find the tile missing, on the map's downloader and on the
    // satellite one alike.
    struct Layer {
        unsigned type;
        mapdouble::TileKind kind;
    };
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    double lon = 100.0;
    for (const Layer& layer : {Layer{VIZMapTypeStandard, mapdouble::TileKind::Map},
                               Layer{VIZMapTypeSatellite, mapdouble::TileKind::Satellite}}) {
        SCOPED_TRACE(layer.type);
        auto whole = [&] { return TilesIdle() && ShownPixels() == ExpectedPixels(layer.kind); };
        mapView->setMapType(layer.type);
        ASSERT_TRUE(driver.pumpUntil(whole, 20));
        const std::string type = LastPack().type;
        // The first tile of the next pack comes spoilt, and the pack's last
        // byte waits.
        Fault spoilt{Fault::Kind::CorruptTile, 0};
        spoilt.only = type;
        service->pushFault(spoilt);
        service->holdAnswers(type, 1);
        mapView->setCenterCoordinate(CLLocationCoordinate2DMake(30.0, lon += 1.0), false);
        // Every tile but the last has come and is shown, the spoilt one
        // among them: its decode is over while the pack still comes.
        GridReq* request = layer.kind == mapdouble::TileKind::Map ? static_cast<GridReq*>(control()->GetMapReq())
                                                                   : control()->GetSatelliteReq();
        auto restCame = [&] {
            const mapdouble::LoggedRequest pack = LastPack();
            return pack.type == type && pack.keys.size() > 2 &&
                   request->GetTileState(CVString(pack.keys[pack.keys.size() - 2].c_str())) == 1 &&
                   !control()->IsDecodingTiles();
        };
        ASSERT_TRUE(driver.pumpUntil(restCame, 20));
        EXPECT_FALSE(service->takeFault().has_value());
        service->release(type);
        EXPECT_TRUE(driver.pumpUntil(whole, 20)) << "the spoilt tile is asked for again";
    }
}

TEST_F(MapTileRecoveryTest, AMapTileSpoiltWhileTrafficComesIsAskedAgain)
{
    // Map and traffic tiles share a downloader. The last tile of a map pack
    // comes with the pack's end, spoilt, so its decode ends while the traffic
    // pack sent next still comes: the end of the traffic pack must find the
    // map tile missing.
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const std::string mapType = LastPack().type;
    mapView->setMapType(VIZMapTypeTrafficOn);
    ASSERT_TRUE(driver.pumpUntil([&] { return TilesIdle() && LastPack().type == "tra"; }, 20));
    Fault spoilt{Fault::Kind::CorruptTile, -1};
    spoilt.only = mapType;
    service->pushFault(spoilt);
    service->holdAnswers("tra", 1);
    const size_t asked = service->log().size();
    mapView->setCenterCoordinate(CLLocationCoordinate2DMake(30.0, 101.0), false);
    // The spoilt tile: the last of the first map pack asked for here.
    auto spoiltKey = [&] {
        const std::vector<mapdouble::LoggedRequest> log = service->log();
        const auto pack = std::find_if(log.begin() + static_cast<std::ptrdiff_t>(std::min(asked, log.size())), log.end(),
                                       [&](const auto& entry) { return entry.type == mapType; });
        return pack == log.end() || pack->keys.empty() ? CVString() : CVString(pack->keys.back().c_str());
    };
    GridReq* request = control()->GetMapReq();
    auto trafficWaits = [&] {
        return !spoiltKey().IsEmpty() && LastPack().type == "tra" && !control()->IsDecodingTiles() &&
               request->GetTileState(spoiltKey()) == 0;
    };
    ASSERT_TRUE(driver.pumpUntil(trafficWaits, 20));
    EXPECT_FALSE(service->takeFault().has_value());
    const CVString key = spoiltKey();
    service->release("tra");
    EXPECT_TRUE(driver.pumpUntil([&] { return TilesIdle() && request->GetTileState(key) == 1; }, 20))
        << "the spoilt map tile is asked for again";
}

TEST_F(MapTileRecoveryTest, ATileThatNeverDecodesShowsNoDataUntilItDoes)
{
    // The first tile of the pack comes spoilt, and so does every answer
    // asking for it alone.
    service->pushFault(Fault{Fault::Kind::CorruptTile, 0});
    service->pushFault(Fault{Fault::Kind::CorruptTile, 0});
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    ASSERT_TRUE(PumpUntilWaiting());
    // Asked as often as a missing tile, then shown as no data: the
    // background and its grid, nothing of another tile.
    EXPECT_EQ(TileRequests(), static_cast<size_t>(GridReq::kMaxAsks));
    ASSERT_TRUE(driver.pumpUntil([&] { return !ShownPixels().empty(); }, 20));
    const std::vector<uint32_t> shown = ShownPixels();
    const std::vector<uint32_t> expected = ExpectedPixels();
    // The spoilt tile is the first key of the first pack.
    const std::vector<mapdouble::LoggedRequest> log = service->log();
    const auto first = std::find_if(log.begin(), log.end(), [](const auto& entry) { return entry.type == "m256"; });
    ASSERT_NE(first, log.end());
    long long spoiltX = 0;
    long long spoiltY = 0;
    ASSERT_TRUE(mapdouble::parseTileKey(first->keys.at(0), spoiltX, spoiltY));
    const auto& view = state();
    const long long left = view.ptCenter.x - static_cast<long long>(kWidth / 2) * view.nScale;
    const long long top = view.ptCenter.y + static_cast<long long>(kHeight / 2) * view.nScale;
    int inside = 0;
    int outsideWrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const long long mx = left + x * view.nScale;
            const long long my = top - y * view.nScale;
            const bool spoilt = mapdouble::tileIndex(mx, view.nLevel) == spoiltX &&
                                mapdouble::tileIndex(my - 1, view.nLevel) == spoiltY;
            const uint32_t pixel = shown[static_cast<size_t>(y) * kWidth + x];
            if (spoilt) {
                ++inside;
                EXPECT_TRUE(pixel == CMapControl::kBackgroundColor || pixel == CMapControl::kGridColor)
                    << std::hex << pixel << " at " << std::dec << x << "," << y;
                if (HasFailure()) {
                    return;
                }
            } else {
                outsideWrong += pixel != expected[static_cast<size_t>(y) * kWidth + x] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outsideWrong, 0) << "the other tiles are shown";
    // The service mends its data: after the pause the tile comes whole.
    service->relay().forgetProvided();
    driver.advanceClock(FirstPause());
    EXPECT_TRUE(PumpUntilPainted());
}

// The platform tells when the network is reachable; the engine boots with
// the network away.
class MapTileReachabilityTest : public MapTileRecoveryTest {
protected:
    void SetUp() override
    {
        SCNetworkReachabilitySetProvider(network);
        network->setFlags(SCNetworkReachabilityFlags(0));
        MapTileRecoveryTest::SetUp();
    }
    void TearDown() override
    {
        MapTileRecoveryTest::TearDown();
        SCNetworkReachabilitySetProvider(nullptr);
    }
    // Until the reachability report queued now, and the engine message it
    // may queue in turn, have run.
    bool Drain()
    {
        for (int round = 0; round < 2; ++round) {
            bool drained = false;
            NSRunLoop::mainRunLoop()->performBlock([&] { drained = true; });
            if (!driver.pumpUntil([&] { return drained; })) return false;
        }
        return true;
    }
    std::shared_ptr<SCFakeReachabilityProvider> network = std::make_shared<SCFakeReachabilityProvider>();
};

TEST_F(MapTileReachabilityTest, TheMapFillsAsSoonAsTheNetworkIsBackWithoutWaitingOutThePause)
{
    service->stop();
    ASSERT_NO_FATAL_FAILURE(OpenMap());
    ASSERT_TRUE(PumpUntilWaiting());
    EXPECT_NE(ShownPixels(), ExpectedPixels());
    // A change that leaves the network away asks nothing.
    network->setFlags(SCNetworkReachabilityFlags(kSCNetworkReachabilityFlagsConnectionRequired));
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(control()->IsTileRetryPending());
    EXPECT_FALSE(IsTileRequestBusy(&control()->GetDownloader()));
    // The network and the service come back; the clock stands.
    service->restart();
    network->setFlags(SCNetworkReachabilityFlags(kSCNetworkReachabilityFlagsReachable));
    EXPECT_TRUE(PumpUntilPainted());
}

TEST_F(MapTileReachabilityTest, TheNetworkComingBackAsksNothingWhileTheMapIsWhole)
{
    network->setFlags(SCNetworkReachabilityFlags(kSCNetworkReachabilityFlagsReachable));
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const size_t asked = TileRequests();
    for (SCNetworkReachabilityFlags flags : {SCNetworkReachabilityFlags(0), SCNetworkReachabilityFlags(kSCNetworkReachabilityFlagsReachable)}) {
        network->setFlags(flags);
        ASSERT_TRUE(Drain());
    }
    EXPECT_EQ(TileRequests(), asked);
    EXPECT_FALSE(control()->IsTileRetryPending());
    EXPECT_FALSE(IsTileRequestBusy(&control()->GetDownloader()));
}

} // namespace
