/*
 * Shows the engine's shared map control as a view and hands content, annotations and overlays to
 * its VIZMapViewInternal. Points of the view become pixels, then engine units, then plane points
 * or degrees. Region changes are announced by regionWillChange and closed by regionDidChange, with
 * _regionChange holding the one under way. While registered, the view hears the engine's
 * notifications, which drive repaints, the end of glides and annotation updates. The engine window
 * is shared too, so the live views are tracked to decide when it may shrink.
 */
#include "mapsdk/VIZMapView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/base/VGlobalMan.h"
#include "engine/root/EngineRoot.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapView.h"
#include "engine/model/Projection.h"
#include "mapsdk/EngineMsgDispatcher.h"
#include "mapsdk/VIZUserLocation.h"
#include "mapsdk/VIZMapViewInternal.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"

using namespace mapengine;

namespace {

// Null before the engine is up and after the control is torn down. The root is asked for only when
// a global manager exists.
CMapControl* mapControl()
{
    CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr;
    return root ? root->m_pMapControl : nullptr;
}

void postRepaint()
{
    // Only queues the message, so callers return before the map is drawn again. Without an engine
    // nothing happens.
    if (CEngineRoot* root = GetGlobalMan() ? GetEngineRoot() : nullptr) root->m_msgMan.PostMessage(2, kMsgRepaint, 0, 0);
}

// The map views alive: a view going away shrinks the shared engine window
// only when no other one is on screen.
std::set<VIZMapView*>& liveViews()
{
    // Raw pointers that keep no view alive: make() adds a view and the destructor takes it out.
    static std::set<VIZMapView*> views;
    return views;
}

// The engine point under a point of the view (in points).
_VPoint engineMapPoint(CGPoint p)
{
    // The fraction of a point is cut before the scaling: (10.7, 20.2) on a double-density screen
    // is pixel (20, 40), not (21, 40).
    const _VPoint px = ScalePointToPixels(SaturateToInt(p.x), SaturateToInt(p.y));
    return ScreenToMap(GetMapViewState(), px.x, px.y);
}

CGPoint viewPoint(const _VPoint& screen)
{
    const _VPoint p = ScalePixelsToPoints(screen.x, screen.y);
    return CGPointMake(p.x, p.y);
}

}  // namespace

// ---- Creation -------------------------------------------------------------------

std::shared_ptr<VIZMapView> VIZMapView::make(CGRect frame, bool adjust)
{
    // Without a global manager there is nothing to draw from, so a VIZMapManager must have been
    // made first.
    if (!GetGlobalMan()) return nullptr;
    auto view = UIView::initWithFrame<VIZMapView>(frame);
    view->setUserInteractionEnabled(true);
    view->setMultipleTouchEnabled(true);
    // The order matters: registerNotification does nothing until _internal is set, and the window
    // and map control are made before the location control and before any notification can arrive.
    view->_internal = VIZMapViewInternal::initSubView(view.get());
    view->_internal->initWindowAndMapControl();
    view->_internal->initLocationControl();
    view->registerNotification();
    liveViews().insert(view.get());
    // init() passes false, so its empty frame never sizes the engine window; setFrame or the move
    // to a window does that later.
    if (adjust) view->_internal->adjustMapWindowWithFrame(frame);
    return view;
}

std::shared_ptr<VIZMapView> VIZMapView::init() { return make(CGRectZero, false); }

std::shared_ptr<VIZMapView> VIZMapView::initWithFrame(CGRect frame) { return make(frame, true); }

namespace {

const NSString kMapRectKey("MapRect");
const NSString kMapTypeKey("MapType");
const NSString kShowLocationKey("MAP_SHOW_LOCATION");

}  // namespace

