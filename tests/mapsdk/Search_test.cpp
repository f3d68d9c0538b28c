// The SDK's search against the map-service double on 127.0.0.1: requests
// start only for arguments the engine can take, results reach the search
// delegate as result objects on the main thread, and a screen that owns its
// search and is its delegate goes away with it. The engine's messages go
// through the SDK's own interface handler.
#include <cmath>
#include <cstring>
#include <tuple>
#include <limits>

#include "engine/model/RouteRecords.h"
#include "engine/data/SearchMan.h"
#include "engine/model/Projection.h"
#include "mapsdk/EngineMsgDispatcher.h"
#include "mapsdk/VIZNotifier.h"
#include "mapsdk/VIZOfflineParts.h"
#include "mapsdk/VIZSearch.h"
#include "tests/engine/data/EngineRootFixture.h"
#include "tools/mapdemo/DemoData.h"
#include "tools/mapdemo/DemoReplies.h"

using namespace mapengine;
using namespace mapengine::test;

namespace {

// Drives the public search object end to end: a request goes to the service double, the engine
// files the reply in its search manager and posts a message, and the notifier turns the record
// into one delegate call on the main thread. Recorder is that delegate and keeps what it was told,
// so a test asks, pumps until a count has grown and then inspects the newest entry. The delegate
// registration is shared by all search objects, which is why the order of registering and
// releasing matters. Some tests skip the service by storing records themselves or by replacing the
// body of a reply.
class Recorder : public VIZSearchDelegate {
public:
    void onGetAddrResult_errorCode(const std::shared_ptr<VIZAddrInfo>& result, int error) override
    {
        addresses.emplace_back(result, error);
        // Once set, the flag stays set, so a single call from another thread is still seen at the
        // end of the test.
        offMain = offMain || !NSThread::isMainThread();
    }
    void onGetPoiResult_searchType_errorCode(const VIZPoiResultList& list, int type, int error) override
    {
        // Holds the latest call only; what has to be compared across calls goes into firstPlaces.
        poiPages = list;
        poiType = type;
        poiError = error;
        ++poiCalls;
        // Checks from the outside in, since the list, its first page and the page's places may
        // each be missing. An error call therefore records a nil name and still counts as an
        // entry.
        const bool named = list && !list->empty() && (*list)[0]->poiInfoList && !(*list)[0]->poiInfoList->empty();
        firstPlaces.push_back(named ? (*(*list)[0]->poiInfoList)[0]->name : NSString());
        offMain = offMain || !NSThread::isMainThread();
    }
    void onGetDrivingRouteResult_errorCode(const std::shared_ptr<VIZPlanResult>& plan, int error) override
    {
        // The three route callbacks share one vector, and the word tells which of them was called.
        routes.emplace_back("driving", plan, error);
    }
    void onGetTransitRouteResult_errorCode(const std::shared_ptr<VIZPlanResult>& plan, int error) override
    {
        routes.emplace_back("transit", plan, error);
    }
    void onGetWalkingRouteResult_errorCode(const std::shared_ptr<VIZPlanResult>& plan, int error) override
    {
        routes.emplace_back("walking", plan, error);
    }
    void onGetSuggestionResult_errorCode(const std::shared_ptr<VIZSuggestionResult>& result, int error) override
    {
        suggestions.emplace_back(result, error);
    }
    std::vector<std::pair<std::shared_ptr<VIZAddrInfo>, int>> addresses;
    std::vector<std::tuple<std::string, std::shared_ptr<VIZPlanResult>, int>> routes;
    std::vector<std::pair<std::shared_ptr<VIZSuggestionResult>, int>> suggestions;
    VIZPoiResultList poiPages;
    std::vector<NSString> firstPlaces;  // of each POI call, nil without one
    int poiType = -1, poiError = -1, poiCalls = 0;
    bool offMain = false;
};

// A screen as the application has it: it owns its search and is its delegate.
class Screen : public NSObject, public VIZSearchDelegate {
public:
    std::shared_ptr<VIZSearch> search;
};

// Same swap as for the projection elsewhere: longitude comes back in x, and the coordinate maker
// wants latitude first.
CLLocationCoordinate2D At(const mapdemo::Point& point)
{
    _VDPoint lonLat;
    MapUnitsToLonLat(&lonLat, _VDPoint{static_cast<double>(point.x), static_cast<double>(point.y)});
    return CLLocationCoordinate2DMake(lonLat.y, lonLat.x);
}

// Makes a text of exactly that many units, one for each ASCII letter, for trying the length
// limits.
NSString Units(size_t count) { return NSString(std::string(count, 'a').c_str()); }

class SearchTest : public EngineRootTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the engine is started on the root it provides.
        EngineRootTest::SetUp();
        // Engine messages are handed to the SDK's own handler, so the tests pass through the same
        // dispatch as an application.
        ASSERT_EQ(EngineStart(root, VIZOnEngineUIMessage), 1);
        search = VIZSearch::init();
        ASSERT_NE(search, nullptr);
        // Registers the recorder with the notifier. The search does not keep it alive; the
        // fixture's own pointer does.
        search->setDelegate(recorder);
    }
    void TearDown() override
    {
        // Releasing the search has to take its delegate out of the notifier, which the next line
        // checks before anything else is torn down.
        search.reset();
        EXPECT_EQ(VIZNotifier::searchDelegate(), nullptr);
        VIZOfflineParts::shared().reset();
        if (CSearchMan* man = root->m_pSearchMan) {
            // The root lets go of the manager before it is deleted, so nothing that goes through
            // the root can find it half destroyed.
            root->m_pSearchMan = nullptr;
            VDelete(man);
        }
        EXPECT_FALSE(recorder->offMain) << "a result reached the delegate off the main thread";
        // Comes last, since the steps above still use the root.
        EngineRootTest::TearDown();
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VIZSearch> search;
};

}  // namespace

