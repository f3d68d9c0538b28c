// Searches end to end: the search manager, its HTTP clients, the relay and
// the map-service double on 127.0.0.1. The test thread plays the engine's
// message loop: it hands the network events to the manager and reads the
// announced results off the priority ring.
#include "engine/data/SearchMan.h"

#include <chrono>
#include <memory>
#include <optional>

#include "engine/base/VMsgMan.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapFacade.h"
#include "engine/render/MapView.h"
#include "tests/engine/base/EngineNetwork.h"
#include "platform/testing/NXPump.h"
#include "tests/engine/data/DataTestSupport.h"
#include "tests/engine/support/EngineTestHost.h"
#include "tools/map-double/MapDouble.h"
#include "tools/mapdemo/DemoData.h"
#include "tools/mapdemo/DemoReplies.h"

namespace mapengine::test {
namespace {

using mapdouble::Fault;

// Drives the search manager against a local service double and checks three things: what is
// announced, which record is filed and how many requests reached the service. Network events
// arrive on ring 1 and are handed to the manager by Turn; outcomes come back on ring 2 as a type
// and an error value. Next pumps until an outcome arrives, while Queued only looks at what is
// already there, which proves an answer given without the network. A fault is pushed on the double
// before the search it is meant for.
struct Announced {
  int type;
  int error;
  bool operator==(const Announced&) const = default;
};

// GoogleTest prints failed comparisons through this operator, as (21, 0) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Announced& a) {
  return out << "(" << a.type << ", " << a.error << ")";
}

// The middle test takes in every value from kMsgHttpConnectFailed to kMsgHttpBadReply, so it
// depends on the numeric order of these messages. The other two are compared one by one.
bool IsNetworkEvent(int message) {
  return message == kMsgHttpComplete || (message >= kMsgHttpConnectFailed && message <= kMsgHttpBadReply) ||
         message == kMsgHttpAskAgain;
}

class SearchManTest : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure inside Start would leave only Start; the wrapper ends SetUp as well.
    ASSERT_NO_FATAL_FAILURE(net.Start());
    service = std::make_unique<mapdouble::MapDouble>();
    // The double's port is known only once the double exists, and the relay must have it before
    // the first search goes out.
    net.SeedRelay(service->port());
    // Made once the code pages are loaded: its service addresses are texts.
    urls = std::make_unique<CUrlTranslater>();
    // The slot gets a bare pointer while urls keeps ownership, so the slot has to be emptied
    // before urls is freed.
    GetGlobalMan()->SetSlot(kSlotUrlTranslater, urls.get());
    search = std::make_unique<CSearchMan>();
    ASSERT_EQ(search->Init(nullptr), 1);
  }
  // The search manager goes first, while the double, the network and the address translator still
  // exist. The translator itself is freed with the fixture, after this method, so its slot is
  // cleared here.
  void TearDown() override {
    search.reset();
    service.reset();
    net.Stop();
    GetGlobalMan()->SetSlot(kSlotUrlTranslater, nullptr);
    EngineTest::TearDown();
  }

  // One turn of the engine's loop: a network event goes to the manager, an
  // announcement is kept in `announced`. Whether there was a message.
  bool Turn() {
    tagEngineMsg msg;
    // Ring 2 is looked at first, so an outcome already queued is taken before further network
    // events are handled. At most one message is taken per turn.
    if (net.msgs->PopMessage(net.msgs->GetRing(2), msg)) {
      if (msg.message == kMsgSearchResult) {
        // A later announcement overwrites an earlier one that nobody has read yet.
        announced = Announced{msg.wParam, msg.lParam};
      } else {
        EXPECT_EQ(msg.message, kMsgDownloadProgress) << "only search results and their progress";
      }
      return true;
    }
    if (!net.msgs->PopMessage(net.msgs->GetRing(1), msg)) {
      return false;
    }
    // Other messages on ring 1 are taken off and dropped, but still count as a turn with work
    // done.
    if (IsNetworkEvent(msg.message)) {
      search->OnHttpEvent(msg.message, msg.wParam, msg.lParam);
    }
    return true;
  }

  // The next announcement, within a bounded wait.
  Announced Next() {
    // An announcement left from an earlier search would otherwise end the wait at once.
    announced.reset();
    if (!PumpEngineUntil([this] { return announced.has_value(); }, [this] { return Turn(); })) {
      ADD_FAILURE() << "no search result announced";
      // No test expects this pair, so the caller's comparison fails too instead of reading an
      // empty optional.
      return {-1, -1};
    }
    return *announced;
  }

  // An announcement already queued (an answer given at once).
  std::optional<Announced> Queued() {
    tagEngineMsg msg;
    // Ring 1 is left alone, so an answer that still needs its network events handled is not found.
    // Messages of other kinds met on the way are discarded.
    while (net.msgs->PopMessage(net.msgs->GetRing(2), msg)) {
      if (msg.message == kMsgSearchResult) {
        return Announced{msg.wParam, msg.lParam};
      }
    }
    return std::nullopt;
  }

  std::optional<Announced> announced;

  // Usable only once a type 21 result has been filed, because GetResult can give null and the
  // pointer is dereferenced unchecked.
  tag_PoiResult& PoiList() { return *static_cast<tag_PoiResult*>(search->GetResult(21)); }

  // The query of the last search of a kind the double answered.
  mapdouble::Query LastQuery(const std::string& qt) {
    std::optional<mapdouble::Query> last;
    // The log is walked to its end, so the last matching request wins. Without a match the test
    // fails and the caller gets an empty query.
    for (const mapdouble::LoggedRequest& request : service->log()) {
      if (request.type == qt) {
        last = mapdouble::Query::parse(request.url);
      }
    }
    EXPECT_TRUE(last) << "no " << qt << " request";
    return last.value_or(mapdouble::Query{});
  }

  // The rectangle is the same on each call, so two searches differ only by keyword, page and page
  // size. Repeating all three repeats the request.
  int PoiSearch(const char16_t* keyword, int page, int pageSize) {
    return search->PoiSearch(W(keyword), {12955000, 4823000}, {12963000, 4828000}, page, pageSize);
  }

  // The node carries a position but no name; a place name found in a route result therefore does
  // not come from the request.
  static tag_RPNode At(const char* name) {
    const mapdemo::Place& place = mapdemo::PlaceNamed(name);
    tag_RPNode node;
    node.type = 1;
    node.x = place.at.x;
    node.y = place.at.y;
    return node;
  }

  EngineNetwork net;
  std::unique_ptr<mapdouble::MapDouble> service;
  std::unique_ptr<CUrlTranslater> urls;
  std::unique_ptr<CSearchMan> search;
};

