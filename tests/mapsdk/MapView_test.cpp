// The map view on the real engine against the map-service double, driven as
// a user drives it: the first paint, a drag, a pinch and a double tap, each
// ending in one engine move or zoom and a repaint of the double's tiles.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/model/Projection.h"
#include "engine/render/TileDecoder.h"
#include "engine/render/VWnd.h"
#include "mapsdk/EngineMsgDispatcher.h"
#include "mapsdk/VIZNotifier.h"
#include "platform/foundation/NSCoder.h"
#include "platform/uikit/NXFrame.h"
#include "tests/mapsdk/MapViewFixture.h"
#include "tools/snapshot/Snapshot.h"

using namespace mapengine;

namespace {

class RegionRecorder : public VIZMapViewDelegate {
public:
    void mapView_regionWillChangeAnimated(VIZMapView*, bool animated) override { calls.push_back(animated ? "will YES" : "will NO"); }
    void mapView_regionDidChangeAnimated(VIZMapView*, bool animated) override { calls.push_back(animated ? "did YES" : "did NO"); }
    std::vector<std::string> calls;
};

using MapViewTest = MapViewFixture;

// A map view made over tiles the engine has cached decodes none of them in
// the step that makes it: its first frame is drawn at once, and the tiles
// are decoded on the engine's decoder and shown once the run loop takes them.
TEST_F(MapViewTest, AMapViewOverCachedTilesDecodesThemOffTheMainThread)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    mapView->removeFromSuperview();
    mapView.reset();
    manager.reset();
    ASSERT_NO_FATAL_FAILURE(Boot());
    const size_t asked = service->log().size();
    const unsigned decoded = CTileDecoder::DecodesOnThisThread();
    mapView = VIZMapView::initWithFrame(CGRectMake(0, 0, kWidth, kHeight));
    driver.window()->addSubview(mapView);
    EXPECT_EQ(CTileDecoder::DecodesOnThisThread(), decoded);
    EXPECT_TRUE(ShownPixels() != ExpectedPixels()) << "the tiles show before the run loop took them";
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(CTileDecoder::DecodesOnThisThread(), decoded);
    EXPECT_EQ(service->log().size(), asked) << "the tiles come from the cache";
}

// A repaint that comes while a tap's animated zoom runs (a tile that came,
// a pin added) leaves the zoom to end: the level still changes by one.
TEST_F(MapViewTest, ARepaintDuringATapsZoomLeavesTheZoomToEnd)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const struct {
        const char* tap;
        int levels;
    } cases[] = {{"double tap", 1}, {"two-finger tap", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        const int level = mapView->zoomLevel();
        UIView* map = internal()->m_mapWrapperView.get();
        ASSERT_TRUE(c.levels > 0 ? driver.doubleTap(map) : driver.twoFingerTap(map));
        driver.advanceClock(0.1);
        NSNotificationCenter::defaultCenter()->postNotificationName(mapengine::kMainMapPaintNotification, nullptr);
        driver.advanceClock(1.0);
        ASSERT_TRUE(PumpUntilPainted());
        EXPECT_EQ(mapView->zoomLevel(), level + c.levels);
    }
}

// The map's picture is the engine's bitmap, read in place. Drawn again while
// the fingers hold a pinch (a tile that came), it shows at once: the next
// frame, drawn from the views' marks alone, is a full drawing of the window.
TEST_F(MapViewTest, WhatTheEngineDrawsDuringAPinchShowsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    NXFrame kept(CGSizeMake(320, 480), 2);
    kept.draw(driver.window());
    // Two fingers about the map's middle, spread to twice their distance and held.
    const CGPoint o = scrollView()->contentOffset();
    const CGPoint m = scrollView()->convertPoint(CGPointMake(o.x + kWidth / 2, o.y + kHeight / 2), nullptr);
    ASSERT_TRUE(driver.touchDown(std::vector<CGPoint>{{m.x - 20, m.y}, {m.x + 20, m.y}}));
    driver.touchMove(std::vector<CGPoint>{{m.x - 40, m.y}, {m.x + 40, m.y}});
    ASSERT_TRUE(scrollView()->zooming());
    EXPECT_EQ(scrollView()->zoomScale(), 2);
    kept.draw(driver.window());

    // The engine draws into its bitmap and tells the map to paint.
    cairo_surface_t* bitmap = internal()->m_mapView->getMapImage()->surface();
    cairo_t* cr = cairo_create(bitmap);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.3);
    cairo_paint(cr);
    cairo_destroy(cr);
    NSNotificationCenter::defaultCenter()->postNotificationName(mapengine::kMainMapPaintNotification, nullptr);

    kept.draw(driver.window());
    NXFrame full(CGSizeMake(320, 480), 2);
    full.draw(driver.window());
    long differing = 0;
    for (int y = 0; y < kept.height(); ++y)
        differing += std::memcmp(kept.pixels() + static_cast<size_t>(y) * kept.stride() / 4,
                                 full.pixels() + static_cast<size_t>(y) * full.stride() / 4, static_cast<size_t>(kept.width()) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows of the window left as they were";
    driver.touchUp();
    ASSERT_TRUE(PumpUntilPainted());
}