TEST_F(SearchTest, AReverseGeocodeGivesTheAddressToTheDelegate)
{
    const CLLocationCoordinate2D tiananmen = At(mapdemo::PlaceNamed("天安门").at);
    ASSERT_TRUE(search->reverseGeocode(tiananmen));
    // The request only starts the work; the answer arrives while pumping. A false return means
    // that it never came.
    ASSERT_TRUE(Pump([&] { return recorder->addresses.size() == 1; }));
    auto [info, error] = recorder->addresses[0];
    EXPECT_EQ(error, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->strAddr, NSString("北京市东城区东长安街"));
    EXPECT_EQ(info->addressComponent->district, NSString("东城区"));
    // 1e-4 degrees of latitude is about 11 metres, which leaves room for the conversion to map
    // units and back.
    EXPECT_NEAR(info->geoPt.latitude, tiananmen.latitude, 1e-4);
    EXPECT_NEAR(info->geoPt.longitude, tiananmen.longitude, 1e-4);
    ASSERT_TRUE(info->poiList.has_value());
    EXPECT_EQ((*info->poiList)[0]->city, NSString("北京市"));

    // NaN fails every ordered comparison, so a check that only asks whether a value is too small
    // or too large would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(search->reverseGeocode(CLLocationCoordinate2DMake(nan, 116.4)));
    EXPECT_FALSE(search->reverseGeocode(CLLocationCoordinate2DMake(39.9, INFINITY)));
}