TEST_F(SearchManTest, ReverseGeocodingNearTiananmenThenAgainFromTheHolder) {
  const mapdemo::Point at = mapdemo::PlaceNamed("天安门").at;
  ASSERT_EQ(search->ReverseGeocode(at.x, at.y), 1);
  EXPECT_EQ(Next(), (Announced{44, 0}));
  auto* result = static_cast<tag_PoiResult*>(search->GetResult(44));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(G(result->address), u"北京市东城区东长安街");
  EXPECT_EQ(G(result->street), u"东长安街");
  ASSERT_GE(result->pois.GetSize(), 2);
  EXPECT_EQ(G(result->pois[0].name), u"人民大会堂");

  // The same point again: the answer is queued without any pumping, and the double's count stays
  // at one.
  ASSERT_EQ(search->ReverseGeocode(at.x, at.y), 1);
  EXPECT_EQ(Queued(), (Announced{44, 0})) << "answered before the call returned";
  EXPECT_EQ(mapdouble::searchRequests(*service, "rgc"), 1);
}

TEST_F(SearchManTest, PoiSearchPagesAndARepeatIsAnsweredFromTheCache) {
  // Three places match. With two to a page, page 0 holds two of them and page 1 the last one.
  ASSERT_EQ(PoiSearch(u"门", 0, 2), 1);
  EXPECT_EQ(Next(), (Announced{21, 0}));
  EXPECT_EQ(PoiList().total, 3);
  ASSERT_EQ(PoiList().poiCount, 2);
  EXPECT_EQ(G(PoiList().pois[0].name), u"天安门");
  EXPECT_EQ(G(PoiList().keyword), u"门");
  EXPECT_EQ(PoiList().city.code, 0) << "no current city known yet";
  ASSERT_EQ(PoiList().centrePois.GetSize(), 1);
  EXPECT_EQ(G(PoiList().centrePois[0].name), u"地图上点选的点");

  ASSERT_EQ(PoiSearch(u"门", 1, 2), 1);
  EXPECT_EQ(Next(), (Announced{21, 0}));
  EXPECT_EQ(PoiList().pageNumber, 1);
  ASSERT_EQ(PoiList().poiCount, 1);
  EXPECT_EQ(G(PoiList().pois[0].name), u"天安门东");

  // Going back to page 0 needs no third request, and the record is filled again from the kept
  // page: its page number returns from 1 to 0.
  ASSERT_EQ(PoiSearch(u"门", 0, 2), 1);
  EXPECT_EQ(Queued(), (Announced{21, 0})) << "answered before the call returned";
  EXPECT_EQ(PoiList().pageNumber, 0);
  EXPECT_EQ(mapdouble::searchRequests(*service, "bd2"), 2);
}