std::shared_ptr<VIZMapView> VIZMapView::initWithCoder(const NSCoder& coder)
{
    auto view = make(UIView::frameWithCoder(coder), true);
    if (!view) return nullptr;
    if (coder.containsValueForKey(kMapRectKey)) {
        NSUInteger length = 0;
        const uint8_t* bytes = coder.decodeBytesForKey(kMapRectKey, &length);
        double values[4];
        // Only a block of exactly four doubles, 32 bytes, is accepted; otherwise the view keeps
        // the rectangle it has. The copy avoids reading doubles through a byte pointer that may
        // not be aligned, and the setter drops values that are not finite.
        if (bytes && length == sizeof values) {
            std::memcpy(values, bytes, sizeof values);
            view->setVisibleMapRect(VIZMapRectMake(values[0], values[1], values[2], values[3]));
        }
    }
    if (coder.containsValueForKey(kMapTypeKey)) view->setMapType(static_cast<unsigned>(coder.decodeIntForKey(kMapTypeKey)));
    if (coder.containsValueForKey(kShowLocationKey)) view->setShowsUserLocation(coder.decodeBoolForKey(kShowLocationKey));
    return view;
}

void VIZMapView::encodeWithCoder(NSCoder& coder) const
{
    UIView::encodeWithCoder(coder);
    const VIZMapRect rect = visibleMapRect();
    // The order of the four values must match the one initWithCoder reads them in.
    const double values[4] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    coder.encodeBytes(values, sizeof values, kMapRectKey);
    coder.encodeInt(static_cast<int>(mapType()), kMapTypeKey);
    coder.encodeBool(showsUserLocation(), kShowLocationKey);
}

VIZMapView::~VIZMapView()
{
    unRegisterNotification();
    // Taken out before the search below, so this dying view is not looked at when asking whether
    // another one is shown.
    liveViews().erase(this);
    if (!_internal) return;
    const bool othersShown =
        std::any_of(liveViews().begin(), liveViews().end(), [](VIZMapView* v) { return v->window() != nullptr; });
    // With no other view in a window, the shared engine window is cut down to 5 by 5. Otherwise
    // its size is left to the view still showing it.
    if (!othersShown) _internal->adjustMapWindowWithFrame(CGRectMake(0, 0, 5, 5));
    _internal->m_mapView->removeFromSuperview();
    _internal->m_mapWrapperView->removeFromSuperview();
    _internal->m_scrollView->removeFromSuperview();
    _internal->m_logo->removeFromSuperview();
}

void VIZMapView::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    // A frame set while the view is still being created reaches only UIView; make() sizes the
    // engine window itself.
    if (!_internal) return;
    _internal->layoutForFrame(frame);
    _internal->adjustMapWindowWithFrame(frame);
}

void VIZMapView::willMoveToWindow(UIWindow* newWindow)
{
    UIView::willMoveToWindow(newWindow);
    if (!newWindow) {
        // Off screen it hears no engine end: a change under way ends now,
        // at the place it was going to.
        finishRegionChange(true);
        return unRegisterNotification();
    }
    registerNotification();
    if (!_internal) return;
    // The engine window and map control are shared, so another view may have changed them while
    // this one was away. Size, map type and user location are applied again on the way back.
    _internal->adjustMapWindowWithFrame(frame());
    setMapType(mapType());
    setShowsUserLocation(showsUserLocation());
}

std::shared_ptr<VIZMapViewDelegate> VIZMapView::delegate() const { return _internal->mapViewDelegate(); }

void VIZMapView::setDelegate(const std::shared_ptr<VIZMapViewDelegate>& delegate)
{
    _internal->_mapViewDelegate = delegate;
}

// ---- Notifications --------------------------------------------------------------