// The places the demo phone reports from, and the parent's own place: each
// has its street address, the same for every point of it, and the answer
// carries the point asked for.
TEST_F(SearchTest, PointsInCentralBeijingGetTheirNeighbourhoodsAddress)
{
    struct Case {
        double latitude, longitude;
        const char* address;
        const char* district;
    };
    // The first two points differ by a few metres and share a street, as do the fifth and sixth,
    // while the others move to another street.
    const Case cases[] = {
        {39.928934, 116.416812, "北京市东城区东四北大街", "东城区"},
        {39.928901, 116.416790, "北京市东城区东四北大街", "东城区"},
        {39.936112, 116.410201, "北京市东城区地坛公园", "东城区"},
        {39.937440, 116.406955, "北京市东城区府学胡同", "东城区"},
        {39.939015, 116.403127, "北京市东城区安定门内大街", "东城区"},
        {39.939212, 116.403310, "北京市东城区安定门内大街", "东城区"},
        {39.933760, 116.410530, "北京市东城区北新桥", "东城区"},
        {39.908700, 116.397500, "北京市东城区天安门广场", "东城区"},
        {39.913300, 116.374300, "北京市西城区西单北大街", "西城区"},
    };
    for (const Case& c : cases) {
        // The recorder keeps all answers of the loop, so each round waits for one more than it
        // found.
        const size_t before = recorder->addresses.size();
        const CLLocationCoordinate2D at = CLLocationCoordinate2DMake(c.latitude, c.longitude);
        ASSERT_TRUE(search->reverseGeocode(at));
        ASSERT_TRUE(Pump([&] { return recorder->addresses.size() == before + 1; })) << c.address;
        const auto& [info, error] = recorder->addresses.back();
        ASSERT_EQ(error, 0) << c.address;
        EXPECT_EQ(info->strAddr, NSString(c.address));
        EXPECT_EQ(info->addressComponent->district, NSString(c.district));
        EXPECT_NEAR(info->geoPt.latitude, c.latitude, 1e-4);
        EXPECT_NEAR(info->geoPt.longitude, c.longitude, 1e-4);
    }
}

TEST_F(SearchTest, APoiSearchGivesItsPageOfPlaces)
{
    const CLLocationCoordinate2D tiananmen = At(mapdemo::PlaceNamed("天安门").at);
    // Keyword, centre, radius and page number; pages count from 0.
    ASSERT_TRUE(search->poiSearchNearBy("门", tiananmen, 5000, 0));
    ASSERT_TRUE(Pump([&] { return recorder->poiCalls == 1; }));
    EXPECT_EQ(recorder->poiError, 0);
    EXPECT_EQ(recorder->poiType, 21);
    ASSERT_TRUE(recorder->poiPages.has_value());
    const VIZPoiResult& page = *(*recorder->poiPages)[0];
    ASSERT_TRUE(page.poiInfoList.has_value());
    // The count on the page is the number of places it holds, not the total found by the search.
    EXPECT_EQ(page.currPoiNum, static_cast<int>(page.poiInfoList->size()));
    EXPECT_EQ(page.pageIndex, 0);
    EXPECT_EQ((*page.poiInfoList)[0]->name, NSString("天安门"));
    EXPECT_EQ((*page.poiInfoList)[0]->address, NSString("北京市东城区东长安街"));
    EXPECT_NEAR((*page.poiInfoList)[0]->pt.latitude, tiananmen.latitude, 1e-4);

    // A refused request reaches the delegate as an undecodable reply, with
    // no result.
    service->pushFault(mapdouble::Fault{mapdouble::Fault::Kind::Refused});
    // The call still returns true, because the request could be started. The failure comes later,
    // through the delegate.
    ASSERT_TRUE(search->poiSearchInCity("北京", "故宫", 0));
    ASSERT_TRUE(Pump([&] { return recorder->poiCalls == 2; }));
    EXPECT_EQ(recorder->poiError, 101);
    // A failed search is reported with kind 0 instead of the kind of the request, so a delegate
    // cannot tell from it which search failed.
    EXPECT_EQ(recorder->poiType, 0);
    EXPECT_FALSE(recorder->poiPages.has_value());
}