TEST_F(SearchManTest, AnEmptyPoiListIsAnnouncedAsEmptyAndKeepsThePreviousList) {
  ASSERT_EQ(PoiSearch(u"门", 0, 10), 1);
  EXPECT_EQ(Next(), (Announced{21, 0}));
  ASSERT_EQ(PoiSearch(u"没有这个地方", 0, 10), 1);
  // The value 11 announces a search that found nothing. The record is not replaced, so a caller
  // must go by the error value and not by the list, which still holds the three POIs of the search
  // before.
  EXPECT_EQ(Next(), (Announced{21, 11}));
  EXPECT_EQ(PoiList().poiCount, 3) << "the previous list stays";
  ASSERT_EQ(PoiSearch(u"没有这个地方", 0, 10), 1);
  EXPECT_EQ(Queued(), (Announced{21, 11})) << "from the cache, still empty";
}

TEST_F(SearchManTest, PoiSearchInCityPagesAndARepeatIsAnsweredFromTheCache) {
  ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 131, 0, 2), 1);
  EXPECT_EQ(Next(), (Announced{11, 0}));
  // This reference is used through the whole test, so it relies on later searches refilling the
  // same record object.
  tag_PoiResult& list = *static_cast<tag_PoiResult*>(search->GetResult(11));
  EXPECT_EQ(list.total, 3);
  ASSERT_EQ(list.poiCount, 2);
  EXPECT_EQ(G(list.pois[0].name), u"天安门");
  EXPECT_EQ(G(list.keyword), u"门");
  EXPECT_EQ(list.city.code, 131) << "the city asked for fills a reply without one";
  EXPECT_EQ(list.centrePois.GetSize(), 0) << "no point picked on the map";
  EXPECT_EQ(LastQuery("con").get("c"), "131");
  EXPECT_EQ(LastQuery("con").get("b"), "(0,0;0,0)") << "no map view";

  ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 131, 1, 2), 1);
  EXPECT_EQ(Next(), (Announced{11, 0}));
  EXPECT_EQ(list.pageNumber, 1);
  ASSERT_EQ(list.poiCount, 1);
  EXPECT_EQ(G(list.pois[0].name), u"天安门东");

  ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 131, 0, 2), 1);
  EXPECT_EQ(Queued(), (Announced{11, 0})) << "answered before the call returned";
  EXPECT_EQ(list.pageNumber, 0);
  EXPECT_EQ(mapdouble::searchRequests(*service, "con"), 2);

  // The call itself gives 0, nothing is queued and the request count stays at two.
  EXPECT_EQ(search->PoiSearchInCity(W(u"门"), 131, 0, -1), 0) << "no URL for a negative page size";
  EXPECT_FALSE(Queued());
  EXPECT_EQ(mapdouble::searchRequests(*service, "con"), 2);
}