void VIZMapView::registerNotification()
{
    // A second registration would deliver each notification twice. Because registering waits for
    // _internal, the handlers below use it without testing it.
    if (!_internal || _registered) return;
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(this, NX_SEL0(VIZMapView, onNotificationMainMapPaint), kMainMapPaintNotification, nullptr);
    center->addObserver(this, NX_SEL(VIZMapView, onNotificationLocationFail), "NotificationLocationFail", nullptr);
    center->addObserver(this, NX_SEL(VIZMapView, onNotificationLocationDidUpdate), kNotificationLocationDidUpdate,
                        nullptr);
    center->addObserver(this, NX_SEL0(VIZMapView, onNotificationEngineAnimationBegin),
                        kNotificationEngineAnimationBegin, nullptr);
    center->addObserver(this, NX_SEL0(VIZMapView, onNotificationEngineAnimationEnd), kNotificationEngineAnimationEnd,
                        nullptr);
    center->addObserver(this, NX_SEL0(VIZMapView, onNotificationClearPaopao), kNotificationClearPaopao, nullptr);
    center->addObserver(this, NX_SEL(VIZMapView, onNotificationUpdateAnnotationCoordinate),
                        kNotificationUptateAnnotationCoordinate, nullptr);
    center->addObserver(this, NX_SEL(VIZMapView, onNotificationSelectAnnotationView),
                        kNotificationSelectAnnotationView, nullptr);
    _registered = true;
}

void VIZMapView::unRegisterNotification()
{
    if (!_registered) return;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    _registered = false;
}

void VIZMapView::onNotificationMainMapPaint()
{
    // Never waits for the main thread: an engine thread the main thread
    // waits for may post.
    if (!NSThread::isMainThread()) {
        // The view may be gone by the time the block runs, so the block holds it weakly and then
        // does nothing.
        std::weak_ptr<UIView> weak = self();
        NSThread::performBlockOnMainThread([weak] {
            if (auto view = std::static_pointer_cast<VIZMapView>(weak.lock())) view->updateMap();
        }, false);
        return;
    }
    updateMap();
}

void VIZMapView::onNotificationLocationFail(const id& notification)
{
    auto note = std::static_pointer_cast<NSNotification>(notification);
    auto info = note->userInfo();
    auto it = info.find("error");
    // The delegate is told of the failure even when the notification carries no error; it then
    // gets null.
    if (auto d = delegate()) d->mapView_didFailToLocateUserWithError(this, it == info.end() ? nullptr : it->second);
}

void VIZMapView::onNotificationLocationDidUpdate(const id& notification)
{
    auto note = std::static_pointer_cast<NSNotification>(notification);
    auto d = delegate();
    // Each registered view hears the update, so only the one whose own user location posted it
    // passes it on.
    if (d && note->object() && note->object() == _internal->_userLocation) {
        d->mapView_didUpdateUserLocation(this, _internal->_userLocation.get());
    }
}

void VIZMapView::onNotificationEngineAnimationBegin() { _internal->forbiddenUserInputForMap(); }

void VIZMapView::onNotificationEngineAnimationEnd()
{
    // Input comes back at any engine end, while did-change below is sent only if this view has a
    // glide under way.
    _internal->restoreUserInputForMap();
    // The end of this view's glide; every view hears every engine end.
    if (_regionChange == RegionChange::Glide) regionDidChange(true);
}

void VIZMapView::onNotificationClearPaopao() { _internal->clearPaopao(); }

namespace {

std::shared_ptr<VIZAnnotationView> viewOf(const id& notification)
{
    auto info = std::static_pointer_cast<NSNotification>(notification)->userInfo();
    auto it = info.find("view");
    // Null both when the entry is missing and when it is not an annotation view.
    return it == info.end() ? nullptr : std::dynamic_pointer_cast<VIZAnnotationView>(it->second);
}

}  // namespace

void VIZMapView::onNotificationUpdateAnnotationCoordinate(const id& notification)
{
    if (auto view = viewOf(notification)) _internal->updateAnnotationCoordinate(view.get());
}

void VIZMapView::onNotificationSelectAnnotationView(const id& notification)
{
    // Only a view of this map.
    auto view = viewOf(notification);
    auto annotation = view ? view->annotation() : nullptr;
    // Another map may show the same annotation through a view of its own, so the view itself is
    // compared, not just the annotation.
    if (annotation && _internal->viewForAnnotation(annotation.get()) == view)
        _internal->selectAnnotationView(view.get(), true, true);
}

// ---- Paint ----------------------------------------------------------------------

