// Annotations and overlays on the map view over the real engine: pins in
// three colours dropped in, a tap on one opening its callout, views kept by
// the identity of their annotations and recycled into a bounded pool, pins
// standing where a fresh layout puts them however the map moved, and a
// polyline, a polygon with a hole and a circle drawn over the map.
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "mapsdk/VIZPinAnnotationView.h"
#include "mapsdk/VIZShape.h"
#include "tests/mapsdk/MapViewFixture.h"
#include "tools/snapshot/Snapshot.h"

using namespace mapengine;

namespace {

// Pins coloured by their subtitle, dropped in; overlays in the colours of
// their kind.
class PinDelegate : public VIZMapViewDelegate {
public:
    std::shared_ptr<VIZAnnotationView> mapView_viewForAnnotation(VIZMapView* map,
                                                                 const std::shared_ptr<VIZAnnotation>& a) override
    {
        const NSString kind = a->subtitle();
        const unsigned color = kind == "green"    ? VIZPinAnnotationColorGreen
                               : kind == "purple" ? VIZPinAnnotationColorPurple
                                                  : VIZPinAnnotationColorRed;
        const NSString identifier = NSString::stringWithFormat("pin-%d", static_cast<int>(color));
        auto reused = std::dynamic_pointer_cast<VIZPinAnnotationView>(map->dequeueReusableAnnotationViewWithIdentifier(identifier));
        auto pin = reused ? reused : VIZPinAnnotationView::initWithAnnotation(a, identifier);
        pin->setAnnotation(a);
        pin->setPinColor(color);
        pin->setAnimatesDrop(true);
        pin->setCanShowCallout(true);
        return pin;
    }
    void mapView_didAddAnnotationViews(VIZMapView*, const std::vector<std::shared_ptr<VIZAnnotationView>>& views) override
    {
        added += views.size();
    }
    void mapView_didSelectAnnotationView(VIZMapView*, VIZAnnotationView* view) override
    {
        calls.push_back("select " + std::string(view->annotation()->title().UTF8String()));
    }
    void mapView_didDeselectAnnotationView(VIZMapView*, VIZAnnotationView*) override { calls.push_back("deselect"); }
    void mapView_annotationViewForBubble(VIZMapView*, VIZAnnotationView* view) override
    {
        calls.push_back("bubble " + std::string(view->annotation()->title().UTF8String()));
    }
    std::shared_ptr<VIZOverlayView> mapView_viewForOverlay(VIZMapView*, const std::shared_ptr<VIZOverlay>& o) override
    {
        std::shared_ptr<VIZOverlayPathView> view;
        if (auto line = std::dynamic_pointer_cast<VIZPolyline>(o)) {
            view = VIZPolylineView::initWithPolyline(line);
            view->strokeColor = UIColor::colorWithRed(0.1, 0.3, 0.9, 1);
            view->lineWidth = 4;
        } else if (auto polygon = std::dynamic_pointer_cast<VIZPolygon>(o)) {
            view = VIZPolygonView::initWithPolygon(polygon);
            view->fillColor = UIColor::colorWithRed(0.9, 0.5, 0.1, 0.6);
            view->strokeColor = UIColor::colorWithRed(0.6, 0.3, 0.0, 1);
            view->lineWidth = 2;
        } else if (auto circle = std::dynamic_pointer_cast<VIZCircle>(o)) {
            view = VIZCircleView::initWithCircle(circle);
            view->fillColor = UIColor::colorWithRed(0.2, 0.8, 0.3, 0.5);
            view->strokeColor = UIColor::colorWithRed(0.0, 0.5, 0.1, 1);
            view->lineWidth = 2;
        }
        return view;
    }
    size_t added = 0;
    std::vector<std::string> calls;
};

class MapAnnotationsTest : public MapViewFixture {
protected:
    void SetUp() override
    {
        MapViewFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(ShowMap());
        mapView->setDelegate(pins);
    }
    // The coordinate under a point of the map view.
    CLLocationCoordinate2D At(CGFloat x, CGFloat y) const
    {
        return mapView->convertPoint_toCoordinateFromView(CGPointMake(x, y), mapView.get());
    }
    static std::shared_ptr<VIZPointAnnotation> Point(const CLLocationCoordinate2D& c, const char* title, const char* subtitle)
    {
        auto a = std::make_shared<VIZPointAnnotation>();
        a->setCoordinate(c);
        a->setTitle(title);
        a->setSubtitle(subtitle);
        return a;
    }