TEST_F(MapViewTest, FirstPaintPanPinchAndDoubleTapMoveTheEngineOnceEachAndRepaint)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    auto recorder = std::make_shared<RegionRecorder>();
    mapView->setDelegate(recorder);
    EXPECT_EQ(mapView->zoomLevel(), 12);
    EXPECT_EQ(state().ptCenter.x, VIZMapViewInternal::kInitialCenterX);
    EXPECT_EQ(state().ptCenter.y, VIZMapViewInternal::kInitialCenterY);
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/map-initial"));

    // A drag of 100 points to the left: the map point 100 points right of
    // the centre becomes the centre.
    const _VPoint right = ScreenToMap(state(), kWidth / 2 + 100, kHeight / 2);
    int before = paintCount;
    driver.drag(scrollView(), CGPointMake(-100, 0));
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_GT(paintCount, before);
    EXPECT_EQ(state().ptCenter.x, right.x);
    EXPECT_EQ(state().ptCenter.y, right.y);
    EXPECT_EQ(mapView->zoomLevel(), 12);
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/map-after-pan"));

    // A pinch to 1.3 around the middle: one level in, same centre.
    const _VPoint centre = state().ptCenter;
    before = paintCount;
    driver.pinch(scrollView(), 1.3, CGPointMake(kWidth / 2, kHeight / 2));
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_GT(paintCount, before);
    EXPECT_EQ(mapView->zoomLevel(), 13);
    EXPECT_EQ(state().ptCenter.x, centre.x);
    EXPECT_EQ(state().ptCenter.y, centre.y);
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/map-zoom13"));

    // A double tap in the middle: one more level, centred on the tap.
    before = paintCount;
    ASSERT_TRUE(driver.doubleTap(internal()->m_mapWrapperView.get()));
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_GT(paintCount, before);
    EXPECT_EQ(mapView->zoomLevel(), 14);
    EXPECT_EQ(state().ptCenter.x, centre.x);
    EXPECT_EQ(state().ptCenter.y, centre.y);
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/map-zoom14"));

    // The double tap's animated zoom is announced as it begins, as a pinch is.
    const std::vector<std::string> expected = {"will YES", "did YES", "will YES", "did YES", "will YES", "did YES"};
    EXPECT_EQ(recorder->calls, expected);

    // An animated visible rectangle: the content zooms, then the rectangle
    // is applied exactly, once.
    recorder->calls.clear();
    const VIZMapRect visible = mapView->visibleMapRect();
    const VIZMapRect quarter = VIZMapRectMake(visible.origin.x + visible.size.width / 2,
                                              visible.origin.y + visible.size.height / 2, visible.size.width / 2,
                                              visible.size.height / 2);
    mapView->setVisibleMapRect(quarter, true);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"will YES"});
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    const _VRect target = MapRectToEngineRect(quarter);
    EXPECT_EQ(state().ptCenter.x, (target.left + target.right) / 2);
    EXPECT_EQ(state().ptCenter.y, (target.top + target.bottom) / 2);
    EXPECT_EQ(mapView->zoomLevel(), 15);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will YES", "did YES"}));
}