TEST_F(SearchManTest, PoiSearchInCitySendsTheCityNameAndWhatTheMapShows) {
  // The view state is shared by the whole process, so it is saved here and put back at the end for
  // the tests that follow.
  tagMapViewState saved = GetMapViewState();
  // The control is built inside this local buffer, which therefore needs the control's size and
  // alignment.
  alignas(CMapControl) unsigned char place[sizeof(CMapControl)];
  CMapControl* control = MapCreateControl(place);
  urls->SetMapControl(control);
  GetMapViewState().nLevel = 12;
  // The rectangle holds the larger y in second place, whereas the query expected below names the
  // corner with the smaller y first.
  GetMapViewState().rcVisible = {12955000, 4828000, 12963000, 4823000};

  CVString city = W(u"北京市");
  // With a city code of 0 the name is sent in its place, in the same query field.
  ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 0, 0, 10, &city), 1);
  EXPECT_EQ(Next(), (Announced{11, 0}));
  mapdouble::Query query = LastQuery("con");
  EXPECT_EQ(query.get("c"), "北京市");
  EXPECT_EQ(query.get("l"), "12");
  EXPECT_EQ(query.get("b"), "(12955000,4823000;12963000,4828000)");
  EXPECT_EQ(query.get("wd"), "门");
  EXPECT_EQ(static_cast<tag_PoiResult*>(search->GetResult(11))->poiCount, 3);

  // The translator lets go of the control before the control is destroyed, so it is not left with
  // a pointer to a dead object.
  urls->SetMapControl(nullptr);
  MapDestroyControl(control);
  GetMapViewState() = saved;
}

TEST_F(SearchManTest, PoiSearchInCityFailuresAndAnEmptyList) {
  ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 131, 0, 10), 1);
  EXPECT_EQ(Next(), (Announced{11, 0}));
  tag_PoiResult& list = *static_cast<tag_PoiResult*>(search->GetResult(11));

  struct Case {
    Fault fault;
    Announced announced;
  } cases[] = {
      {{Fault::Kind::NotJson}, {11, 3}},
      {{Fault::Kind::Refused}, {11, 101}},
      {{Fault::Kind::Stall, 0, 3000}, {11, 2}},
  };
  // The limit of 500 lies well below the 3000 of the stalled reply, so the client gives up first
  // and that case ends in error 2.
  search->Service().SearchClient().SetTimeout(500);
  int pageSize = 10;
  for (const Case& c : cases) {
    service->pushFault(c.fault);
    // Page sizes 11, 12 and 13 make each search a new one. Repeating size 10 would be answered
    // from the cache and would not meet the fault.
    ASSERT_EQ(search->PoiSearchInCity(W(u"门"), 131, 0, ++pageSize), 1);
    EXPECT_EQ(Next(), c.announced) << static_cast<int>(c.fault.kind);
    EXPECT_EQ(list.poiCount, 3) << "the last good list stays";
  }

  // Nothing found, but the service's suggestions make the page worth keeping.
  ASSERT_EQ(search->PoiSearchInCity(W(u"没有这个地方"), 131, 0, 10), 1);
  EXPECT_EQ(Next(), (Announced{11, 11}));
  // Here an outcome of 11 does replace the record: the three POIs are gone and two suggestions
  // have come in. An empty reply to PoiSearch leaves its old list in place instead.
  EXPECT_EQ(list.poiCount, 0);
  EXPECT_EQ(list.psrs.count, 2);
  ASSERT_EQ(search->PoiSearchInCity(W(u"没有这个地方"), 131, 0, 10), 1);
  EXPECT_EQ(Queued(), (Announced{11, 11})) << "from the cache, still empty";
}