void VIZMapView::updateMap()
{
    // UIView may ask for a redraw before make() has set _internal, and a view may outlive the
    // engine.
    if (!_internal || !GetGlobalMan()) return;
    UIScrollView* sv = _internal->m_scrollView.get();
    // An animated zoom (a double tap, a two-finger tap, an animated region)
    // waits too: a repaint puts the content back at scale 1, which would
    // undo the zoom before its end takes it; its end repaints.
    if (sv->zooming() || sv->dragging() || sv->decelerating() || _internal->zoomAnimating()) {
        // The picture is the engine's bitmap, read in place, which the engine
        // has just drawn again (a tile that came): it shows as it is now,
        // while the gesture keeps the content where the fingers hold it.
        _internal->m_mapView->setNeedsDisplay();
        return;
    }
    // Overlays and annotation views are brought up to date before the new picture is shown, so
    // that they match it.
    _internal->checkOverlayViews();
    _internal->checkAnnotationViews();
    _internal->showScreenBitmap();
}

void VIZMapView::setNeedsDisplay()
{
    UIView::setNeedsDisplay();
    // A redraw asked for by a screen (a pin recoloured, say) lays the views
    // out again at once: a pin whose image changed sits at its place.
    if (GetGlobalMan() && GetGlobalMan()->GetSlot(kSlotWnd)) updateMap();
}

// ---- Camera ---------------------------------------------------------------------

void VIZMapView::regionWillChange(bool animated, RegionChange how)
{
    // Any change still open is closed first, so the delegate hears its did-change before the next
    // will-change. The new kind is stored before the delegate is called: a delegate that starts
    // another change from there finds this one and ends it properly.
    finishRegionChange(false);
    _regionChange = how;
    if (auto d = delegate()) d->mapView_regionWillChangeAnimated(this, animated);
}

void VIZMapView::regionDidChange(bool animated)
{
    // A change that was already cut short is not reported again when its normal end arrives, for
    // instance after a delegate started another one meanwhile.
    if (_regionChange == RegionChange::None) return;
    // Cleared before the delegate is called, so a change it starts from did-change is neither
    // taken for this one nor wiped out afterwards.
    _regionChange = RegionChange::None;
    if (auto d = delegate()) d->mapView_regionDidChangeAnimated(this, animated);
}

// An animated change cut short ends before anything else is announced, as
// it would have ended by itself: the map rests, then did-change (YES).
void VIZMapView::finishRegionChange(bool atTarget)
{
    switch (_regionChange) {
    case RegionChange::None:
        return;
    case RegionChange::Glide:
        // Leaving the window passes 1, a new change taking over passes 0. Should the stop itself
        // bring the engine's end notification, the call at the bottom finds nothing left to
        // report.
        if (CMapControl* control = mapControl()) control->StopGlide(atTarget ? 1 : 0);
        break;
    case RegionChange::Zoom:
        _internal->settleAnimatedZoom();
        break;
    // Nothing is running in the engine for these two, so only the did-change is owed.
    case RegionChange::AtOnce:
    case RegionChange::Gesture:
        break;
    }
    regionDidChange(true);
}

unsigned VIZMapView::mapType() const { return _internal->m_MapType; }

// The argument works as a command more than as a value: the two base types replace what is stored,
// the traffic type is added to it, and anything else takes traffic away.
void VIZMapView::setMapType(unsigned type)
{
    // A reference, so the assignments below write straight into _internal.
    unsigned& stored = _internal->m_MapType;
    CMapControl* control = mapControl();
    switch (type) {
    case VIZMapTypeStandard:
        stored = type;
        MapShowLayer(control, 1, 1);
        break;
    case VIZMapTypeTrafficOn:
        stored |= VIZMapTypeTrafficOn;
        MapShowLayer(control, 3, 1);
        break;
    case VIZMapTypeSatellite:
        stored = type;
        MapShowLayer(control, 2, 1);
        break;
    default:
        // Clears the traffic bit alone and keeps the base type, so satellite with traffic goes
        // back to plain satellite.
        stored &= ~static_cast<unsigned>(VIZMapTypeTrafficOn);
        MapShowLayer(control, 3, 0);
        break;
    }
    postRepaint();
}

VIZMapRect VIZMapView::visibleMapRect() const { return EngineRectToMapRect(GetMapViewState().rcVisible); }