// A pan leaves the map where the finger left it, and there it stays while
// the clock runs on and the engine's repaints come: a drag lifted at rest
// exactly there; a fling glides on a little further the way it went and
// stops; a drag the system cancels (a call comes) where it was cut off.
TEST_F(MapViewTest, APanStaysWhereTheFingerLeftIt)
{
    enum Kind { LiftedAtRest, Flung, Cancelled };
    struct Row {
        const char* name;
        Kind kind;
        CGPoint translation;
    };
    const Row rows[] = {
        {"a drag lifted at rest", LiftedAtRest, {-100, 40}},
        {"a fling", Flung, {-100, 40}},
        {"a drag the system cancels", Cancelled, {-100, 40}},
    };
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const _VPoint start = state().ptCenter;
        // The content follows the finger: the map point the way back from
        // the middle comes to the middle.
        const _VPoint left = ScreenToMap(state(), static_cast<int>(kWidth / 2 - row.translation.x),
                                         static_cast<int>(kHeight / 2 - row.translation.y));
        switch (row.kind) {
        case LiftedAtRest:
            ASSERT_TRUE(driver.drag(scrollView(), row.translation));
            break;
        case Flung:
            ASSERT_TRUE(driver.fling(scrollView(), row.translation, CGPointMake(row.translation.x * 30, row.translation.y * 30)));
            break;
        case Cancelled: {
            const CGPoint from = CGPointMake(kWidth / 2 - row.translation.x / 2, kHeight / 2 - row.translation.y / 2);
            ASSERT_TRUE(driver.touchDown(from));
            for (int i = 1; i <= 16; ++i) {
                driver.advanceClock(NXUITestDriver::kStrokeStep);
                driver.touchMove(CGPointMake(from.x + row.translation.x * i / 16, from.y + row.translation.y * i / 16));
            }
            driver.touchCancel();
            break;
        }
        }
        // Three seconds of the clock, the engine repainting the map on each
        // step besides what its tiles bring.
        std::vector<_VPoint> centres;
        for (int step = 0; step < 60; ++step) {
            driver.advanceClock(0.05);
            GetEngineRoot()->m_msgMan.PostMessage(2, kMsgRepaint, 0, 0);
            ASSERT_TRUE(driver.pumpUntil([&] { return TilesIdle(); }, 10));
            centres.push_back(state().ptCenter);
        }
        ASSERT_TRUE(PumpUntilPainted()) << "the picture shows where the engine is";
        if (row.kind == Flung) {
            // On the way the finger went (east and north on the map), past
            // where it lifted, then still.
            EXPECT_GT(centres.front().x, left.x);
            EXPECT_GT(centres.front().y, left.y);
        } else {
            EXPECT_EQ(centres.front().x, left.x);
            EXPECT_EQ(centres.front().y, left.y);
        }
        for (const _VPoint& c : centres) {
            EXPECT_EQ(c.x, centres.front().x) << "the map moved again, from " << start.x;
            EXPECT_EQ(c.y, centres.front().y) << "the map moved again, from " << start.y;
        }
    }
}

TEST_F(MapViewTest, PinchesZoomByWholeLevelsAndTapsStopAtTheLevelEnds)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const CGPoint middle = CGPointMake(kWidth / 2, kHeight / 2);
    struct Pinch {
        double scale;
        int step;
    };
    // A slight pinch in (1.15) moves like a pinch that stays near 1.
    const Pinch pinches[] = {{1.05, 0}, {0.95, 0}, {1.15, 0}, {1.3, 1}, {3.0, 2}, {0.7, -1}, {0.3, -2}};
    for (const Pinch& p : pinches) {
        const int level = mapView->zoomLevel();
        driver.pinch(scrollView(), p.scale, middle);
        ASSERT_TRUE(PumpUntilPainted()) << p.scale;
        EXPECT_EQ(mapView->zoomLevel(), level + p.step) << p.scale;
    }

    // At level 18 a double tap does nothing and pinching in is impossible.
    mapView->setZoomLevel(18);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(scrollView()->maximumZoomScale, 1);
    ASSERT_TRUE(driver.doubleTap(internal()->m_mapWrapperView.get()));
    driver.advanceClock(1.0);
    EXPECT_EQ(mapView->zoomLevel(), 18);
    // A two-finger tap goes one level out, as zoomOut does.
    ASSERT_TRUE(driver.twoFingerTap(internal()->m_mapWrapperView.get()));
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(mapView->zoomLevel(), 17);
    ASSERT_TRUE(mapView->zoomOut());
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(mapView->zoomLevel(), 16);

    // At level 3 the two-finger tap does nothing and pinching out is impossible.
    mapView->setZoomLevel(3);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(scrollView()->minimumZoomScale, 1);
    ASSERT_TRUE(mapView->zoomOut());
    driver.advanceClock(1.0);
    EXPECT_EQ(mapView->zoomLevel(), 3);
    ASSERT_TRUE(mapView->zoomIn());
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(mapView->zoomLevel(), 4);

    // With zooming off the scroll view's limits stay at 1 after a repaint.
    mapView->setZoomEnabled(false);
    const int before = paintCount;
    mapView->setZoomLevel(5);
    ASSERT_TRUE(driver.pumpUntil([&] { return paintCount > before; }));
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(scrollView()->minimumZoomScale, 1);
    EXPECT_EQ(scrollView()->maximumZoomScale, 1);
}