TEST_F(SearchManTest, DrivingRouteAndTransitPlanArriveAsRecords) {
  ASSERT_EQ(search->DrivingSearch(131, 131, 131, At("天安门"), At("王府井"), 0), 1);
  EXPECT_EQ(Next(), (Announced{20, 0}));
  auto* car = static_cast<tag_CarRouteRst*>(search->GetResult(20));
  ASSERT_NE(car, nullptr);
  EXPECT_GT(car->route.keyPoints.GetSize(), 1);
  // The node sent had no name, so this one was filled in from the reply.
  EXPECT_EQ(G(car->start.name), u"天安门");
  EXPECT_EQ(car->city.code, 131) << "the request's city fills a reply without one";

  ASSERT_EQ(search->TransitSearch(At("天安门"), At("北京站"), 0, 131), 1);
  EXPECT_EQ(Next(), (Announced{14, 0}));
  auto* bus = static_cast<tag_BusRouteRst*>(search->GetResult(14));
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(bus->routes.GetSize(), 1);
  EXPECT_EQ(bus->routes[0].lines.GetSize(), 2);

  // The transit search in between has not pushed out the driving answer: the repeat is queued at
  // once and the service has seen one driving request.
  ASSERT_EQ(search->DrivingSearch(131, 131, 131, At("天安门"), At("王府井"), 0), 1);
  EXPECT_EQ(Queued(), (Announced{20, 0}));
  EXPECT_EQ(mapdouble::searchRequests(*service, "nav"), 1);
}

TEST_F(SearchManTest, ReleasedResultsLeaveNoSlotPointingAtThem) {
  ASSERT_EQ(search->DrivingSearch(131, 131, 131, At("天安门"), At("王府井"), 0), 1);
  EXPECT_EQ(Next(), (Announced{20, 0}));
  ASSERT_NE(search->GetResult(20), nullptr);
  // After the release GetResult gives null instead of an old address. Record pointers fetched
  // before it must not be used any more.
  ASSERT_EQ(search->ReleaseResults(), 1);
  EXPECT_EQ(search->GetResult(20), nullptr);
}

TEST_F(SearchManTest, EveryScriptedFailureEndsInItsErrorValue) {
  // Error 3 stands for a body that arrived but could not be read as a reply, 101 for a request the
  // HTTP client gave up as failed, and 2 for one that ran out of time.
  struct Case {
    Fault fault;
    Announced announced;
  } cases[] = {
      // The HTTP client itself refuses a reply without a body.
      {{Fault::Kind::EmptyBody}, {21, 101}},
      {{Fault::Kind::NotJson}, {21, 3}},
      {{Fault::Kind::TruncatedBody}, {21, 3}},
      {{Fault::Kind::OversizedBody}, {21, 101}},
      {{Fault::Kind::Refused}, {21, 101}},
      {{Fault::Kind::Delay, 0, 200}, {21, 0}},
      {{Fault::Kind::Stall, 0, 3000}, {21, 2}},
  };
  // The limit separates the last two cases: a delay of 200 stays under 500 and still succeeds, a
  // stall of 3000 does not.
  search->Service().SearchClient().SetTimeout(500);
  int pageSize = 1;
  for (const Case& c : cases) {
    service->pushFault(c.fault);
    // A page size of its own: the relay keeps every answer under its URL.
    ASSERT_EQ(PoiSearch(u"门", 0, ++pageSize), 1);
    EXPECT_EQ(Next(), c.announced) << static_cast<int>(c.fault.kind);
  }
}