void VIZMapView::setVisibleMapRect(const VIZMapRect& rect)
{
    // Tested before anything is announced, so NullMapRect or a NaN moves nothing and the delegate
    // hears nothing.
    if (!MapRectIsFinite(rect)) return;
    regionWillChange(false, RegionChange::AtOnce);
    _internal->setVisibleMapRect(rect, false);
    regionDidChange(false);
}

void VIZMapView::setVisibleMapRect(const VIZMapRect& rect, bool animated)
{
    if (!MapRectIsFinite(rect)) return;
    // Animated, the content's zoom announces it and reports its end.
    if (!animated) regionWillChange(false, RegionChange::AtOnce);
    _internal->setVisibleMapRect(rect, animated);
    if (!animated) regionDidChange(false);
}

void VIZMapView::setVisibleMapRect(const VIZMapRect& rect, const UIEdgeInsets& padding, bool animated)
{
    // Fits the rectangle first, then takes the ordinary path, so the finite test and the
    // announcements are the same as without padding.
    setVisibleMapRect(mapRectThatFits(rect, padding), animated);
}

VIZMapRect VIZMapView::mapRectThatFits(const VIZMapRect& rect) const { return mapRectThatFits(rect, UIEdgeInsets()); }

// Finds how often the rectangle must be halved to fit the view less its padding, then returns the
// whole view's size scaled up by that power of two around the same centre. A 1000 by 600 rectangle
// in a 320 by 480 view without padding needs two halvings for the width and one for the height, so
// the result is 1280 by 1920.
VIZMapRect VIZMapView::mapRectThatFits(const VIZMapRect& rect, const UIEdgeInsets& padding) const
{
    const _VRect r = MapRectToEngineRect(rect);
    // An inside-out rectangle, one with a negative size, is handed back as it came. The halving
    // below relies on extents that are not negative.
    if (r.right < r.left || r.top < r.bottom) return rect;
    const CGSize size = bounds().size;
    const long long availableW = static_cast<long long>(size.width - padding.left - padding.right);
    const long long availableH = static_cast<long long>(size.height - padding.top - padding.bottom);
    auto halvings = [](long long extent, long long available) {
        int count = 0;
        // Padding larger than the view makes this negative. Halving stops at 0, which would still
        // be greater, so the loop would never end.
        if (available < 0) return count;
        for (; extent > available; extent >>= 1) ++count;
        return count;
    };
    // The axis that needs more halvings decides, so that both fit.
    const int count = std::max(halvings(static_cast<long long>(r.right) - r.left, availableW),
                               halvings(static_cast<long long>(r.top) - r.bottom, availableH));
    // Computed wide and kept within the world, so no padding overflows.
    const VIZMapSize& world = WorldMapSize();
    const double factor = std::ldexp(1.0, count);
    const long long halfW = static_cast<long long>(std::min(size.width * factor, world.width)) / 2;
    const long long halfH = static_cast<long long>(std::min(size.height * factor, world.height)) / 2;
    const long long cx = (static_cast<long long>(r.left) + r.right) / 2;
    const long long cy = (static_cast<long long>(r.top) + r.bottom) / 2;
    _VRect fitted;
    // Top is centre plus half and bottom is centre minus half, since engine units grow northwards.
    fitted.SetRect(SaturateToInt(cx - halfW), SaturateToInt(cy + halfH), SaturateToInt(cx + halfW),
                   SaturateToInt(cy - halfH));
    return EngineRectToMapRect(fitted);
}

namespace {

// Projecting the corners of a region can leave its centre off the middle of the rectangle. The
// rectangle is moved by the difference and keeps its size, so the asked coordinate ends up in the
// middle of the view.
VIZMapRect centredMapRect(const VIZCoordinateRegion& region)
{
    const VIZMapRect rect = RegionToMapRect(region);
    const VIZMapPoint centre = CoordinateToMapPoint(region.center);
    return MapRectOffset(rect, centre.x - (rect.origin.x + rect.size.width / 2),
                         centre.y - (rect.origin.y + rect.size.height / 2));
}

}  // namespace