// An animated change to a rectangle without width or height has no zoom to
// wait for: it is applied at once, and the user's next pinch or double tap
// keeps its own outcome.
TEST_F(MapViewTest, AnEmptyAnimatedRectangleLeavesTheNextGestureItsOutcome)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const CGPoint middle = CGPointMake(kWidth / 2, kHeight / 2);
    const VIZMapRect visible = mapView->visibleMapRect();
    mapView->setVisibleMapRect(VIZMapRectMake(visible.origin.x + visible.size.width / 4,
                                              visible.origin.y + visible.size.height / 2, visible.size.width / 4, 0),
                               true);
    ASSERT_TRUE(PumpUntilPainted());
    int level = mapView->zoomLevel();
    EXPECT_EQ(level, 14) << "a quarter of the width shows two levels in";
    const _VPoint centre = state().ptCenter;
    driver.pinch(scrollView(), 1.3, middle);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(mapView->zoomLevel(), level + 1);
    EXPECT_EQ(state().ptCenter.x, centre.x);
    EXPECT_EQ(state().ptCenter.y, centre.y);

    VIZCoordinateRegion region;
    region.center = mapView->centerCoordinate();
    region.span = {0.02, 0};
    mapView->setRegion(region, true);
    ASSERT_TRUE(PumpUntilPainted());
    level = mapView->zoomLevel();
    ASSERT_TRUE(driver.doubleTap(internal()->m_mapWrapperView.get()));
    driver.advanceClock(1.0);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(mapView->zoomLevel(), level + 1);
}