    std::shared_ptr<PinDelegate> pins = std::make_shared<PinDelegate>();
};

TEST_F(MapAnnotationsTest, PinsDropInAndATapOpensTheCalloutWithTitleAndSubtitle)
{
    auto red = Point(At(80, 120), "School", "red");
    auto green = Point(At(170, 220), "Home", "green");
    auto purple = Point(At(250, 320), "Park", "purple");
    mapView->addAnnotations({red, green, purple});
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(pins->added, 3u);
    auto greenView = std::dynamic_pointer_cast<VIZPinAnnotationView>(mapView->viewForAnnotation(green));
    ASSERT_NE(greenView, nullptr);
    EXPECT_EQ(greenView->pinColor(), VIZPinAnnotationColorGreen);
    driver.advanceClock(1.0);  // the drop ends
    // The pin's tip marks the coordinate.
    const CGRect f = greenView->superview()->convertRect(greenView->frame(), mapView.get());
    EXPECT_NEAR(f.origin.x + f.size.width / 2, 170, 1);
    EXPECT_NEAR(f.origin.y + f.size.height, 220, 1);
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/pins-dropped"));

    ASSERT_TRUE(driver.tap(greenView.get()));
    EXPECT_TRUE(greenView->selected());
    auto bubble = std::dynamic_pointer_cast<ActionPaopaoView>(greenView->paopaoView());
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->paopaoButton()->label()->text(), "Home");
    EXPECT_EQ(bubble->paopaoButton()->detailLabel()->text(), "green");
    EXPECT_TRUE(bubble->window());
    driver.advanceClock(1.0);  // the pop-in ends
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/callout-open"));

    // Another pin takes the selection over.
    ASSERT_TRUE(driver.tap(mapView->viewForAnnotation(purple).get()));
    const std::vector<std::string> calls = {"select Home", "deselect", "select Park"};
    EXPECT_EQ(pins->calls, calls);
    EXPECT_FALSE(bubble->window());

    // A tap on the open bubble closes it and hands its pin to the delegate.
    auto parkBubble = std::dynamic_pointer_cast<PaopaoBaseView>(mapView->viewForAnnotation(purple)->paopaoView());
    ASSERT_NE(parkBubble, nullptr);
    driver.advanceClock(1.0);
    ASSERT_TRUE(driver.tap(parkBubble->paopaoButton()));
    EXPECT_FALSE(mapView->viewForAnnotation(purple)->selected());
    EXPECT_FALSE(parkBubble->window());
    const std::vector<std::string> after = {"select Home", "deselect", "select Park", "deselect", "bubble Park"};
    EXPECT_EQ(pins->calls, after);
}

// A single tap on the map goes through the engine's hit test as a press
// that leaves the map where it is, and closes the open callout.
TEST_F(MapAnnotationsTest, ATapOnTheMapClosesTheCalloutAndLeavesTheMapInPlace)
{
    auto home = Point(At(160, 200), "Home", "green");
    mapView->addAnnotation(home);
    ASSERT_TRUE(PumpUntilPainted());
    driver.advanceClock(1.0);
    ASSERT_TRUE(driver.tap(mapView->viewForAnnotation(home).get()));
    ASSERT_TRUE(mapView->viewForAnnotation(home)->selected());
    const mapengine::_VPoint centre = state().ptCenter;

    ASSERT_TRUE(driver.tapAt(mapView->convertPoint(CGPointMake(60, 330), nullptr)));
    driver.advanceClock(TapDetectingView::kSingleTapDelay);
    EXPECT_FALSE(mapView->viewForAnnotation(home)->selected());
    EXPECT_EQ(pins->calls, (std::vector<std::string>{"select Home", "deselect"}));
    EXPECT_EQ(control()->IsPressPending(), 0) << "the press was completed";
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_EQ(state().ptCenter.x, centre.x);
    EXPECT_EQ(state().ptCenter.y, centre.y);
}