void VIZMapView::setRegion(const VIZCoordinateRegion& region) { setVisibleMapRect(centredMapRect(region)); }

void VIZMapView::setRegion(const VIZCoordinateRegion& region, bool animated)
{
    setVisibleMapRect(centredMapRect(region), animated);
}

VIZCoordinateRegion VIZMapView::regionThatFits(const VIZCoordinateRegion& region) const
{
    VIZCoordinateRegion fitted = MapRectToRegionByCorners(mapRectThatFits(RegionToMapRect(region)));
    // The fitted corners would give a centre that has been through whole map units and averaged;
    // the caller gets back exactly the centre it passed in, and only the span is new.
    fitted.center = region.center;
    return fitted;
}

VIZCoordinateRegion VIZMapView::region() const { return MapRectToRegion(visibleMapRect()); }

CLLocationCoordinate2D VIZMapView::centerCoordinate() const
{
    // Read from the map control itself, while region() works from the visible rectangle, so the
    // two centres may differ slightly.
    const _VPoint c = MapGetCenter(mapControl());
    _VDPoint lonLat;
    MapUnitsToLonLat(&lonLat, {static_cast<double>(c.x), static_cast<double>(c.y)});
    return {lonLat.y, lonLat.x};
}

void VIZMapView::setCenterCoordinate(const CLLocationCoordinate2D& coordinate)
{
    regionWillChange(false, RegionChange::AtOnce);
    _internal->setCenterCoordinate(coordinate, false);
    regionDidChange(false);
}

void VIZMapView::setCenterCoordinate(const CLLocationCoordinate2D& coordinate, bool animated)
{
    // An animated move is recorded as a glide. Its did-change comes later, from the engine's end
    // notification or from finishRegionChange, which is why only the other case is closed here.
    regionWillChange(animated, animated ? RegionChange::Glide : RegionChange::AtOnce);
    _internal->setCenterCoordinate(coordinate, animated);
    if (!animated) regionDidChange(false);
}

int VIZMapView::zoomLevel() const { return MapGetZoomLevel(mapControl()); }

NSString VIZMapView::description() const
{
    // Tolerates a view without _internal, so a half-made view can still be described.
    const CGFloat scale = _internal ? _internal->m_scrollView->zoomScale() : 1;
    // After a zoom the map takes no touch until its new picture shows.
    const char* drawing = _internal && !_internal->m_scrollView->userInteractionEnabled() ? " drawing" : "";
    const CMapControl* control = mapControl();
    const char* loading = control && control->IsFetchingTiles() ? " loading" : "";
    const _VPoint c = MapGetCenter(control);
    // At rest the scale is exactly 1 and is left out, as in "VIZMapView(zoom=12 loading
    // centre=100,200)".
    if (scale == 1)
        return NSString::stringWithFormat("VIZMapView(zoom=%d%s%s centre=%d,%d)", zoomLevel(), drawing, loading, c.x, c.y);
    return NSString::stringWithFormat("VIZMapView(zoom=%d scale=%.2f%s%s centre=%d,%d)", zoomLevel(), scale, drawing, loading,
                                      c.x, c.y);
}

// Levels outside 3 to 18 are pulled to the nearer end: 25 becomes 18. No region change is
// announced from here.
void VIZMapView::setZoomLevel(int level) { MapSetZoomLevel(mapControl(), std::clamp(level, 3, 18), 0, 1); }

bool VIZMapView::zoomIn() { return _internal->zoomIn(); }

bool VIZMapView::zoomOut() { return _internal->zoomOut(); }

bool VIZMapView::isZoomEnabled() const { return _internal && _internal->m_ZoomEnabled; }

void VIZMapView::setZoomEnabled(bool enabled)
{
    if (!_internal) return;
    _internal->m_ZoomEnabled = enabled;
    // Both limits go back to 1 whichever way the switch is set, so this call leaves the scroll
    // view no zoom range; m_ZoomEnabled is what records the choice.
    _internal->m_scrollView->minimumZoomScale = 1;
    _internal->m_scrollView->maximumZoomScale = 1;
}

