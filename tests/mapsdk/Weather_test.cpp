// The engine's downloads through the weather a phone meets (WEATHER.md
// beside this file has the table): the program as the map manager starts
// it, the map-service double on 127.0.0.1 misbehaving in one way per row,
// then mending. Each path ends whole: the map shows the right tiles, every
// search ends in one answer to the delegate and, once the service is well,
// the right one.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "engine/data/OLPackageMan.h"
#include "engine/data/SearchMan.h"
#include "engine/data/UpdateReqMan.h"
#include "engine/model/Projection.h"
#include "engine/render/GridDataFile.h"
#include "mapsdk/VIZOfflineMap.h"
#include "mapsdk/VIZSearch.h"
#include "tests/engine/data/OfflineTestSupport.h"
#include "tests/mapsdk/MapViewFixture.h"
#include "tools/mapdemo/DemoData.h"

using namespace mapengine;
using mapengine::test::Element;
using mapengine::test::ReadBytes;
using mapengine::test::W;
using mapengine::test::Record;
using mapdouble::Fault;

namespace {

// One row: what the double does to the next answer it makes, or whether it
// is away; and whether the engine rides it out within the request (else
// the request ends in a failure and the next one, once the service mended,
// succeeds).
struct Weather {
    const char* name;
    std::optional<Fault::Kind> kind;
    size_t after = 0;
    int millis = 0;
    int drops = 1;
    bool away = false;
    bool riddenOut = true;
};

const Weather kWeather[] = {
    {"chunked in small pieces with pauses", Fault::Kind::Chunked, 500, 2},
    {"cut part way", Fault::Kind::DropMidBody, 300, 0, 1},
    {"5xx for a while", Fault::Kind::ServerError, 0, 0, -1, false, false},
    {"no answer at all", std::nullopt, 0, 0, 1, true, false},
    {"a redirect", Fault::Kind::Redirect},
    {"an undecodable body", Fault::Kind::CorruptTile, 0, 0, 1, false, false},
};

class SearchRecorder : public VIZSearchDelegate {
public:
    void onGetPoiResult_searchType_errorCode(const VIZPoiResultList& list, int, int error) override
    {
        ++answers;
        lastError = error;
        firstName.reset();
        if (list && !list->empty() && (*list)[0]->poiInfoList && !(*list)[0]->poiInfoList->empty()) {
            firstName = (*(*list)[0]->poiInfoList)[0]->name.str();
        }
    }
    void onGetDrivingRouteResult_errorCode(const std::shared_ptr<VIZPlanResult>& plan, int error) override
    {
        ++answers;
        lastError = error;
        plans = plan && plan->plans ? plan->plans->size() : 0;
    }
    int answers = 0;
    int lastError = -1;
    std::optional<std::string> firstName;
    size_t plans = 0;
};

CLLocationCoordinate2D At(const mapdemo::Point& point, double nudge = 0)
{
    _VDPoint lonLat;
    MapUnitsToLonLat(&lonLat, _VDPoint{static_cast<double>(point.x), static_cast<double>(point.y)});
    return CLLocationCoordinate2DMake(lonLat.y + nudge, lonLat.x + nudge);
}

class WeatherTest : public MapViewFixture {
protected:
    void TearDown() override
    {
        search.reset();
        offline.reset();
        VIZNotifier::setOfflineDelegate(nullptr);
        MapViewFixture::TearDown();
    }