TEST_F(SearchManTest, RepliesAreAnnouncedUnderTheTypeTheyCarry) {
  // Each case asks for a POI list, type 21, but the type in the reply decides what is announced.
  // Types 33 and 505 fall back to 21 with error 11. For type 14, service error 6 becomes 13 and
  // error 1 becomes 14, so the same number need not mean the same for another type.
  struct Case {
    std::string body;
    Announced announced;
  } cases[] = {
      {R"({"result":{"type":33}})", {21, 11}},
      {R"({"result":{"type":505}})", {21, 11}},
      {mapdemo::PoiPointReply("天安门"), {26, 0}},
      {R"({"result":{"type":14,"error":6}})", {14, 13}},
      {R"({"result":{"type":14,"error":1}})", {14, 14}},
      {R"({"result":{"type":20,"error":4}})", {20, 14}},
      {R"({"result":{"type":31,"error":9}})", {31, 11}},
      {mapdemo::StateReply(), {21, 3}},  // no type: read as the POI list asked for
  };
  int pageSize = 1;
  for (const Case& c : cases) {
    Fault fault{Fault::Kind::ReplaceBody};
    fault.text = c.body;
    service->pushFault(fault);
    // A new page size for each case keeps a stored answer from standing in for the replaced body.
    ASSERT_EQ(PoiSearch(u"门", 0, ++pageSize), 1);
    EXPECT_EQ(Next(), c.announced) << c.body;
  }
}

TEST_F(SearchManTest, AnAmbiguousTransitEndPointIsAnnouncedAsUnsupportedTransit) {
  Fault fault{Fault::Kind::ReplaceBody};
  fault.text = mapdemo::RouteAddrReply();  // its flag word is set
  service->pushFault(fault);
  ASSERT_EQ(search->TransitSearch(At("天安门"), At("北京站"), 0, 131), 1);
  // Announcement and record part ways here: type 14 is announced because a transit search was
  // made, but the candidates lie under type 23 and there is no record under 14. A caller that sees
  // error 13 has to look there.
  EXPECT_EQ(Next(), (Announced{14, 13}));
  auto* addr = static_cast<tag_RPAddrRst*>(search->GetResult(23));
  ASSERT_NE(addr, nullptr) << "filed under its own type";
  EXPECT_EQ(addr->head.routeKind, kRouteKindTransit);
  EXPECT_EQ(search->GetResult(14), nullptr) << "end-point candidates are no transit record";
}

TEST_F(SearchManTest, ARepeatWhileTheFirstIsInFlightGetsTheFirstAnswer) {
  // The delay keeps the first request open while the second call is made.
  service->pushFault({Fault::Kind::Delay, 0, 300});
  ASSERT_EQ(PoiSearch(u"门", 0, 10), 1);
  // The refused repeat neither cancels the first search nor queues an outcome of its own; the one
  // announcement that follows belongs to the first.
  EXPECT_EQ(PoiSearch(u"门", 0, 10), 0) << "the client is busy with the same URL";
  EXPECT_EQ(Next(), (Announced{21, 0}));
  EXPECT_EQ(PoiList().poiCount, 3);
  EXPECT_EQ(mapdouble::searchRequests(*service, "bd2"), 1);
}

TEST_F(SearchManTest, SuggestionsAndGeocoding) {
  ASSERT_EQ(search->SuggestionSearch(W(u"天安"), 0, 131), 1);
  EXPECT_EQ(Next(), (Announced{506, 0}));
  auto* suggestions = static_cast<tag_SuggestionResult*>(search->GetResult(506));
  ASSERT_NE(suggestions, nullptr);
  ASSERT_GE(suggestions->part2.GetSize(), 2);
  // Suggestions are kept like search results: the repeat is queued at once and only one request
  // was sent.
  ASSERT_EQ(search->SuggestionSearch(W(u"天安"), 0, 131), 1);
  EXPECT_EQ(Queued(), (Announced{506, 0}));
  EXPECT_EQ(mapdouble::searchRequests(*service, "su"), 1);

  CVString city = W(u"北京市");
  ASSERT_EQ(search->Geocode(W(u"故宫博物院"), -1, &city), 1);
  EXPECT_EQ(Next(), (Announced{35, 0}));
  auto* geocode = static_cast<tag_GeoCodeRst*>(search->GetResult(35));
  ASSERT_NE(geocode, nullptr);
  // The geocoded position is in the demo data's own units, without the factor of one hundred that
  // parsed geometry has.
  EXPECT_EQ(geocode->x, mapdemo::PlaceNamed("故宫博物院").at.x);
  ASSERT_EQ(search->Geocode(W(u"没有这个地方"), -1, &city), 1);
  EXPECT_EQ(Next(), (Announced{35, 11}));
}