bool VIZMapView::isScrollEnabled() const { return _internal && _internal->m_ScrollEnabled; }

void VIZMapView::setScrollEnabled(bool enabled)
{
    if (!_internal) return;
    // The flag answers isScrollEnabled, while the scroll view's own setting is what stops the
    // dragging, so the two are changed together.
    _internal->m_ScrollEnabled = enabled;
    _internal->m_scrollView->scrollEnabled = enabled;
}

bool VIZMapView::showsUserLocation() const { return _internal->_showsUserLocation; }

void VIZMapView::setShowsUserLocation(bool shows) { _internal->setShowsUserLocation(shows); }

std::shared_ptr<VIZUserLocation> VIZMapView::userLocation() const { return _internal->_userLocation; }

bool VIZMapView::isUserLocationVisible() const
{
    const auto& user = _internal->_userLocation;
    // While the position is still being updated, or before there is a first one, the answer is no,
    // wherever the map stands.
    if (!_internal->_showsUserLocation || !user || user->updating() || !user->location()) return false;
    return MapRectContainsPoint(visibleMapRect(), CoordinateToMapPoint(user->location()->coordinate()));
}

// ---- Conversions ----------------------------------------------------------------

CLLocationCoordinate2D VIZMapView::convertPoint_toCoordinateFromView(CGPoint point, UIView* view) const
{
    // The point is first brought into this view's own coordinates, since the engine's screen
    // starts at this view's corner.
    const _VPoint map = engineMapPoint(convertPointFromView(point, view));
    _VDPoint lonLat;
    MapUnitsToLonLat(&lonLat, {static_cast<double>(map.x), static_cast<double>(map.y)});
    return {lonLat.y, lonLat.x};
}

CGPoint VIZMapView::convertCoordinate_toPointToView(const CLLocationCoordinate2D& coordinate, UIView* view) const
{
    _VDPoint map;
    LonLatToMapUnits(&map, {coordinate.longitude, coordinate.latitude});
    // The projected position goes to the screen conversion with its fraction; rounding happens
    // only at pixels and then points. The last step moves the result into the coordinates of the
    // view asked for.
    return convertPoint(viewPoint(MapToScreenD(GetMapViewState(), map.x, map.y)), view);
}

VIZMapRect VIZMapView::convertRect_toMapRectFromView(CGRect rect, UIView* view) const
{
    const CGRect r = convertRectFromView(rect, view);
    // Both corners are converted on their own. The upper one has the greater engine y, as
    // EngineRectToMapRect expects of top.
    const _VPoint topLeft = engineMapPoint(r.origin);
    const _VPoint bottomRight = engineMapPoint(CGPointMake(r.origin.x + r.size.width, r.origin.y + r.size.height));
    _VRect engine;
    engine.SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    return EngineRectToMapRect(engine);
}

VIZCoordinateRegion VIZMapView::convertRect_toRegionFromView(CGRect rect, UIView* view) const
{
    return MapRectToRegionByCorners(convertRect_toMapRectFromView(rect, view));
}

CGRect VIZMapView::convertMapRect_toRectToView(const VIZMapRect& rect, UIView* view) const
{
    // A side of zero is converted as one map unit and set back to zero at the end, so a point or a
    // line keeps its place and still comes out without an extent on that axis.
    VIZMapRect sized = rect;
    const bool noWidth = rect.size.width == 0, noHeight = rect.size.height == 0;
    if (noWidth) sized.size.width = 1;
    if (noHeight) sized.size.height = 1;
    const _VRect r = MapRectToEngineRect(sized);
    const CGPoint a = viewPoint(MapToScreen(GetMapViewState(), r.left, r.top));
    const CGPoint b = viewPoint(MapToScreen(GetMapViewState(), r.right, r.bottom));
    // The engine's bottom edge lies lower on the screen, where y is greater, so the height comes
    // out positive.
    CGRect out = convertRect(CGRectMake(a.x, a.y, b.x - a.x, b.y - a.y), view);
    if (noWidth) out.size.width = 0;
    if (noHeight) out.size.height = 0;
    return out;
}