    // The row's weather, from the next answer on (of the kind given, else
    // of any kind). A short answer is cut and chunked at a tenth of the
    // row's sizes, so the weather falls inside its body.
    void Bring(const Weather& weather, bool tiles, const std::string& only = {}, size_t shorten = 1)
    {
        if (weather.away) {
            service->stop();
            return;
        }
        Fault fault{*weather.kind};
        if (fault.kind == Fault::Kind::CorruptTile && !tiles) {
            fault.kind = Fault::Kind::NotJson;
        }
        fault.after = weather.after / shorten;
        fault.millis = weather.millis;
        fault.drops = weather.drops;
        fault.only = only;
        service->pushFault(fault);
    }
    // The service mends: it is back, and it makes its answers anew.
    void Mend(const Weather& weather)
    {
        if (weather.away) {
            service->restart();
        }
        service->relay().forgetProvided();
    }
    // The map moves somewhere new (no tile of it cached or answered before)
    // in the weather; the service mends once the engine has given up for
    // now or the tiles are shown; the clock moves on by the engine's pauses
    // until the map is whole.
    void TilesThrough(const Weather& weather, mapdouble::TileKind kind, double lon)
    {
        SCOPED_TRACE(weather.name);
        Bring(weather, true);
        mapView->setCenterCoordinate(CLLocationCoordinate2DMake(30.0, lon), false);
        auto whole = [&] { return TilesIdle() && ShownPixels() == ExpectedPixels(kind); };
        ASSERT_TRUE(driver.pumpUntil([&] { return whole() || (TilesIdle() && control()->IsTileRetryPending()); }, 20));
        EXPECT_FALSE(service->takeFault().has_value()) << "the weather never reached the tiles";
        if (weather.riddenOut) {
            EXPECT_TRUE(whole()) << "ridden out within the request";
        }
        Mend(weather);
        for (int pause = 0; pause < 4 && !whole(); ++pause) {
            if (control()->IsTileRetryPending()) {
                driver.advanceClock(CMapControl::kTileRetryLastMs / 1000.0);
            }
            driver.pumpUntil(whole, 10);
        }
        EXPECT_TRUE(whole());
    }
    // A search in the weather: one answer; once the service mended, the
    // same search gives the right answer.
    void SearchThrough(const Weather& weather, const std::function<bool()>& ask, const std::function<bool()>& right)
    {
        SCOPED_TRACE(weather.name);
        Bring(weather, false);
        const int before = recorder->answers;
        ASSERT_TRUE(ask());
        ASSERT_TRUE(driver.pumpUntil([&] { return recorder->answers > before; }, 60));
        EXPECT_EQ(recorder->answers, before + 1) << "one answer to one search";
        EXPECT_FALSE(service->takeFault().has_value()) << "the weather never reached the search";
        EXPECT_EQ(right(), weather.riddenOut) << "ridden out within the request, or a failure";
        Mend(weather);
        if (!right()) {
            ASSERT_TRUE(ask());
            ASSERT_TRUE(driver.pumpUntil([&] { return recorder->answers == before + 2; }, 60));
            EXPECT_TRUE(right());
        }
        // Nothing more comes for either request.
        EXPECT_FALSE(driver.pumpUntil([&] { return recorder->answers > before + 2; }, 0.2));
    }
    void OpenSearch()
    {
        search = VIZSearch::init();
        ASSERT_NE(search, nullptr);
        search->setDelegate(recorder);
    }