// Answers asked back to back, before the main loop turns, are never told
// twice as the last: a slot holds one answer, so the announcements filed in
// it meanwhile are told once, as the newest. POI searches and suggestions
// from the caches, and a search from the network followed by one from the
// cache.
TEST_F(SearchTest, AnswersAskedBackToBackAreToldOnceAsTheNewest)
{
    const CLLocationCoordinate2D tiananmen = At(mapdemo::PlaceNamed("天安门").at);
    auto nearBy = [&](const char* keyword) { return search->poiSearchNearBy(keyword, tiananmen, 5000, 0); };
    // Hands out what is already queued until nothing is left. It does not wait for the network, so
    // it suits answers that are queued by the time it runs.
    auto drain = [&] {
        while (DispatchQueued()) {
        }
    };
    // Two searches and two suggestions, each asked alone, fill the caches.
    for (const char* keyword : {"天安门", "前门"}) {
        const size_t before = recorder->firstPlaces.size();
        ASSERT_TRUE(nearBy(keyword));
        // Waiting here keeps the answers apart; asked together, they would share a slot and only
        // the newest would be told.
        ASSERT_TRUE(Pump([&] { return recorder->firstPlaces.size() == before + 1; }));
    }
    ASSERT_EQ(recorder->firstPlaces, (std::vector<NSString>{"天安门", "前门"}));
    for (const char* word : {"天安", "北京"}) {
        const size_t before = recorder->suggestions.size();
        ASSERT_TRUE(search->suggestionSearch(word));
        ASSERT_TRUE(Pump([&] { return recorder->suggestions.size() == before + 1; }));
    }
    // Returns a copy, so the keys stay valid when later answers make the recorder's vector grow.
    const auto keysOf = [&](size_t i) {
        const auto& result = recorder->suggestions.at(i).first;
        return result && result->keyList ? *result->keyList : std::vector<NSString>{};
    };
    const std::vector<NSString> tianan = keysOf(0);
    ASSERT_FALSE(tianan.empty());
    // The two words must give different keys, or the check further down could not tell the newest
    // answer from the older one.
    ASSERT_NE(tianan, keysOf(1));
    // The number of requests so far; if it has not grown later, the answers came from the caches.
    const size_t asked = service->log().size();

    // Two cached searches.
    ASSERT_TRUE(nearBy("前门"));
    ASSERT_TRUE(nearBy("天安门"));
    drain();
    // Two searches were asked but only one name is added, that of the later one.
    EXPECT_EQ(recorder->firstPlaces, (std::vector<NSString>{"天安门", "前门", "天安门"}));

    // Two cached suggestions.
    ASSERT_TRUE(search->suggestionSearch("北京"));
    ASSERT_TRUE(search->suggestionSearch("天安"));
    drain();
    ASSERT_EQ(recorder->suggestions.size(), 3u);
    EXPECT_EQ(keysOf(2), tianan);
    EXPECT_EQ(service->log().size(), asked) << "all from the caches";

    // A search answered by the network, filed and announced (the
    // announcement waits on the priority ring); then one from the cache
    // before that announcement is told.
    ASSERT_TRUE(nearBy("故宫"));
    // The ring is shared with the engine's side, so its indexes are compared under its lock. They
    // differ as long as a message waits in it.
    const auto announced = [&] {
        tagMsgRing* ring = root->m_msgMan.GetRing(2);
        std::lock_guard<std::mutex> lock(ring->lock);
        return ring->readIndex != ring->writeIndex;
    };
    // Moves engine messages along without turning the main loop: a message is dispatched only when
    // one is queued, and the comma makes the step report that it did something. It stops once the
    // announcement is on the ring.
    ASSERT_TRUE(PumpEngineUntil(announced, [&] { return AnyQueued() && (root->m_msgMan.DispatchMessage(), true); }));
    ASSERT_EQ(recorder->firstPlaces.size(), 3u) << "the reply is not told yet";
    ASSERT_TRUE(nearBy("前门"));
    drain();
    // The name of the network search never appears. By the time its announcement is handled, the
    // slot already holds the cached answer, which is told once.
    EXPECT_EQ(recorder->firstPlaces, (std::vector<NSString>{"天安门", "前门", "天安门", "前门"}));
}