// Region changes announced one after another, or one while another is
// still under way, are finished one by one: each will-change is followed by
// its did-change before the next will-change (an animated change that is
// interrupted ends at once), the run ends with a did-change, and the map
// ends where the last move asked (a gesture keeps the map where the finger
// left it, a glide that was under way does not carry it on).
TEST_F(MapViewTest, RegionChangesAlternateWillAndDidHoweverTheyOverlap)
{
    enum Kind { CentreAnimated, CentreNow, RectAnimated, RegionAnimated, RectNow, Drag, Pinch, MidGlide, Remove };
    struct Op {
        Kind kind;
        double x = 0, y = 0;  // points from the middle of the view, or a drag
    };
    struct Row {
        const char* name;
        std::vector<Op> ops;
    };
    const Row rows[] = {
        {"a centre move to where the map is", {{CentreAnimated, 0, 0}}},
        {"a centre move of a few points", {{CentreAnimated, 3, -2}}},
        {"a centre move of five points", {{CentreAnimated, -5, 5}}},
        {"a long centre move", {{CentreAnimated, 90, -60}}},
        {"two centre moves at once", {{CentreAnimated, 150, 0}, {CentreAnimated, -100, 120}}},
        {"a centre move while one glides", {{CentreAnimated, 150, 0}, {MidGlide}, {CentreAnimated, -100, 120}}},
        {"three centre moves while gliding",
         {{CentreAnimated, 150, 0}, {MidGlide}, {CentreAnimated, -100, 120}, {MidGlide}, {CentreAnimated, 60, 60}}},
        {"a short centre move while one glides", {{CentreAnimated, 150, 0}, {MidGlide}, {CentreAnimated, 3, -2}}},
        {"a move to where the map is while one glides", {{CentreAnimated, 150, 0}, {MidGlide}, {CentreAnimated, 0, 0}}},
        {"a centre set at once while one glides", {{CentreAnimated, 150, 0}, {MidGlide}, {CentreNow, -80, 40}}},
        {"a centre move after one set at once while gliding",
         {{CentreAnimated, 150, 0}, {MidGlide}, {CentreNow, -80, 40}, {CentreAnimated, 100, 100}}},
        {"a rectangle while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {RectAnimated, -40, 30}}},
        {"a rectangle set at once while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {RectNow, 40, 30}}},
        {"a region while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {RegionAnimated, 50, -50}}},
        {"a centre move while a rectangle zooms", {{RectAnimated, 40, 30}, {CentreAnimated, -120, 80}}},
        {"a rectangle while a rectangle zooms", {{RectAnimated, 40, 30}, {RectAnimated, -40, -30}}},
        {"a centre set at once while a region zooms", {{RegionAnimated, 40, 30}, {CentreNow, -60, -60}}},
        {"a drag while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {Drag, -60, 40}}},
        {"a pinch while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {Pinch}}},
        {"a centre move after a drag", {{Drag, 50, 50}, {CentreAnimated, 120, 0}}},
        {"the view taken off its window while a centre move glides", {{CentreAnimated, 150, 0}, {MidGlide}, {Remove}}},
    };
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    auto recorder = std::make_shared<RegionRecorder>();
    mapView->setDelegate(recorder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mapView->setZoomLevel(12);
        ASSERT_TRUE(PumpUntilPainted());
        recorder->calls.clear();
        _VPoint expected = state().ptCenter;
        int expectedLevel = mapView->zoomLevel();
        // The map point that many points from the middle of the view.
        auto mapPointAt = [&](double x, double y) {
            return ScreenToMap(state(), static_cast<int>(kWidth / 2 + x), static_cast<int>(kHeight / 2 + y));
        };
        auto coordinateOf = [](const _VPoint& p) {
            _VDPoint lonLat;
            MapUnitsToLonLat(&lonLat, {static_cast<double>(p.x), static_cast<double>(p.y)});
            return CLLocationCoordinate2DMake(lonLat.y, lonLat.x);
        };
        // A quarter of the view (one level in) around that point.
        auto quarterAt = [&](double x, double y) {
            const _VPoint c = mapPointAt(x, y);
            const int w = kWidth / 4 * state().nScale, h = kHeight / 4 * state().nScale;
            _VRect r;
            r.SetRect(c.x - w, c.y + h, c.x + w, c.y - h);
            return EngineRectToMapRect(r);
        };
        auto expectRect = [&](const VIZMapRect& rect) {
            const _VRect r = MapRectToEngineRect(rect);
            expected.SetPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            expectedLevel = mapView->zoomLevel() + 1;
        };
        bool removed = false;
        for (const Op& op : row.ops) {
            switch (op.kind) {
            case CentreAnimated:
            case CentreNow:
                expected = mapPointAt(op.x, op.y);
                mapView->setCenterCoordinate(coordinateOf(expected), op.kind == CentreAnimated);
                break;
            case RectAnimated:
            case RectNow: {
                const VIZMapRect rect = quarterAt(op.x, op.y);
                expectRect(rect);
                mapView->setVisibleMapRect(rect, op.kind == RectAnimated);
                break;
            }
            case RegionAnimated: {
                const VIZMapRect rect = quarterAt(op.x, op.y);
                expectRect(rect);
                mapView->setRegion(MapRectToRegion(rect), true);
                break;
            }
            case Drag:
                // The point under the finger's end comes where it began.
                expected = mapPointAt(-op.x, -op.y);
                driver.drag(scrollView(), CGPointMake(op.x, op.y));
                break;
            case Pinch:
                expected = state().ptCenter;
                ++expectedLevel;
                driver.pinch(scrollView(), 1.3, CGPointMake(kWidth / 2, kHeight / 2));
                break;
            case MidGlide: {
                // A step or two of the engine's glide (0.01 s apart), far
                // from its end.
                const _VPoint from = state().ptCenter;
                ASSERT_TRUE(driver.pumpUntil(
                    [&] {
                        driver.advanceClock(0.01);
                        return !(state().ptCenter == from);
                    },
                    10));
                break;
            }
            case Remove:
                mapView->removeFromSuperview();
                removed = true;
                break;
            }
        }
        // Until the last change has ended and the map rests where asked.
        const bool settled = driver.pumpUntil(
            [&] {
                driver.advanceClock(0.01);
                return !recorder->calls.empty() && recorder->calls.back().rfind("did", 0) == 0 &&
                       std::abs(state().ptCenter.x - expected.x) <= state().nScale &&
                       std::abs(state().ptCenter.y - expected.y) <= state().nScale;
            },
            5);
        if (removed) driver.window()->addSubview(mapView);
        driver.advanceClock(1.0);
        ASSERT_TRUE(PumpUntilPainted());
        EXPECT_TRUE(settled);
        bool alternate = !recorder->calls.empty() && recorder->calls.size() % 2 == 0;
        for (size_t i = 0; i < recorder->calls.size(); ++i)
            alternate = alternate && recorder->calls[i].rfind(i % 2 == 0 ? "will" : "did", 0) == 0;
        EXPECT_TRUE(alternate) << testing::PrintToString(recorder->calls);
        EXPECT_NEAR(state().ptCenter.x, expected.x, state().nScale);
        EXPECT_NEAR(state().ptCenter.y, expected.y, state().nScale);
        EXPECT_EQ(mapView->zoomLevel(), expectedLevel);
    }
}

// A place in the far north is centred where it is, and a point there is
// drawn at that place.
TEST_F(MapViewTest, PlacesNorthOfSeventyFiveDegreesAreCentredWhereTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    for (const CLLocationCoordinate2D& place : {CLLocationCoordinate2DMake(80, 30), CLLocationCoordinate2DMake(84.8, -60)}) {
        SCOPED_TRACE(place.latitude);
        mapView->setCenterCoordinate(place);
        ASSERT_TRUE(PumpUntilPainted());
        EXPECT_NEAR(mapView->centerCoordinate().latitude, place.latitude, 1e-5);
        EXPECT_NEAR(mapView->centerCoordinate().longitude, place.longitude, 1e-5);
        const CGPoint at = mapView->convertCoordinate_toPointToView(place, mapView.get());
        EXPECT_NEAR(at.x, kWidth / 2, 1);
        EXPECT_NEAR(at.y, kHeight / 2, 1);
    }
}

TEST_F(MapViewTest, CameraCallsClampRefuseNonFiniteRectanglesAndKeepTheSharedWindow)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    const std::pair<int, int> levels[] = {{25, 18}, {0, 3}, {3, 3}, {18, 18}, {14, 14}};
    for (const auto& [asked, got] : levels) {
        mapView->setZoomLevel(asked);
        EXPECT_EQ(mapView->zoomLevel(), got) << asked;
    }
    struct Step {
        unsigned type;
        unsigned stored;
    };
    const Step types[] = {{1, 1}, {2, 3}, {5, 1}, {4, 4}, {2, 6}, {3, 4}};
    for (const Step& step : types) {
        mapView->setMapType(step.type);
        EXPECT_EQ(mapView->mapType(), step.stored) << step.type;
    }
    mapView->setMapType(1);

    // Rectangles that cannot be shown change nothing.
    const _VPoint centre = state().ptCenter;
    const int level = mapView->zoomLevel();
    const double inf = std::numeric_limits<double>::infinity();
    for (const VIZMapRect& bad : {NullMapRect(), VIZMapRectMake(std::nan(""), 0, 10, 10), VIZMapRectMake(0, 0, inf, 1)}) {
        mapView->setVisibleMapRect(bad);
        mapView->setVisibleMapRect(bad, true);
        EXPECT_EQ(state().ptCenter.x, centre.x);
        EXPECT_EQ(state().ptCenter.y, centre.y);
        EXPECT_EQ(mapView->zoomLevel(), level);
    }
    // A padding that leaves no room stays within the world.
    const VIZMapRect fitted = mapView->mapRectThatFits(mapView->visibleMapRect(), UIEdgeInsets{208, 160, 208, 160});
    EXPECT_TRUE(MapRectIsFinite(fitted));
    EXPECT_LE(fitted.size.width, WorldMapSize().width);

    // A second map view going away does not shrink the engine window the
    // one on screen shares.
    VIZMapView::initWithFrame(CGRectMake(0, 0, 100, 100)).reset();
    _VRect client;
    static_cast<CVWnd*>(GetGlobalMan()->GetSlot(kSlotWnd))->GetClientRect(&client);
    EXPECT_NE(client.right - client.left, 5);
    mapView->setFrame(mapView->frame());
    EXPECT_TRUE(PumpUntilPainted());
}

// A map view kept in an archive, as an interface file keeps it, comes back
// with its frame, map, map type and user-location flag; a damaged
// rectangle in the archive is ignored.
TEST_F(MapViewTest, AnArchivedMapViewComesBackAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    mapView->setZoomLevel(14);
    mapView->setCenterCoordinate(CLLocationCoordinate2DMake(39.93, 116.41));
    mapView->setMapType(VIZMapTypeSatellite);
    mapView->setShowsUserLocation(true);
    const VIZMapRect shown = mapView->visibleMapRect();
    NSCoder archive;
    mapView->encodeWithCoder(archive);
    const NSData data = archive.archivedData();
    mapView->removeFromSuperview();
    mapView.reset();

    mapView = VIZMapView::initWithCoder(*NSCoder::initForReadingWithData(data));
    ASSERT_NE(mapView, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(mapView->frame(), CGRectMake(0, 0, kWidth, kHeight)));
    EXPECT_EQ(mapView->mapType(), VIZMapTypeSatellite);
    EXPECT_TRUE(mapView->showsUserLocation());
    EXPECT_EQ(mapView->zoomLevel(), 14);
    const VIZMapRect restored = mapView->visibleMapRect();
    EXPECT_NEAR(restored.origin.x, shown.origin.x, restored.size.width / kWidth);
    EXPECT_NEAR(restored.origin.y, shown.origin.y, restored.size.height / kHeight);
    EXPECT_DOUBLE_EQ(restored.size.width, shown.size.width);

    // Bad rectangles leave the map where the archive's frame put it.
    mapView->setShowsUserLocation(false);
    const _VPoint centre = state().ptCenter;
    const double nan = std::nan("");
    const double bad[][4] = {{nan, 0, 10, 10}, {0, 0, INFINITY, 1}};
    for (const auto& values : bad) {
        NSCoder damaged;
        mapView->encodeWithCoder(damaged);
        damaged.encodeBytes(values, sizeof values, "MapRect");
        auto again = VIZMapView::initWithCoder(damaged);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(state().ptCenter.x, centre.x);
        EXPECT_EQ(state().ptCenter.y, centre.y);
    }
    NSCoder shortRect;
    shortRect.encodeBytes(&shown, 31, "MapRect");
    EXPECT_NE(VIZMapView::initWithCoder(shortRect), nullptr);
    EXPECT_EQ(state().ptCenter.x, centre.x);
    EXPECT_TRUE(VIZMapView::initWithCoder(NSCoder())->frame().size.width == 0) << "no frame archived";
}

// Frames the engine cannot hold, set or archived, are clamped: the engine
// window stays within its limit.
TEST_F(MapViewTest, FramesBeyondTheEngineWindowAreClamped)
{
    ASSERT_NO_FATAL_FAILURE(ShowMap());
    auto* wnd = static_cast<mapengine::CVWnd*>(mapengine::GetGlobalMan()->GetSlot(mapengine::kSlotWnd));
    ASSERT_NE(wnd, nullptr);
    const auto windowWithinLimit = [&] {
        _VRect client;
        wnd->GetClientRect(&client);
        const int w = client.right - client.left, h = client.bottom - client.top;
        return w > 0 && h > 0 && w <= mapengine::kMaxWindowPixels && h <= mapengine::kMaxWindowPixels;
    };
    const CGRect frames[] = {CGRectMake(0, 0, 3000, 3000), CGRectMake(1e300, -1e300, 1e300, 1e300),
                             CGRectMake(-3e9, 3e9, 4e9, kHeight)};
    for (const CGRect& frame : frames) {
        SCOPED_TRACE(frame.size.width);
        mapView->setFrame(frame);
        EXPECT_TRUE(windowWithinLimit());
        const double values[4] = {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
        NSCoder archive;
        archive.encodeBytes(values, sizeof values, "UIFrame");
        EXPECT_NE(VIZMapView::initWithCoder(archive), nullptr);
        EXPECT_TRUE(windowWithinLimit());
    }
}

}  // namespace
