// The map fills in once the map service answers again: tiles that did not
// come are asked for again after a pause, whatever the view does meanwhile,
// and never in a loop.
#include <algorithm>
#include <string>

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
            [&] { return control()->IsTileRetryPending() && !IsTileRequestBusy(&control()->GetDownloader()); }, 20);
    }
    // Map tile requests the relay received.
    size_t TileRequests()
    {
        const std::vector<std::string> keys = service->relay().keys();
        return static_cast<size_t>(std::count_if(keys.begin(), keys.end(), [](const std::string& key) {
            return key.find("type=m256") != std::string::npos;
        }));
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

} // namespace