TEST_F(SearchManTest, TheCityOfTheViewIsKeptWithoutAnAnnouncement) {
  tag_CityResult city;
  EXPECT_EQ(search->GetCurrentCity(city), 0);
  ASSERT_EQ(search->RequestCurrentCity({12955000, 4823000}, {12963000, 4828000}, 12), 1);
  announced.reset();
  // The condition also fills city as soon as one is known. A timeout is not checked here but shows
  // in the code and name compared below.
  PumpEngineUntil([&] { return search->GetCurrentCity(city) != 0; }, [this] { return Turn(); });
  ASSERT_FALSE(announced) << "the city of the view is never announced";
  EXPECT_EQ(city.code, 131);
  EXPECT_EQ(G(city.name), u"北京市");

  // A POI search now takes the current city as its own.
  ASSERT_EQ(PoiSearch(u"门", 0, 10), 1);
  EXPECT_EQ(Next(), (Announced{21, 0}));
  EXPECT_EQ(PoiList().city.code, 131);
}

// The map asks for the city of its view on a client of its own and leaves
// the user's search alone: a search in flight when the map asks still has
// its failure announced under its own type, and a refused city request
// announces nothing.
TEST_F(SearchManTest, TheCityOfTheViewLeavesTheSearchInFlightAlone) {
  search->Service().SearchClient().SetTimeout(500);
  service->pushFault(Fault{Fault::Kind::Stall, 0, 3000});
  ASSERT_EQ(PoiSearch(u"门", 0, 10), 1);
  // What reaches the double and the state of the client's socket are not
  // announced: looked at within a bound while the messages are handed on.
  announced.reset();
  // The stall must be used up by the POI search. If the city request went out first, it could meet
  // the fault instead and the test would prove nothing.
  NXPumpUntil([&] { return mapdouble::searchRequests(*service, "bd2") > 0; }, [this] { return Turn(); }, 30);
  ASSERT_FALSE(announced);
  ASSERT_EQ(search->RequestCurrentCity({12955000, 4823000}, {12963000, 4828000}, 12), 1);
  // The stalled search still ends in its own timeout although a city request was made meanwhile.
  EXPECT_EQ(Next(), (Announced{21, 2}));

  service->pushFault(Fault{Fault::Kind::Refused});
  // Both x values are moved by one, so this is a new request and not a repeat of the one before.
  ASSERT_EQ(search->RequestCurrentCity({12955001, 4823000}, {12963001, 4828000}, 12), 1);
  // Next leaves its last announcement in place, here (21, 2), which would fail the check for
  // silence.
  announced.reset();
  // Both conditions are needed: the double counts the request when it arrives, while the client is
  // idle only after it has dealt with the refusal.
  NXPumpUntil(
      [&] { return mapdouble::searchRequests(*service, "cen") >= 2 && !search->Service().CityClient().IsBusy(); },
      [this] { return Turn(); }, 30);
  // A while longer for an announcement that should not come.
  PumpEngineUntil([this] { return announced.has_value(); }, [this] { return Turn(); }, std::chrono::milliseconds(50));
  ASSERT_FALSE(announced) << "the city of the view is never announced";
}

}  // namespace
}  // namespace mapengine::test