    std::string SdkFolder() const { return home + "/Library/Caches/VurivMapSdk/"; }
    // The process ends and starts again on a store that holds the city,
    // downloaded at an older release than the service's: the versions make
    // the store ask for its task list, which offers the update. The
    // service makes its answers anew.
    void RelaunchWithOldCity()
    {
        offline.reset();
        mapView.reset();
        manager.reset();
        std::filesystem::remove_all(SdkFolder());
        service->relay().forgetProvided();
        ASSERT_NO_FATAL_FAILURE(Boot());
        std::filesystem::create_directories(SdkFolder());
        COLUpdateFile stored;
        stored.m_folder = CVString(SdkFolder().c_str());
        COLUpdateElement city = Element(kCity, u"北京市", kCityStatusFinished, {u"2530_942", u"2531_942"}, "1,1,1");
        city.ratio = kCityRatioFinished;
        stored.m_records.Add(Record(city, city));
        ASSERT_EQ(stored.Save(), 1);
    }
    // The map view and the offline interface as an application makes them.
    void OpenOffline()
    {
        ASSERT_NO_FATAL_FAILURE(ShowMap());
        offline = VIZOfflineMap::init();
        ASSERT_NE(offline, nullptr);
        offline->setDelegate(offlineStates);
    }
    // Runs the engine, the clock moving on by the update requests' tick
    // while the condition does not hold. A tick too early is harmless here
    // (the versions and the list are asked once per start), so the engine
    // is given a short while before each.
    bool AfterTicks(const std::function<bool()>& done, int rounds = 60)
    {
        for (int tick = 0; tick < rounds; ++tick) {
            if (driver.pumpUntil(done, 0.3)) return true;
            driver.advanceClock(CUpdateReqMan::kTickMs / 1000.0);
        }
        return done();
    }
    size_t TaskListsAsked() const
    {
        const auto log = service->log();
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [](const auto& entry) { return entry.type == "taskcity-list"; }));
    }
    // An offline download begins with its grids' level-11 tiles; the map
    // view shows another level.
    size_t CityDownloadsAsked() const
    {
        const auto log = service->log();
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [](const auto& entry) { return entry.service == "tile" && entry.level == 11; }));
    }
    int NewerDataHeard() const { return offlineStates->count; }
    bool TaskListIdle() const
    {
        return !GetEngineRoot()->m_pSearchMan->Service().Client(kOfflineTasksClient)->IsRequestRunning();
    }

    // The city's one grid, stored as a process that ended near the end of
    // its download left it: every tile but the last few (all of level 17),
    // which the download fetches. The bytes are made once by the engine's
    // own grid files, with the service's tiles.
    static constexpr const char16_t* kGrid = u"2530_942";
    static constexpr int kGridX = 2530;
    static constexpr int kGridY = 942;
    static constexpr int kGridTiles = 5461;  // levels 11..17 of a level-11 grid
    static constexpr int kLeftTiles = 15;    // two batches of the download
    std::string GridPath() const { return SdkFolder() + "data/253_94/2530_942.dat"; }
    void MakeNearlyDownloadedGrid()
    {
        ASSERT_NO_FATAL_FAILURE(ShowMap());
        COfflineDataCache& files = control()->GetOfflineCache();
        int written = -1;
        ASSERT_TRUE(files.CreateOfflineDat(11, W(kGrid), 11, 17, &written));
        ASSERT_EQ(written, 0);
        int tiles = 0;
        for (int level = 11; level <= 17 && tiles < kGridTiles - kLeftTiles; ++level) {
            const int side = 1 << (level - 11);
            for (int n = 0; n < side * side && tiles < kGridTiles - kLeftTiles; ++n, ++tiles) {
                const int column = kGridX * side + n / side;
                const int row = kGridY * side + n % side;
                const std::string bytes = mapdouble::patternTile(mapdouble::TileKind::Map, level, column, row);
                CVString key;
                key.Format(VStr(u"%d_%d"), column, row);
                ASSERT_TRUE(files.WriteGridData(11, key, 11, 17, level,
                                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size())));
            }
        }
        mapView.reset();
        manager.reset();
        nearlyDownloaded = ReadBytes(GridPath());
        ASSERT_FALSE(nearlyDownloaded.empty());
    }
    // The process starts again on a store that holds the city queued at the
    // service's versions, its grid nearly downloaded.
    void RelaunchWithNearlyDownloadedCity()
    {
        offline.reset();
        mapView.reset();
        manager.reset();
        std::filesystem::remove_all(SdkFolder());
        service->relay().forgetProvided();
        ASSERT_NO_FATAL_FAILURE(Boot());
        std::filesystem::create_directories(SdkFolder() + "data/253_94");
        {
            std::ofstream grid(GridPath(), std::ios::binary);
            grid << nearlyDownloaded;
            ASSERT_TRUE(grid.good());
        }
        COLUpdateFile stored;
        stored.m_folder = CVString(SdkFolder().c_str());
        COLUpdateElement city = Element(kCity, u"北京市", kCityStatusQueued, {kGrid}, "8,9,7");
        stored.m_records.Add(Record(city, city));
        ASSERT_EQ(stored.Save(), 1);
    }
    bool Downloaded() const
    {
        auto city = offline ? offline->getUpdateInfo(kCity) : nullptr;
        return city && city->status == kCityStatusFinished;
    }
    // Whether the download's level was asked after the log's first entries.
    bool LastTilesAsked(size_t from) const
    {
        const auto log = service->log();
        return std::any_of(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(),
                           [](const auto& entry) { return entry.service == "tile" && entry.level == 17; });
    }
    // The grid as the download left it, read once the process ended.
    std::string GridAfterDownload()
    {
        offline.reset();
        mapView.reset();
        manager.reset();
        return ReadBytes(GridPath());
    }
    std::string nearlyDownloaded;

    class OfflineStates : public VIZOfflineMapDelegate {
    public:
        void onGetOfflineMapState_withState(int kind, int) override { count += kind == kOLEventNewerData; }
        int count = 0;
    };
    static constexpr int kCity = 131;

    std::shared_ptr<SearchRecorder> recorder = std::make_shared<SearchRecorder>();
    std::shared_ptr<VIZSearch> search;
    std::shared_ptr<OfflineStates> offlineStates = std::make_shared<OfflineStates>();
    std::shared_ptr<VIZOfflineMap> offline;
};