// Each search message the engine posts becomes one call of the search
// delegate, made from the record the engine's search manager keeps: an
// error passes through without a result, a record that gives nothing is 100
// and one missing 310, and ambiguous route ends give their candidates
// whatever error came with them.
TEST_F(SearchTest, EachSearchMessageIsOneDelegateCallFromTheKeptRecord)
{
    CSearchMan* man = root->m_pSearchMan;
    ASSERT_NE(man, nullptr);
    struct Poi {
        int wParam, lParam;
        int type, error;
    };
    tag_MultiPoiRst nothingFound;
    nothingFound.poiLists.SetSize(2);
    nothingFound.totals.Add(0);
    nothingFound.totals.Add(0);
    // In turn: an error with no record needed, a success whose record is missing, and a success
    // whose record lists two keywords without places.
    for (const auto& [stored, poi] : {std::pair<tag_MultiPoiRst*, Poi>{nullptr, {2, 21, 0, 2}},
                                      {nullptr, {0, 45, 45, 310}},
                                      {&nothingFound, {0, 45, 45, 100}}}) {
        // The record has to be in its slot before the message, since the notifier looks it up
        // while handling it.
        man->SetResult(stored, 45);
        const int calls = recorder->poiCalls;
        // The notifier is called directly and makes the delegate call before it returns, so no
        // pumping is needed here.
        VIZNotifier::msgProc(kVIZMsgPoiResult, poi.wParam, poi.lParam);
        ASSERT_EQ(recorder->poiCalls, calls + 1) << poi.error;
        EXPECT_EQ(recorder->poiType, poi.type) << poi.error;
        EXPECT_EQ(recorder->poiError, poi.error);
        EXPECT_FALSE(recorder->poiPages.has_value()) << poi.error;
    }

    // An address without its text: none for a reverse geocoding, the point
    // for a geocoding.
    tag_PoiResult placeWithoutAddress;
    placeWithoutAddress.x = 12958160;
    placeWithoutAddress.y = 4825907;
    man->SetResult(&placeWithoutAddress, 44);
    // The record has a point but no address text, and for a reverse geocoding the text is the
    // answer, so the delegate gets error 100 and no object.
    VIZNotifier::msgProc(kVIZMsgAddrResult, 0, 44);
    tag_GeoCodeRst pointWithoutAddress;
    man->SetResult(&pointWithoutAddress, 35);
    // For a geocoding the point is what was asked for, so a missing text still gives a result with
    // error 0.
    VIZNotifier::msgProc(kVIZMsgGeocodeResult, 0, 35);
    // Slot 44 still holds the place from above, but an error in the message keeps it from being
    // delivered.
    VIZNotifier::msgProc(kVIZMsgAddrResult, 2, 44);
    ASSERT_EQ(recorder->addresses.size(), 3u);
    EXPECT_EQ(recorder->addresses[0].first, nullptr);
    EXPECT_EQ(recorder->addresses[0].second, 100);
    ASSERT_NE(recorder->addresses[1].first, nullptr);
    EXPECT_TRUE(recorder->addresses[1].first->strAddr.isNil());
    EXPECT_EQ(recorder->addresses[1].second, 0);
    EXPECT_EQ(recorder->addresses[2], (std::pair<std::shared_ptr<VIZAddrInfo>, int>{nullptr, 2}));

    // Ambiguous route ends (the engine's error 2 notwithstanding): a driving
    // search gets both candidate lists; a transit search with only the
    // start's list gets nothing.
    tag_RPAddrPoi candidate;
    std::strncpy(candidate.name, "A", sizeof candidate.name - 1);
    tag_RPAddrRst bothEnds;
    bothEnds.head.routeKind = kRouteKindDriving;
    bothEnds.startPois.Add(candidate);
    bothEnds.endPois.Add(candidate);
    man->SetResult(&bothEnds, 23);
    // The first number is the engine's error, ignored for this message: the candidates arrive with
    // error 4, which tells the delegate to choose among them.
    VIZNotifier::msgProc(kVIZMsgRouteAddrResult, 2, 23);
    tag_RPAddrRst startOnly;
    startOnly.head.routeKind = kRouteKindTransit;
    startOnly.startPois.Add(candidate);
    man->SetResult(&startOnly, 23);
    // The kind in the record picks the transit callback even though the result itself is refused
    // with 100.
    VIZNotifier::msgProc(kVIZMsgRouteAddrResult, 0, 23);
    ASSERT_EQ(recorder->routes.size(), 2u);
    const auto& [drivingKind, driving, drivingError] = recorder->routes[0];
    EXPECT_EQ(drivingKind, "driving");
    EXPECT_EQ(drivingError, 4);
    ASSERT_NE(driving, nullptr);
    ASSERT_NE(driving->routeAddrResult, nullptr);
    ASSERT_TRUE(driving->routeAddrResult->endPoiList.has_value());
    EXPECT_EQ((*driving->routeAddrResult->endPoiList)[0]->name, NSString("A"));
    EXPECT_EQ(recorder->routes[1], (std::tuple<std::string, std::shared_ptr<VIZPlanResult>, int>{"transit", nullptr, 100}));

    // Suggestions: the keys, or nothing found, or the error.
    tag_SuggestionResult words;
    words.matched.Add(W(u"天安门"));
    words.part0.Add(W(u"北京"));
    man->SetResult(&words, 506);
    VIZNotifier::msgProc(kVIZMsgSuggestionResult, 0, 506);
    tag_SuggestionResult noWords;
    man->SetResult(&noWords, 506);
    VIZNotifier::msgProc(kVIZMsgSuggestionResult, 0, 506);
    // The same empty record is still stored, yet the delegate sees 2 and not 100, because the
    // error is looked at first.
    VIZNotifier::msgProc(kVIZMsgSuggestionResult, 2, 506);
    ASSERT_EQ(recorder->suggestions.size(), 3u);
    ASSERT_NE(recorder->suggestions[0].first, nullptr);
    EXPECT_EQ(recorder->suggestions[0].first->keyList, (std::vector<NSString>{"天安门"}));
    EXPECT_EQ(recorder->suggestions[0].second, 0);
    EXPECT_EQ(recorder->suggestions[1], (std::pair<std::shared_ptr<VIZSuggestionResult>, int>{nullptr, 100}));
    EXPECT_EQ(recorder->suggestions[2], (std::pair<std::shared_ptr<VIZSuggestionResult>, int>{nullptr, 2}));

    // Empties every slot used above, so that nothing made from this test's local records stays in
    // the manager.
    for (int type : {23, 35, 44, 45, 506}) man->SetResult(nullptr, type);
}