CGRect VIZMapView::convertRegion_toRectToView(const VIZCoordinateRegion& region, UIView* view) const
{
    return convertMapRect_toRectToView(RegionToMapRect(region), view);
}

// ---- Annotations and overlays ---------------------------------------------------

const std::vector<std::shared_ptr<VIZAnnotation>>& VIZMapView::annotations() const { return _internal->_annotations; }
void VIZMapView::addAnnotation(const std::shared_ptr<VIZAnnotation>& a) { _internal->addAnnotation(a); }
void VIZMapView::addAnnotations(const std::vector<std::shared_ptr<VIZAnnotation>>& a) { _internal->addAnnotations(a); }
void VIZMapView::removeAnnotation(const std::shared_ptr<VIZAnnotation>& a) { _internal->removeAnnotation(a); }

// By value: callers may hand over the map's own list, which shrinks while
// its items are removed.
void VIZMapView::removeAnnotations(std::vector<std::shared_ptr<VIZAnnotation>> annotations)
{
    // The copied list also holds a reference to each annotation, so none is freed before its own
    // removal has finished.
    for (const auto& a : annotations) _internal->removeAnnotation(a);
}

std::shared_ptr<VIZAnnotationView> VIZMapView::viewForAnnotation(const std::shared_ptr<VIZAnnotation>& a) const
{
    // A null annotation is answered here and never reaches _internal.
    return a ? _internal->viewForAnnotation(a.get()) : nullptr;
}

std::shared_ptr<VIZAnnotationView> VIZMapView::dequeueReusableAnnotationViewWithIdentifier(const NSString& identifier)
{
    return _internal->dequeueReusableAnnotationViewWithIdentifier(identifier);
}

void VIZMapView::selectAnnotation(const std::shared_ptr<VIZAnnotation>& a, bool) { _internal->selectAnnotation(a); }
void VIZMapView::deselectAnnotation(const std::shared_ptr<VIZAnnotation>& a, bool) { _internal->deselectAnnotation(a); }

// This is the live list, not a copy: adding or removing overlays while walking through it would
// upset the loop, so copy it first. The same goes for annotations().
const std::vector<std::shared_ptr<VIZOverlay>>& VIZMapView::overlays() const { return _internal->_overlays; }
void VIZMapView::addOverlay(const std::shared_ptr<VIZOverlay>& o) { _internal->addOverlay(o); }
void VIZMapView::addOverlays(const std::vector<std::shared_ptr<VIZOverlay>>& o) { _internal->addOverlays(o); }
void VIZMapView::removeOverlay(const std::shared_ptr<VIZOverlay>& o) { _internal->removeOverlay(o); }

// By value, as removeAnnotations.
void VIZMapView::removeOverlays(std::vector<std::shared_ptr<VIZOverlay>> overlays)
{
    for (const auto& o : overlays) _internal->removeOverlay(o);
}

void VIZMapView::insertOverlay_atIndex(const std::shared_ptr<VIZOverlay>& o, size_t index)
{
    _internal->insertOverlay(o, index);
}

void VIZMapView::exchangeOverlayAtIndex_withOverlayAtIndex(size_t first, size_t second)
{
    _internal->exchangeOverlays(first, second);
}

void VIZMapView::insertOverlay_aboveOverlay(const std::shared_ptr<VIZOverlay>& o, const std::shared_ptr<VIZOverlay>& s)
{
    // The last argument picks the side of s: true for above, false for below.
    _internal->insertOverlayNextTo(o, s, true);
}

void VIZMapView::insertOverlay_belowOverlay(const std::shared_ptr<VIZOverlay>& o, const std::shared_ptr<VIZOverlay>& s)
{
    _internal->insertOverlayNextTo(o, s, false);
}

std::shared_ptr<VIZOverlayView> VIZMapView::viewForOverlay(const std::shared_ptr<VIZOverlay>& o) const
{
    // Null in gives null out, as in viewForAnnotation.
    return o ? _internal->viewForOverlay(o.get()) : nullptr;
}