TEST_F(WeatherTest, MapTiles)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    double lon = 100.0;
    for (const Weather& weather : kWeather) {
        ASSERT_NO_FATAL_FAILURE(TilesThrough(weather, mapdouble::TileKind::Map, lon += 1.0));
    }
}

TEST_F(WeatherTest, SatelliteTiles)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    mapView->setMapType(VIZMapTypeSatellite);
    double lon = 100.0;
    for (const Weather& weather : kWeather) {
        ASSERT_NO_FATAL_FAILURE(TilesThrough(weather, mapdouble::TileKind::Satellite, lon += 1.0));
    }
}

TEST_F(WeatherTest, TrafficTiles)
{
    // The map at each place in fair weather first: what the traffic layer
    // over it must look like.
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    mapView->setMapType(VIZMapTypeTrafficOn);
    auto trafficIdle = [&] {
        return TilesIdle() && !control()->IsTileRetryPending() && ShownPixels() != ExpectedPixels(mapdouble::TileKind::Map);
    };
    std::vector<std::vector<uint32_t>> fair;
    for (size_t row = 0; row < std::size(kWeather); ++row) {
        mapView->setCenterCoordinate(CLLocationCoordinate2DMake(30.0, 101.0 + row), false);
        ASSERT_TRUE(driver.pumpUntil(trafficIdle, 20));
        fair.push_back(ShownPixels());
    }
    // Traffic switched off and on forgets its tiles; the service makes its
    // answers anew, so the weather reaches them. The map's own tiles come
    // from its caches.
    mapView->setMapType(VIZMapTypeTrafficOff);
    mapView->setMapType(VIZMapTypeTrafficOn);
    service->relay().forgetProvided();
    for (size_t row = 0; row < std::size(kWeather); ++row) {
        const Weather& weather = kWeather[row];
        SCOPED_TRACE(weather.name);
        Bring(weather, true);
        mapView->setCenterCoordinate(CLLocationCoordinate2DMake(30.0, 101.0 + row), false);
        auto whole = [&] { return TilesIdle() && ShownPixels() == fair[row]; };
        ASSERT_TRUE(driver.pumpUntil([&] { return whole() || (TilesIdle() && control()->IsTileRetryPending()); }, 20));
        EXPECT_FALSE(service->takeFault().has_value()) << "the weather never reached the traffic tiles";
        Mend(weather);
        for (int pause = 0; pause < 4 && !whole(); ++pause) {
            if (control()->IsTileRetryPending()) {
                driver.advanceClock(CMapControl::kTileRetryLastMs / 1000.0);
            }
            driver.pumpUntil(whole, 10);
        }
        EXPECT_TRUE(whole());
    }
}