// The same text with its first "from" made "to".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // If the text is not there the test is marked failed and the input is returned unchanged;
    // replacing at npos would throw instead.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A transit stop of the service's form: its name, and the walk to it.
std::string TransitStop(const std::string& name, int walk)
{
    return "{\"getOn\":{\"name\":\"" + name + "\"},\"getOff\":{\"name\":\"" + name +
           "\"},\"walk\":{\"distance\":" + std::to_string(walk) + "}}";
}

// A route result reads as the reply reads: a driving or walking reply that
// counts no route finds nothing, and each transit plan shows the distance of
// its own scheme, a scheme that cannot be built (a stop too few) being no plan.
TEST_F(SearchTest, RouteResultsSayWhatTheReplySays)
{
    // Sets the point and leaves the name nil, so these requests identify their ends by position.
    auto node = [](const mapdemo::Point& at) {
        auto made = std::make_shared<VIZPlanNode>();
        made->pt = At(at);
        return made;
    };
    const auto from = node(mapdemo::PlaceNamed("天安门").at);
    const auto to = node(mapdemo::PlaceNamed("王府井").at);
    const std::string badScheme = "[{\"name\":\"1路\",\"distance\":500}]";
    const std::string goodScheme = "[{\"name\":\"52路\",\"distance\":3000}]";
    // Wraps the schemes in one content entry. The lines and stops passed in must list their
    // schemes in the same order, since they are matched by position.
    auto transit = [&](const std::string& lines, const std::string& stops) {
        return "{\"result\":{\"type\":14,\"error\":0,\"total\":1,\"sy\":3},\"content\":[{\"lines\":[" + lines +
               "],\"stops\":[" + stops + "]}]}";
    };
    // An empty list of distances stands for a reply that finds nothing: no plan and error 100.
    struct Case {
        const char* what;
        std::string reply;
        std::function<bool()> ask;
        const char* kind;
        std::vector<int> distances;  // of the plans; none: nothing found
    };
    // In the third case the first scheme has one ride and one stop where two are needed, so it is
    // dropped. The second must then keep its own figures: walks of 100 and 200 and a ride of 3000
    // give 3300. If the dropped scheme shifted the indexes, the distance would be that of the
    // wrong scheme. The last case swaps the two ends, which makes it a different request from the
    // one before.
    const std::vector<Case> cases = {
        {"driving, no route", Replaced(mapdemo::DriveRouteReply(), "\"total\":1", "\"total\":0"),
         [&] { return search->drivingSearch("北京", from, "北京", to); }, "driving", {}},
        {"walking, no route", Replaced(mapdemo::WalkRouteReply(), "\"total\":1", "\"total\":0"),
         [&] { return search->walkingSearch("北京", from, "北京", to); }, "walking", {}},
        {"transit, the first scheme a stop short",
         transit(badScheme + "," + goodScheme, "[" + TransitStop("A", 80) + "],[" + TransitStop("B", 100) + "," +
                                                   TransitStop("C", 200) + "]"),
         [&] { return search->transitSearch("北京", from, to); }, "transit", {100 + 3000 + 200}},
        {"transit, no scheme to build", transit(badScheme, "[" + TransitStop("A", 80) + "]"),
         [&] { return search->transitSearch("北京", to, from); }, "transit", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mapdouble::Fault fault{mapdouble::Fault::Kind::ReplaceBody};
        fault.text = c.reply;
        // The replacement must be waiting before the question is asked, as it is used up by the
        // next request.
        service->pushFault(fault);
        const size_t before = recorder->routes.size();
        ASSERT_TRUE(c.ask());
        ASSERT_TRUE(Pump([&] { return recorder->routes.size() == before + 1; }));
        const auto& [kind, plan, error] = recorder->routes.back();
        EXPECT_EQ(kind, c.kind);
        if (c.distances.empty()) {
            EXPECT_EQ(plan, nullptr);
            EXPECT_EQ(error, 100);
            continue;
        }
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(error, 0);
        ASSERT_TRUE(plan->plans.has_value());
        std::vector<int> distances;
        for (const auto& made : *plan->plans) {
            // The cast is unchecked, which holds because only transit cases list distances. A
            // driving case with distances would need a cast of its own.
            distances.push_back(std::static_pointer_cast<VIZTransitRoutePlan>(made)->distance);
        }
        EXPECT_EQ(distances, c.distances);
    }
}

TEST_F(SearchTest, ArgumentsTheEngineCannotTakeAskForNothing)
{
    const CLLocationCoordinate2D centre = At(mapdemo::Beijing().centre);
    auto node = [](double latitude, double longitude, const NSString& name) {
        auto made = std::make_shared<VIZPlanNode>();
        made->pt = CLLocationCoordinate2DMake(latitude, longitude);
        made->name = name;
        return made;
    };
    // Latitude 0 counts as no point even with a longitude of 116, so this end can be found by its
    // name alone.
    const auto byName = node(0, 116, "天安门");
    const auto byPoint = node(39.9, 116.4, NSString());
    // Has no usable point and no name, so there is nothing to search for.
    const auto neither = node(0, 116, NSString());
    struct Case {
        const char* what;
        std::function<bool()> ask;
        bool started;
    };
    // The cases sit on both sides of each limit. A text may have 99 units but not 100, and joined
    // keywords count their separator: 49 + 2 + 49 is 100 and is refused. A keyword with $$ inside
    // would look like two, so it is refused as well. A city of 17 units is accepted by geocoding
    // but not by POI or transit searches. Walking needs a city for an end given by name, while an
    // end given by point does not show that need here.
    const std::vector<Case> cases = {
        {"suggestion of 99 units", [&] { return search->suggestionSearch(Units(99)); }, true},
        {"suggestion of 100 units", [&] { return search->suggestionSearch(Units(100)); }, false},
        {"empty suggestion", [&] { return search->suggestionSearch(""); }, false},
        {"geocode with a 17-unit city", [&] { return search->geocode("前门", Units(17)); }, true},
        {"geocode of nil", [&] { return search->geocode(NSString(), "北京"); }, false},
        {"POI in a city of 17 units", [&] { return search->poiSearchInCity(Units(17), "门", 0); }, false},
        {"POI on page -1", [&] { return search->poiSearchInCity("北京", "门", -1); }, false},
        {"POI within radius 0", [&] { return search->poiSearchNearBy("门", centre, 0, 0); }, false},
        {"one keyword", [&] { return search->poiMultiSearchNearBy({"门"}, centre, 1000, 0); }, false},
        {"eleven keywords",
         [&] { return search->poiMultiSearchNearBy(std::vector<NSString>(11, "门"), centre, 1000, 0); }, false},
        {"a keyword holding $$", [&] { return search->poiMultiSearchNearBy({"门", "a$$b"}, centre, 1000, 0); },
         false},
        {"joined keywords of 100 units",
         [&] { return search->poiMultiSearchInbounds({Units(49), Units(49)}, centre, centre, 0); }, false},
        {"two keywords", [&] { return search->poiMultiSearchInbounds({"门", "站"}, centre, centre, 0); }, true},
        {"walking by name without a city", [&] { return search->walkingSearch(NSString(), byName, "北京", byPoint); },
         false},
        {"walking by name with a city", [&] { return search->walkingSearch("北京市", byName, "北京", byPoint); },
         true},
        {"driving with an end of neither", [&] { return search->drivingSearch("北京", byPoint, "北京", neither); },
         false},
        {"transit by name alone", [&] { return search->transitSearch("北京", byName, byPoint); }, true},
        {"transit in a city of 17 units", [&] { return search->transitSearch(Units(17), byName, byPoint); }, false},
    };
    // Only the return value is compared; the answers to the requests that do start are not waited
    // for.
    for (const Case& c : cases) EXPECT_EQ(c.ask(), c.started) << c.what;

    // 0 and 51 lie outside the range of 1 to 50 and are ignored, so the 10 set when the fixture
    // made its search remains.
    VIZSearch::setPageCapacity(0);
    VIZSearch::setPageCapacity(51);
    EXPECT_EQ(VIZSearch::getPageCapacity(), 10);
    VIZSearch::setPageCapacity(50);
    EXPECT_EQ(VIZSearch::getPageCapacity(), 50);
    // The capacity is shared, so making a search object anywhere changes it for the existing ones
    // too. A caller that wants another value must set it after init.
    EXPECT_NE(VIZSearch::init(), nullptr);
    EXPECT_EQ(VIZSearch::getPageCapacity(), 10) << "a new search object resets it";
    // Values outside the range leave the setting as it was: 2 and 7 do not replace the transit
    // policy 3, nor -1 and 3 the driving policy 0. The 6 below is accepted.
    for (int policy : {2, 7}) search->setTransitPolicy(policy);
    for (int policy : {-1, 3}) search->setDrivingPolicy(policy);
    EXPECT_EQ(search->transitPolicy(), 3);
    EXPECT_EQ(search->drivingPolicy(), 0);
    search->setTransitPolicy(6);
    EXPECT_EQ(search->transitPolicy(), 6);
}

TEST_F(SearchTest, AScreenOwningItsSearchGoesAwayWithIt)
{
    auto screen = std::make_shared<Screen>();
    screen->search = VIZSearch::init();
    // The cast shares ownership with screen, so a search that kept a strong pointer would show up
    // in the use count below and the two would hold each other forever.
    screen->search->setDelegate(std::static_pointer_cast<VIZSearchDelegate>(screen));
    std::weak_ptr<Screen> watch = screen;
    EXPECT_EQ(screen.use_count(), 1) << "the search does not hold its screen";
    ASSERT_TRUE(screen->search->reverseGeocode(At(mapdemo::PlaceNamed("前门").at)));
    // Drops the screen while its request is still under way. Its search goes with it and must
    // clear the registration, or the answer would be sent to a dead object.
    screen.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(VIZNotifier::searchDelegate(), nullptr);
    // Waits for the record to be filed, which shows that an answer did arrive and was not simply
    // late.
    ASSERT_TRUE(Pump([&] { return root->m_pSearchMan->GetResult(44) != nullptr; }));
    // The fixture's recorder hears nothing either, since the screen's registration had replaced it
    // and releasing the screen does not bring it back.
    EXPECT_TRUE(recorder->addresses.empty()) << "the result reached no one";

    // A search released late leaves the newer search's delegate in place.
    auto newer = std::make_shared<Recorder>();
    auto late = VIZSearch::init();
    late->setDelegate(std::make_shared<Recorder>());
    // Registered after the late search, so the shared registration now belongs to the fixture's
    // search.
    search->setDelegate(newer);
    // On release a search may clear the registration only if it is still its own; clearing it
    // regardless would silence the newer one.
    late.reset();
    EXPECT_EQ(VIZNotifier::searchDelegate(), newer);
    // Puts the fixture's recorder back, since newer ends with this test.
    search->setDelegate(recorder);
}