// A pin recoloured by its screen, which then asks the map to redraw, keeps
// its place.
TEST_F(MapAnnotationsTest, ARecolouredPinStaysWhereItIs)
{
    auto home = Point(At(170, 220), "Home", "green");
    mapView->addAnnotation(home);
    ASSERT_TRUE(PumpUntilPainted());
    driver.advanceClock(1.0);
    auto pin = std::dynamic_pointer_cast<VIZPinAnnotationView>(mapView->viewForAnnotation(home));
    ASSERT_NE(pin, nullptr);
    const CGRect before = pin->frame();
    const auto green = pin->image();
    pin->setPinColor(VIZPinAnnotationColorRed);
    mapView->setNeedsDisplay();
    EXPECT_NE(pin->image(), green);
    EXPECT_EQ(pin->frame().origin.x, before.origin.x);
    EXPECT_EQ(pin->frame().origin.y, before.origin.y);
    EXPECT_GT(mapView->displayRequests(), 0u);
}

// The layout pass leaves a view alone while its annotation's point has not
// moved; whatever else changed the view or moved the annotation between
// two repaints, the next one puts the view back on the map at its place.
TEST_F(MapAnnotationsTest, APinChangedBetweenRepaintsIsPlacedAgain)
{
    auto home = Point(At(170, 220), "Home", "green");
    mapView->addAnnotation(home);
    ASSERT_TRUE(PumpUntilPainted());
    driver.advanceClock(1.0);  // the drop ends
    auto view = mapView->viewForAnnotation(home);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* change;
        std::function<void()> apply;
        CGPoint at;  // where the annotation then is, in the map view
    };
    const Case cases[] = {
        {"moved by hand", [&] { view->setFrame(CGRectOffset(view->frame(), 30, -40)); }, {170, 220}},
        {"moved by its centre", [&] { view->setCenter(CGPointMake(view->center().x - 25, view->center().y + 15)); }, {170, 220}},
        {"resized", [&] { view->setBounds(CGRectMake(0, 0, 60, 20)); }, {170, 220}},
        {"centre offset changed", [&] { view->setCenterOffset(CGPointMake(7, -3)); }, {170, 220}},
        {"taken off the map", [&] { view->removeFromSuperview(); }, {170, 220}},
        {"annotation moved", [&] { home->setCoordinate(At(90, 300)); }, {90, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        mapView->setNeedsDisplay();  // a repaint that changes nothing
        c.apply();
        mapView->setNeedsDisplay();
        ASSERT_EQ(view->superview(), scrollView());
        const CGRect f = scrollView()->convertRect(view->frame(), mapView.get());
        EXPECT_NEAR(f.origin.x + f.size.width / 2 - view->centerOffset().x, c.at.x, 1);
        EXPECT_NEAR(f.origin.y + f.size.height / 2 - view->centerOffset().y, c.at.y, 1);
    }
}

// A screen's delegate that hands back the view it made for an annotation
// while that view still shows it, and otherwise reuses a pooled one.
class KeepingDelegate : public VIZMapViewDelegate {
public:
    std::shared_ptr<VIZAnnotationView> mapView_viewForAnnotation(VIZMapView* map,
                                                                 const std::shared_ptr<VIZAnnotation>& a) override
    {
        auto& kept = made[a.get()];
        if (kept && kept->annotation() == a) return kept;
        auto view = map->dequeueReusableAnnotationViewWithIdentifier("pin");
        if (!view) view = VIZPinAnnotationView::initWithAnnotation(a, "pin");
        view->setAnnotation(a);
        view->setCanShowCallout(true);
        kept = view;
        return view;
    }
    std::map<const VIZAnnotation*, std::shared_ptr<VIZAnnotationView>> made;
};

// Each step of a screen's work with its pins, and after every step the map
// shows exactly the screen's annotations: one view each in the layout area,
// every view at its annotation's point, no view shown for two or shown
// while pooled.
TEST_F(MapAnnotationsTest, AfterEveryStepThePinsShownAreTheApplicationsAnnotationsAtTheirPoints)
{
    auto keeping = std::make_shared<KeepingDelegate>();
    mapView->setDelegate(keeping);
    auto a = Point(At(80, 120), "A", "red");
    auto b = Point(At(170, 220), "B", "red");
    auto c = Point(At(250, 320), "C", "red");
    auto d = Point(At(120, 300), "D", "red");
    auto e = Point(At(200, 90), "E", "red");
    std::vector<std::shared_ptr<VIZAnnotation>> mine;  // what the screen has put on the map
    auto add = [&](const std::shared_ptr<VIZAnnotation>& x) {
        mapView->addAnnotation(x);
        if (std::find(mine.begin(), mine.end(), x) == mine.end()) mine.push_back(x);
    };
    auto remove = [&](const std::shared_ptr<VIZAnnotation>& x) {
        mapView->removeAnnotation(x);
        mine.erase(std::remove(mine.begin(), mine.end(), x), mine.end());
    };
    struct Step {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"add", [&] { add(a), add(b), add(c); }},
        {"add twice", [&] { add(a); }},
        {"remove", [&] { remove(a); }},
        {"remove one of two", [&] { add(d), add(a), remove(d); }},
        {"add a list holding one twice", [&] { mapView->addAnnotations({d, d}), mine.push_back(d); }},
        {"change coordinate", [&] { b->setCoordinate(At(140, 260)), mapView->setNeedsDisplay(); }},
        {"move by the application",
         [&] {
             auto view = mapView->viewForAnnotation(c);
             view->setCenter(CGPointMake(view->center().x + 25, view->center().y - 35));
             mapView->setNeedsDisplay();
         }},
        {"select", [&] { mapView->selectAnnotation(b, false); }},
        {"deselect", [&] { mapView->deselectAnnotation(b, false); }},
        {"reuse", [&] { remove(c), add(e); }},
        {"pan", [&] { driver.drag(scrollView(), CGPointMake(-60, 30)); }},
        {"zoom", [&] { driver.pinch(scrollView(), 1.3, CGPointMake(kWidth / 2, kHeight / 2)); }},
        {"fling", [&] { driver.fling(scrollView(), CGPointMake(40, -20), CGPointMake(400, -200)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        driver.advanceClock(2.0);  // drops and glides end
        ASSERT_TRUE(PumpUntilPainted());

        const auto& onMap = mapView->annotations();
        EXPECT_EQ(std::set<std::shared_ptr<VIZAnnotation>>(onMap.begin(), onMap.end()),
                  std::set<std::shared_ptr<VIZAnnotation>>(mine.begin(), mine.end()));
        EXPECT_EQ(onMap.size(), mine.size());

        std::set<VIZAnnotation*> shown;
        for (const auto& sub : scrollView()->subviews()) {
            auto view = std::dynamic_pointer_cast<VIZAnnotationView>(sub);
            if (!view) continue;
            ASSERT_NE(view->annotation(), nullptr) << "a pin without an annotation";
            EXPECT_TRUE(std::count(mine.begin(), mine.end(), view->annotation()))
                << "a pin for " << view->annotation()->title().UTF8String();
            EXPECT_TRUE(shown.insert(view->annotation().get()).second)
                << "two pins for " << view->annotation()->title().UTF8String();
            const auto& pool = internal()->_reuseAnnotationViews;
            EXPECT_EQ(std::find(pool.begin(), pool.end(), view), pool.end()) << "a shown pin in the pool";
        }
        UIView* area = internal()->m_mapWrapperView.get();
        for (const auto& x : mine) {
            const std::string title = x->title().UTF8String();
            if (!area->pointInside(mapView->convertCoordinate_toPointToView(x->coordinate(), area), nullptr)) continue;
            auto view = mapView->viewForAnnotation(x);
            ASSERT_NE(view, nullptr) << title;
            EXPECT_EQ(view->superview(), scrollView()) << title;
            const CGPoint at = mapView->convertCoordinate_toPointToView(x->coordinate(), mapView.get());
            const CGRect f = scrollView()->convertRect(view->frame(), mapView.get());
            EXPECT_NEAR(f.origin.x + f.size.width / 2 - view->centerOffset().x, at.x, 1) << title;
            EXPECT_NEAR(f.origin.y + f.size.height / 2 - view->centerOffset().y, at.y, 1) << title;
        }
    }
    EXPECT_TRUE(mapView->viewForAnnotation(e) != nullptr);
}

// Pins of several sizes, each standing off its point by a fraction of a
// point, so that a view shifted with the map must round as one laid out
// afresh does. Named by their titles, which are their numbers.
class OddPinsDelegate : public VIZMapViewDelegate {
public:
    std::shared_ptr<VIZAnnotationView> mapView_viewForAnnotation(VIZMapView*,
                                                                 const std::shared_ptr<VIZAnnotation>& a) override
    {
        const int n = std::atoi(a->title().UTF8String());
        auto view = VIZAnnotationView::initWithAnnotation(a, NSString());
        view->setBounds(CGRectMake(0, 0, 9 + n % 4 * 5, 15 + n % 3 * 7));
        view->setCenterOffset(CGPointMake(0.25 * (n % 5), -view->bounds().size.height / 2 - 0.3 * (n % 2)));
        view->setDraggable(true);
        return view;
    }
};

// Each shown pin's frame in the scroll view, by its annotation's title.
std::map<std::string, CGRect> shownFrames(UIView* scrollView)
{
    std::map<std::string, CGRect> frames;
    for (const auto& sub : scrollView->subviews())
        if (auto view = std::dynamic_pointer_cast<VIZAnnotationView>(sub); view && view->annotation())
            frames[view->annotation()->title().UTF8String()] = view->frame();
    return frames;
}

// However the map moved, and whatever happened to the pins meanwhile, they
// stand exactly where a layout of the same pins afresh puts them.
TEST_F(MapAnnotationsTest, AfterAMoveThePinsStandWhereAFreshLayoutPutsThem)
{
    auto odd = std::make_shared<OddPinsDelegate>();
    mapView->setDelegate(odd);
    std::vector<std::shared_ptr<VIZAnnotation>> grid;  // over the map and past its edges
    for (int i = 0; i < 48; ++i)
        grid.push_back(Point(At(-90 + i % 8 * 67.3, -70 + i / 8 * 97.1), std::to_string(i).c_str(), "red"));
    mapView->addAnnotations(grid);
    // Every pin's view made anew and placed; the pass after it, which calls
    // no delegate, leaves the map trusting what it kept of them.
    const auto layOutAfresh = [&] {
        const auto all = mapView->annotations();
        mapView->removeAnnotations(all);
        mapView->addAnnotations(all);
        mapView->setNeedsDisplay();
        return shownFrames(scrollView());
    };
    const auto viewOf = [&](const char* title) {
        for (const auto& a : mapView->annotations())
            if (a->title() == title) return mapView->viewForAnnotation(a);
        return std::shared_ptr<VIZAnnotationView>();
    };
    const auto moveTo = [&](CGFloat x, CGFloat y) {
        mapView->setCenterCoordinate(At(x, y), false);
        return PumpUntilPainted();
    };
    struct Case {
        const char* name;
        std::function<bool()> apply;  // false when the step could not be made or the map never came to rest
    };
    const Case cases[] = {
        {"a pin dragged, then the map moved",
         [&] {
             // A pin well inside the map, where a finger can take it.
             std::shared_ptr<VIZAnnotationView> view;
             CGPoint at{};
             for (const auto& a : mapView->annotations()) {
                 view = mapView->viewForAnnotation(a);
                 at = view ? scrollView()->convertPoint(view->center(), driver.window()) : CGPointZero;
                 if (view && CGRectContainsPoint(CGRectInset(mapView->frame(), 50, 50), at)) break;
                 view = nullptr;
             }
             if (!view) return false;
             const CLLocationCoordinate2D was = view->annotation()->coordinate();
             // Held past the scroll view's delay (UIScrollView's
             // kContentTouchesDelay, measured on the device) so the pin
             // hears of the finger, as a hand that picks up a pin does.
             driver.touchDown(at);
             driver.advanceClock(UIScrollView::kContentTouchesDelay + 0.05);
             driver.touchMove(CGPointMake(at.x + 8, at.y + 12));
             driver.touchMove(CGPointMake(at.x + 37, at.y + 21));
             driver.touchUp();
             driver.advanceClock(1.0);  // the set-down ends
             const CLLocationCoordinate2D now = view->annotation()->coordinate();
             if (now.latitude == was.latitude && now.longitude == was.longitude) return false;
             return moveTo(180, 190);
         }},
        {"moved", [&] { return moveTo(200, 150); }},
        {"moved twice", [&] { return moveTo(120, 260) && moveTo(230, 170); }},
        {"moved so far that pins leave the area and others come", [&] { return moveTo(160 + 2.6 * kWidth, 208); }},
        {"moved, then zoomed in and out",
         [&] {
             if (!moveTo(140, 230)) return false;
             mapView->setZoomLevel(mapView->zoomLevel() + 1);
             if (!PumpUntilPainted()) return false;
             mapView->setZoomLevel(mapView->zoomLevel() - 2);
             return PumpUntilPainted();
         }},
        {"a pin moved by its centre, then the map moved",
         [&] {
             auto view = viewOf("27");
             if (!view) return false;
             view->setCenter(CGPointMake(view->center().x + 13.5, view->center().y - 6));
             return moveTo(150, 220);
         }},
        {"a pin added and one taken off as the map glides",
         [&] {
             mapView->setCenterCoordinate(At(100, 120), true);
             driver.advanceClock(0.1);
             mapView->addAnnotation(Point(At(150, 200), "48", "red"));
             mapView->removeAnnotation(grid[35]);
             driver.advanceClock(2.0);
             return PumpUntilPainted();
         }},
        {"a selected pin moved", [&] {
             mapView->selectAnnotation(grid[28], false);
             return moveTo(170, 230);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layOutAfresh();
        ASSERT_TRUE(c.apply());
        const auto shown = shownFrames(scrollView());
        const auto fresh = layOutAfresh();
        ASSERT_GT(fresh.size(), 8u);
        for (const auto& [title, frame] : fresh) {
            ASSERT_TRUE(shown.count(title)) << "pin " << title << " is not shown";
            const CGRect was = shown.at(title);
            EXPECT_TRUE(was == frame) << "pin " << title << " at " << was.origin.x << "," << was.origin.y << " "
                                      << was.size.width << "x" << was.size.height << ", afresh " << frame.origin.x << ","
                                      << frame.origin.y;
        }
        EXPECT_EQ(shown.size(), fresh.size());
    }
}

TEST_F(MapAnnotationsTest, ViewsBelongToTheirOwnAnnotationsAndThePoolStaysBounded)
{
    // Many annotations at one place: each gets a view of its own.
    std::vector<std::shared_ptr<VIZAnnotation>> many;
    for (int i = 0; i < 120; ++i) many.push_back(Point(At(160, 200), "Same", i % 2 ? "green" : "red"));
    mapView->addAnnotations(many);
    ASSERT_TRUE(PumpUntilPainted());
    std::set<VIZAnnotationView*> views;
    for (const auto& a : many) {
        auto view = mapView->viewForAnnotation(a);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->annotation(), a);
        views.insert(view.get());
    }
    EXPECT_EQ(views.size(), many.size());

    // Removing them all (handing the map its own list) pools at most 50
    // views; new annotations reuse them.
    mapView->removeAnnotations(mapView->annotations());
    EXPECT_TRUE(mapView->annotations().empty());
    EXPECT_EQ(internal()->_reuseAnnotationViews.size(), VIZMapViewInternal::kMaxReuseViews);
    auto again = Point(At(100, 100), "Again", "green");
    mapView->addAnnotation(again);
    ASSERT_TRUE(PumpUntilPainted());
    EXPECT_TRUE(views.count(mapView->viewForAnnotation(again).get()));
    EXPECT_EQ(internal()->_reuseAnnotationViews.size(), VIZMapViewInternal::kMaxReuseViews - 1);
}

TEST_F(MapAnnotationsTest, APolylineAPolygonWithAHoleAndACircleAreDrawnOverTheMap)
{
    const CLLocationCoordinate2D line[] = {At(30, 60), At(120, 110), At(200, 70), At(290, 140)};
    const CLLocationCoordinate2D outer[] = {At(40, 200), At(180, 180), At(200, 330), At(60, 360)};
    const CLLocationCoordinate2D hole[] = {At(90, 240), At(140, 235), At(145, 290), At(95, 300)};
    auto polygon = VIZPolygon::polygonWithCoordinates(outer, 4, {VIZPolygon::polygonWithCoordinates(hole, 4)});
    auto circle = VIZCircle::circleWithCenterCoordinate(At(250, 280), 1500);
    mapView->addOverlays({VIZPolyline::polylineWithCoordinates(line, 4), polygon, circle});
    ASSERT_TRUE(PumpUntilPainted());
    for (const auto& o : mapView->overlays()) {
        auto view = mapView->viewForOverlay(o);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->superview(), internal()->m_mapView.get());
    }
    EXPECT_TRUE(snapshot::viewMatchesExpected(mapView.get(), "tests/mapsdk/snapshots/overlays"));

    // Handing the map its own list removes every overlay and its view.
    mapView->removeOverlays(mapView->overlays());
    EXPECT_TRUE(mapView->overlays().empty());
    EXPECT_EQ(mapView->viewForOverlay(polygon), nullptr);
    EXPECT_EQ(mapView->viewForOverlay(circle), nullptr);
}

}  // namespace

// A coordinate that is no number, or infinite, converts to a point off the
// screen at every level, and a pin placed at one shows nowhere.
TEST_F(MapAnnotationsTest, ACoordinateThatIsNoNumberIsOffTheScreenAndItsPinShowsNowhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const CLLocationCoordinate2D odd[] = {{nan, 116.4}, {39.9, nan}, {inf, 116.4}, {39.9, -inf}, {nan, nan}};
    auto lost = Point(odd[0], "Lost", "red");
    auto home = Point(At(160, 240), "Home", "green");
    mapView->addAnnotations({lost, home});
    for (int level : {3, 12, 18}) {
        SCOPED_TRACE(level);
        mapView->setCenterCoordinate(home->coordinate());
        mapView->setZoomLevel(level);
        ASSERT_TRUE(PumpUntilPainted());
        for (const CLLocationCoordinate2D& c : odd) {
            const CGPoint at = mapView->convertCoordinate_toPointToView(c, mapView.get());
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
            EXPECT_FALSE(CGRectContainsPoint(mapView->bounds(), at)) << at.x << "," << at.y;
        }
        const auto view = mapView->viewForAnnotation(lost);
        EXPECT_TRUE(!view || !view->superview());
        ASSERT_NE(mapView->viewForAnnotation(home), nullptr);
        EXPECT_EQ(mapView->viewForAnnotation(home)->superview(), scrollView());
    }
}