TEST_F(WeatherTest, PoiSearch)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    double nudge = 0;
    for (const Weather& weather : kWeather) {
        // A search of its own per row: the relay keeps each answer by URL.
        const CLLocationCoordinate2D near = At(mapdemo::PlaceNamed("天安门").at, nudge += 1e-4);
        ASSERT_NO_FATAL_FAILURE(SearchThrough(
            weather, [&] { return search->poiSearchNearBy("门", near, 5000, 0); },
            [&] { return recorder->lastError == 0 && recorder->firstName == std::string("天安门"); }));
    }
}

TEST_F(WeatherTest, RoutePlans)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    ASSERT_NO_FATAL_FAILURE(OpenSearch());
    double nudge = 0;
    for (const Weather& weather : kWeather) {
        auto from = std::make_shared<VIZPlanNode>();
        from->pt = At(mapdemo::PlaceNamed("天安门").at, nudge += 1e-4);
        auto to = std::make_shared<VIZPlanNode>();
        to->pt = At(mapdemo::PlaceNamed("王府井").at);
        ASSERT_NO_FATAL_FAILURE(SearchThrough(
            weather, [&] { return search->drivingSearch("北京", from, "北京", to); },
            [&] { return recorder->lastError == 0 && recorder->plans > 0; }));
    }
}

// The task list of the cities the user holds, in the weather, with the city
// kept or removed by the user while the list is on its way (the list's
// answer held by the service until then). The list is taken once: the
// update is offered once, within the request or at the next start after
// the service mended; a removed city never comes back and nothing of it is
// fetched.
TEST_F(WeatherTest, OfflineTaskList)
{
    for (const Weather& weather : kWeather) {
        for (const bool removed : {false, true}) {
            SCOPED_TRACE(std::string(weather.name) + (removed ? ", the city removed" : ", the city kept"));
            ASSERT_NO_FATAL_FAILURE(RelaunchWithOldCity());
            offlineStates->count = 0;
            service->holdAnswers("taskcity-list");
            if (!weather.away) {
                Bring(weather, false, "taskcity-list", 10);
            }
            ASSERT_NO_FATAL_FAILURE(OpenOffline());
            const size_t asked = TaskListsAsked();
            ASSERT_TRUE(AfterTicks([&] { return TaskListsAsked() > asked; })) << "the list goes out at start-up";
            if (removed) {
                ASSERT_TRUE(offline->remove(kCity));
            }
            const size_t packs = CityDownloadsAsked();
            if (weather.away) {
                service->stop();
            }
            service->release("taskcity-list");
            ASSERT_TRUE(driver.pumpUntil([&] { return TaskListIdle(); }, 20)) << "the list's request ends";
            EXPECT_FALSE(service->takeFault().has_value()) << "the weather never reached the list";
            auto taken = [&] { return removed ? TaskListIdle() : NewerDataHeard() > 0; };
            EXPECT_EQ(driver.pumpUntil(taken, weather.riddenOut ? 5 : 0.2), weather.riddenOut || removed)
                << "ridden out within the request, or a failure";

            // The service mends; the next start asks again for a list not
            // taken.
            Mend(weather);
            if (!weather.riddenOut) {
                offline.reset();
                mapView.reset();
                manager.reset();
                ASSERT_NO_FATAL_FAILURE(Boot());
                ASSERT_NO_FATAL_FAILURE(OpenOffline());
            }
            if (!removed) {
                ASSERT_TRUE(AfterTicks([&] { return NewerDataHeard() > 0; }));
            }
            for (int tick = 0; tick < 3; ++tick) {
                driver.pumpUntil([] { return false; }, 0.2);
                driver.advanceClock(CUpdateReqMan::kTickMs / 1000.0);
            }
            EXPECT_EQ(NewerDataHeard(), removed ? 0 : 1) << "the list is taken once";
            auto city = offline->getUpdateInfo(kCity);
            if (removed) {
                EXPECT_EQ(city, nullptr) << "the removed city came back";
                EXPECT_FALSE(offline->getAllUpdateInfo().has_value());
                EXPECT_EQ(CityDownloadsAsked(), packs) << "the removed city is downloaded";
            } else {
                ASSERT_NE(city, nullptr);
                EXPECT_EQ(city->serversize, mapdemo::BeijingPackage().size);
                EXPECT_EQ(city->status, kCityStatusFinished);
            }
        }
    }
}

// The last tiles of a city's download in the weather, the map view's own
// tiles in fair weather (the weather waits for the download's level). The
// download ends finished once the service mended, the watchdog's ticks
// sending a failed batch again, and its grid holds the same bytes as after
// a download in fair weather.
TEST_F(WeatherTest, OfflineCityDownloads)
{
    ASSERT_NO_FATAL_FAILURE(MakeNearlyDownloadedGrid());
    ASSERT_NO_FATAL_FAILURE(RelaunchWithNearlyDownloadedCity());
    ASSERT_NO_FATAL_FAILURE(OpenOffline());
    ASSERT_TRUE(driver.pumpUntil([&] { return Downloaded() && TilesIdle(); }, 20));
    EXPECT_NE(state().nLevel, 17) << "the map view shows the download's level";
    const std::string fair = GridAfterDownload();
    ASSERT_GT(fair.size(), nearlyDownloaded.size());

    for (const Weather& weather : kWeather) {
        SCOPED_TRACE(weather.name);
        ASSERT_NO_FATAL_FAILURE(RelaunchWithNearlyDownloadedCity());
        if (weather.away) {
            // Away from the start: the map view does not paint either.
            service->stop();
            mapView = VIZMapView::initWithFrame(CGRectMake(0, 0, kWidth, kHeight));
            driver.window()->addSubview(mapView);
            offline = VIZOfflineMap::init();
            ASSERT_NE(offline, nullptr);
            driver.pumpUntil([] { return false; }, 0.5);
        } else {
            Fault fault{*weather.kind};
            fault.after = weather.after;
            fault.millis = weather.millis;
            fault.drops = weather.drops;
            fault.level = 17;
            const size_t mark = service->log().size();
            service->pushFault(fault);
            ASSERT_NO_FATAL_FAILURE(OpenOffline());
            ASSERT_TRUE(driver.pumpUntil([&] { return (LastTilesAsked(mark) && TilesIdle()) || Downloaded(); }, 20));
            if (weather.riddenOut) {
                EXPECT_TRUE(driver.pumpUntil([&] { return Downloaded() && TilesIdle(); }, 20))
                    << "ridden out within the request";
            }
            EXPECT_FALSE(service->takeFault().has_value()) << "the weather never reached the download";
        }
        EXPECT_EQ(Downloaded(), weather.riddenOut) << "ridden out, or the download waits for the service";
        Mend(weather);
        // The clock moves on only while no batch is on its way: a batch
        // slow on a loaded machine is not taken for a stalled one. The
        // pause after failures is at most 31 ticks.
        auto done = [&] { return Downloaded() && TilesIdle(); };
        for (int tick = 0; tick < 40 && !done(); ++tick) {
            driver.pumpUntil([&] { return TilesIdle(); }, 20);
            if (done()) break;
            driver.advanceClock(COLPackageMan::kWatchdogMs / 1000.0);
            driver.pumpUntil([&] { return done() || !TilesIdle(); }, 0.2);
        }
        ASSERT_TRUE(done());
        EXPECT_TRUE(GridAfterDownload() == fair) << "the grid differs from a download in fair weather";
    }
}

} // namespace
