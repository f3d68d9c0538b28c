/*
 * Builds the map's view tree and carries every gesture from the scroll view to the engine and the
 * resulting picture back. A gesture is announced through VIZMapView::regionWillChange, slides or
 * scales the old picture while it lasts, and at its end handleScrollViewPositionChange converts
 * the content's place and scale into an engine move or level change before regionDidChange is
 * sent. The scroll view then stays locked until showScreenBitmap brings the new picture and puts
 * the content back to rest. m_contentOffset is that rest place and the zero from which drags are
 * measured; _zoomAnimating and _animatedMapRect describe an animated zoom not yet landed. The
 * engine window and map control must exist before adjustMapWindowWithFrame can size them.
 */
#include "mapsdk/VIZMapViewInternal.h"

#include <algorithm>
#include <cmath>

#include "engine/base/VGlobalMan.h"
#include "engine/base/VMem.h"
#include "engine/data/AppLocation.h"
#include "engine/root/EngineRoot.h"
#include "engine/render/MapControl.h"
#include "engine/render/MapView.h"
#include "engine/model/Projection.h"
#include "engine/render/RasterObjects.h"
#include "mapsdk/VIZBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"

using namespace mapengine;

namespace {

// Asks for the global manager first, so callers get null instead of reaching into an engine that
// has not been booted.
CEngineRoot* engineRoot() { return GetGlobalMan() ? GetEngineRoot() : nullptr; }

CMapControl* mapControl()
{
    CEngineRoot* root = engineRoot();
    return root ? root->m_pMapControl : nullptr;
}

CVWnd* engineWindow() { return GetGlobalMan() ? static_cast<CVWnd*>(GetGlobalMan()->GetSlot(kSlotWnd)) : nullptr; }

void postRepaint()
{
    // The repaint is queued as an engine message, not done here; without an engine root the
    // request is dropped.
    if (CEngineRoot* root = engineRoot()) root->m_msgMan.PostMessage(2, kMsgRepaint, 0, 0);
}

// Farthest origin of the map view from its superview's, in points.
constexpr double kMaxFrameOrigin = 1 << 20;

// std::clamp hands a NaN straight back, and casting that to int later would be undefined, so NaN
// is caught first.
double clampedPoints(double value, double low, double high) { return std::isnan(value) ? 0 : std::clamp(value, low, high); }

// The frame as the engine can hold it, in whole points: the size within the
// largest window, the origin within kMaxFrameOrigin; not a number counts as 0.
CGRect engineFrame(CGRect frame)
{
    // The window limit is in pixels and the frame in points, so the limit is divided by the pixels
    // in one point. Rounding down keeps the size within the limit once it is scaled up again.
    const double largest = std::floor(kMaxWindowPixels / static_cast<double>(ScalePointToPixels(1, 1).x));
    // Truncation goes towards zero: a width of 320.7 becomes 320 and an origin of -0.5 becomes 0.
    // The int casts made from these values elsewhere therefore lose nothing.
    return CGRectMake(std::trunc(clampedPoints(frame.origin.x, -kMaxFrameOrigin, kMaxFrameOrigin)),
                      std::trunc(clampedPoints(frame.origin.y, -kMaxFrameOrigin, kMaxFrameOrigin)),
                      std::trunc(clampedPoints(frame.size.width, 0, largest)),
                      std::trunc(clampedPoints(frame.size.height, 0, largest)));
}

// The frame in engine pixels: origin and size scaled.
_VRect pixelRect(CGRect viewFrame)
{
    const CGRect frame = engineFrame(viewFrame);
    const _VPoint origin = ScalePointToPixels(static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y));
    const _VSize size = ScaleSizeToPixels(static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
    _VRect rect;
    // The right and bottom edges come from the scaled origin plus the scaled size, so the window's
    // pixel size does not depend on where the view lies.
    rect.SetRect(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy);
    return rect;
}

}  // namespace

// ---- The image view -------------------------------------------------------------

void VurivMapView::setMapImage(const CGImageRef& image)
{
    // Only the assignment is skipped for an unchanged image; the redraw is requested either way.
    if (image != m_mapImageRef) m_mapImageRef = image;
    setNeedsDisplay();
}

void VurivMapView::drawRect(CGRect) { drawInContext(UIGraphicsGetCurrentContext()); }

void VurivMapView::drawInContext(CGContextRef context)
{
    if (!context || !m_mapImageRef) return;
    const CGRect b = bounds();
    CGContextSaveGState(context);
    // Core Graphics draws images with y growing upwards, while the view's y grows downwards.
    // Moving the origin to the bottom edge and negating y turns the picture upright: in a view 480
    // high, image y 0 lands at 480 and image y 480 at 0. The saved state keeps the flip from
    // leaking into later drawing.
    CGContextTranslateCTM(context, 0, b.size.height);
    CGContextScaleCTM(context, 1, -1);
    CGContextDrawImage(context, CGRectMake(0, 0, b.size.width, b.size.height), m_mapImageRef);
    CGContextRestoreGState(context);
}

CGImageRef VIZCreateScreenImage()
{
    CEngineRoot* root = engineRoot();
    tagBitmapObj* bitmap = root ? root->m_screenBitmap.GetHandle() : nullptr;
    // The share is taken before the image is made. With no engine, no bitmap or a failed retain
    // the result is a null image, for which VurivMapView draws nothing.
    if (!bitmap || !bitmap_retain(bitmap)) return nullptr;
    // The image keeps one share of the bitmap: the engine may replace its
    // bitmap while the image is still shown.
    std::shared_ptr<const void> share(bitmap, [](const void* b) { bitmap_free(static_cast<tagBitmapObj*>(const_cast<void*>(b))); });
    // The pixels are handed over by address along with the share, whose deleter gives the retained
    // bitmap back when its last holder goes.
    return CGImageCreateWithBGRXBuffer(bitmap->pixels, bitmap->width, bitmap->height, bitmap->stride, share);
}

// ---- Set-up ---------------------------------------------------------------------

std::shared_ptr<VIZMapViewInternal> VIZMapViewInternal::initSubView(VIZMapView* mapView)
{
    auto internal = std::make_shared<VIZMapViewInternal>();
    internal->m_VIZMapView = mapView;
    internal->_userLocation = VIZUserLocation::init();
    const CGRect frame = engineFrame(mapView->frame());
    const int w = static_cast<int>(frame.size.width), h = static_cast<int>(frame.size.height);
    NSLog("initSubView %d", w);
    NSLog("initSubView %d", h);

    auto scroll = UIScrollView::initWithFrame(CGRectMake(0, 0, w, h));
    mapView->addSubview(scroll);
    scroll->scrollsToTop = false;
    scroll->setUserInteractionEnabled(true);
    scroll->setMultipleTouchEnabled(true);
    scroll->setDelegate(internal);
    scroll->showsHorizontalScrollIndicator = false;
    scroll->showsVerticalScrollIndicator = false;
    scroll->setClipsToBounds(true);
    // Without bounce the content stops at its edges, which leaves a drag two view widths or
    // heights of travel each way from the middle cell.
    scroll->bounces = false;
    scroll->decelerationRate = 0.6 * UIScrollViewDecelerationRateNormal;
    // The map's taps and its hold are its own (TapDetectingView), the hold a
    // second from the finger's down: its touches are not held back.
    scroll->delaysContentTouches = false;
    // A drag the system cancels ends without the drag's end reaching the
    // delegate: the map view hears it from the pan itself.
    scroll->panGestureRecognizer()->addTarget(internal, NX_SEL(VIZMapViewInternal, scrollViewPanned));
    internal->m_scrollView = scroll;

    auto tap = TapDetectingView::initWithFrame(CGRectMake(0, 0, 5 * w, 5 * h));
    scroll->addSubview(tap);
    tap->setUserInteractionEnabled(true);
    tap->setMultipleTouchEnabled(true);
    tap->setDelegate(internal);
    tap->setBackgroundColor(UIColor::colorWithRed(0.82, 0.82, 0.82, 1));
    internal->m_mapWrapperView = tap;

    // The picture takes no touches itself, so they go to the tap view it lies in.
    auto image = UIView::initWithFrame<VurivMapView>(CGRectMake(2 * w, 2 * h, w, h));
    image->setUserInteractionEnabled(false);
    image->setMultipleTouchEnabled(false);
    tap->addSubview(image);
    internal->m_mapView = image;

    auto logo = UIImageView::initWithImage(UIImage::imageWithContentsOfFile(VIZGetBundleImagePath("razizudu_logo")));
    internal->m_logo = logo;
    // The logo is a child of the map view, not of the scrolled content, so it stays in place while
    // the map is dragged or pinched.
    mapView->addSubview(logo);
    mapView->bringSubviewToFront(logo.get());
    // Has to come after the scroll, tap and image views are stored, because layoutForFrame uses
    // all three without checking them.
    internal->layoutForFrame(frame);
    mapView->setBackgroundColor(UIColor::whiteColor());
    return internal;
}

void VIZMapViewInternal::layoutForFrame(CGRect viewFrame)
{
    const CGRect frame = engineFrame(viewFrame);
    const int w = static_cast<int>(frame.size.width), h = static_cast<int>(frame.size.height);
    m_scrollView->setFrame(CGRectMake(0, 0, w, h));
    // The zoom goes back to 1 before the content is measured out, since the frame of a zoomed view
    // includes its scale.
    m_scrollView->setZoomScale(1);
    m_mapWrapperView->setFrame(CGRectMake(0, 0, 5 * w, 5 * h));
    m_mapView->setFrame(CGRectMake(2 * w, 2 * h, w, h));
    m_scrollView->setContentSize(CGSizeMake(5 * w, 5 * h));
    // Rest is the middle cell of the content. For a 320 by 480 view the content is 1600 by 2400,
    // and both the picture's origin and the offset are (640, 960). The offset follows the content
    // size, which bounds it.
    m_scrollView->setContentOffset(CGPointMake(2 * w, 2 * h));
    // Read back from the scroll view, so that later drags are compared with the offset it actually
    // took.
    m_contentOffset = m_scrollView->contentOffset();
    m_contentSize = m_scrollView->contentSize();
    if (m_logo) {
        const CGSize logo = m_logo->frame().size;
        // The logo sits 5 points from the left, with its lower edge 44 points above the bottom: 20
        // points high in a 480-point view, it starts at y 416.
        m_logo->setFrame(CGRectMake(5, h - logo.height - 44, logo.width, logo.height));
    }
}

bool VIZMapViewInternal::initWindowAndMapControl()
{
    // May be called again: each object is made only if it is missing. If the control cannot be
    // allocated, the window already made stays in its slot and the next call carries on from
    // there.
    CEngineRoot* root = engineRoot();
    if (!root) return false;
    CVWnd* wnd = engineWindow();
    if (!wnd) {
        wnd = VNew<CVWnd>(1);
        if (!wnd) return false;
        wnd->Attach(m_VIZMapView);
        GetGlobalMan()->SetSlot(kSlotWnd, wnd);
    }
    if (!root->m_pMapControl) {
        void* place = CVMem::Allocate(sizeof(CMapControl));
        if (!place) return false;
        root->m_pMapControl = MapCreateControl(place);
        root->m_urlTranslater.SetMapControl(root->m_pMapControl);
        _VRect rect;
        // Only a starting size; adjustMapWindowWithFrame gives the window the pixels of a real
        // frame.
        rect.SetRect(0, 0, 5, 5);
        MapInitWindow(root, wnd, kInitialCenterX, kInitialCenterY, rect, kInitialLevel);
    }
    return true;
}

bool VIZMapViewInternal::initLocationControl()
{
    CEngineRoot* root = engineRoot();
    // True is also the answer when there is no engine root or the location object already exists;
    // only a failed allocation gives false. True is therefore no proof that a location object
    // exists.
    if (!root || root->m_pLocation) return true;
    void* place = CVMem::Allocate(sizeof(CAppLocation));
    if (!place) return false;
    root->m_pLocation = LocCreate(place);
    // The map was made first: its location layer learns of the object now.
    if (root->m_pMapControl) root->m_pMapControl->SetLocSource(root->m_pLocation);
    LocStart(root->m_pLocation);
    // Mode 1 is the state without the user's location showing; setShowsUserLocation switches to 2
    // and back to 1.
    LocSetMode(root->m_pLocation, 1);
    return true;
}

bool VIZMapViewInternal::isEngineWindowEqualsFrame(CGRect frame) const
{
    CVWnd* wnd = engineWindow();
    if (!mapControl() || !wnd) return false;
    _VRect client;
    wnd->GetClientRect(&client);
    // Compared in engine pixels after rounding to whole points, so frames 320 and 320.4 points
    // wide count as the same window. The origin counts as well as the size.
    const _VRect want = pixelRect(frame);
    return client.left == want.left && client.top == want.top && client.right == want.right &&
           client.bottom == want.bottom;
}

bool VIZMapViewInternal::adjustMapWindowWithFrame(CGRect frame)
{
    CMapControl* control = mapControl();
    CVWnd* wnd = engineWindow();
    if (!control || !wnd) return false;
    // A window that already fits is not resized, but its layers are refreshed and a repaint is
    // queued. The result is true only when the window was really changed; false covers both this
    // case and a missing engine.
    if (isEngineWindowEqualsFrame(frame)) {
        control->UpdateAllLayers();
        postRepaint();
        return false;
    }
    const _VRect rect = pixelRect(frame);
    _VSize size;
    size.SetSize(rect.right - rect.left, rect.bottom - rect.top);
    wnd->SetWindowPos(rect.left, rect.top, size);
    MapResizeWindow(control, rect.left, rect.top, rect.right, rect.bottom);
    control->UpdateAllLayers();
    return true;
}

// ---- Paint ----------------------------------------------------------------------

void VIZMapViewInternal::updateMap()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(kMainMapPaintNotification, nullptr);
}

void VIZMapViewInternal::showScreenBitmap()
{
    m_mapView->setMapImage(VIZCreateScreenImage());
    // The content goes back to rest together with the new picture. The engine has already taken
    // the drag into its bitmap, so an offset left where the finger let go would shift the map a
    // second time.
    restoreScrollViewStatus();
}

bool VIZMapViewInternal::gestureRunning() const
{
    return m_scrollView->zooming() || m_scrollView->dragging() || m_scrollView->decelerating();
}

// ---- Scroll-view state ----------------------------------------------------------

void VIZMapViewInternal::forbiddenScrollViewFunction()
{
    // Only the limits are pinned here; the current scale must survive, because
    // handleScrollViewPositionChange reads it right after this call to choose between a move and a
    // zoom.
    m_scrollView->minimumZoomScale = 1;
    m_scrollView->maximumZoomScale = 1;
    m_scrollView->scrollEnabled = false;
}

void VIZMapViewInternal::restoreScrollViewFunction()
{
    m_scrollView->scrollEnabled = m_ScrollEnabled;
    m_scrollView->setZoomScale(1);
    // The range is wide enough for a pinch to follow the fingers freely; handleMapZoom limits the
    // outcome to two levels either way. With zooming disabled both limits stay at 1.
    m_scrollView->minimumZoomScale = m_ZoomEnabled ? 0.001 : 1;
    m_scrollView->maximumZoomScale = m_ZoomEnabled ? 1000.0 : 1;
}

void VIZMapViewInternal::restoreScrollViewStatus()
{
    restoreScrollViewFunction();
    restoreUserInputForMap();
    const int level = MapGetZoomLevel(mapControl());
    // At the lowest level the content cannot shrink and at the highest it cannot grow. These lines
    // must follow restoreScrollViewFunction, which would widen the limits again.
    if (level == 3) m_scrollView->minimumZoomScale = 1;
    if (level == 18) m_scrollView->maximumZoomScale = 1;
    // Last, because resetting the zoom scale above can itself move the content.
    m_scrollView->setContentOffset(m_contentOffset);
}

void VIZMapViewInternal::forbiddenUserInputForMap()
{
    // Both views are switched off: the tap view for taps, the scroll view for drags and pinches.
    // restoreScrollViewStatus lifts the block, and zoomIn and zoomOut refuse to act while it
    // holds.
    for (UIView* v : {static_cast<UIView*>(m_mapWrapperView.get()), static_cast<UIView*>(m_scrollView.get())}) {
        v->setUserInteractionEnabled(false);
        v->setMultipleTouchEnabled(false);
    }
}

void VIZMapViewInternal::restoreUserInputForMap()
{
    for (UIView* v : {static_cast<UIView*>(m_mapWrapperView.get()), static_cast<UIView*>(m_scrollView.get())}) {
        v->setUserInteractionEnabled(true);
        v->setMultipleTouchEnabled(true);
    }
}

// ---- Scroll-view delegate -------------------------------------------------------

std::shared_ptr<UIView> VIZMapViewInternal::viewForZoomingInScrollView(UIScrollView*) { return m_mapWrapperView; }

void VIZMapViewInternal::scrollViewWillBeginDragging(UIScrollView* sv)
{
    // A drag that starts during a glide or a pinch belongs to a change already announced, so it is
    // not announced again.
    if (sv->decelerating() || sv->zooming()) return;
    m_VIZMapView->regionWillChange(true, VIZMapView::RegionChange::Gesture);
}

void VIZMapViewInternal::scrollViewWillBeginZooming_withView(UIScrollView* sv, UIView*)
{
    if (sv->decelerating() || sv->dragging()) return;
    m_VIZMapView->regionWillChange(true, VIZMapView::RegionChange::Gesture);
}

void VIZMapViewInternal::scrollViewDidScroll(UIScrollView*)
{
    // Runs for each shift of the content, so the annotation views keep up with the old picture
    // during a gesture, when updateMap lays nothing out.
    transformAnnotationViewInScrolling();
    m_mapWrapperView->notifyDrag();
}

void VIZMapViewInternal::scrollViewDidEndDragging_willDecelerate(UIScrollView* sv, bool decelerate)
{
    // If the content glides on or a pinch is still going, the end of that motion reports the
    // change instead, so the engine moves once per gesture. The engine is moved before did-change,
    // so a delegate asking for the region then gets the new one.
    if (sv->decelerating() || decelerate || sv->zooming()) return;
    handleScrollViewPositionChange();
    m_VIZMapView->regionDidChange(true);
}

// The fingers taken away mid-drag leave the content where they had moved it:
// the engine takes that place, as for a drag lifted at rest, or the next
// repaint would put the content back where the drag began.
void VIZMapViewInternal::scrollViewPanned(const id&)
{
    UIScrollView* sv = m_scrollView.get();
    // Handling a gesture's end clears scrollEnabled through forbiddenScrollViewFunction, so a
    // cancel arriving after that does not move the map twice.
    if (sv->panGestureRecognizer()->state() != UIGestureRecognizerStateCancelled || !sv->scrollEnabled) return;
    scrollViewDidEndDragging_willDecelerate(sv, false);
}

void VIZMapViewInternal::scrollViewDidEndDecelerating(UIScrollView* sv)
{
    // A finger that catches the glide carries the same change on; its own end will finish it.
    if (sv->zooming() || sv->dragging()) return;
    handleScrollViewPositionChange();
    m_VIZMapView->regionDidChange(true);
}

void VIZMapViewInternal::scrollViewDidEndScrollingAnimation(UIScrollView* sv)
{
    // Only the end of a zoom still under way: one ended early has rested.
    if (!_zoomAnimating || sv->decelerating() || sv->zooming()) return;
    // Cleared before the landing: the did-change sent from there may lead a delegate to start
    // another animated zoom, and clearing the flag afterwards would lose that zoom's end.
    _zoomAnimating = false;
    scrollViewDidEndZooming_withView_atScale(sv, m_mapWrapperView.get(), sv->zoomScale());
}

void VIZMapViewInternal::settleAnimatedZoom()
{
    // Ends a running zoom early by applying its result now. The scroll view is unlocked here
    // without waiting for the next picture, so whatever follows is measured from content at rest.
    // No did-change is sent from here; that is the caller's part.
    if (!_zoomAnimating) return;
    _zoomAnimating = false;
    landZoom();
    restoreScrollViewStatus();
}

// Where a zoom comes to rest: the rectangle it was animating to, exactly, or
// wherever the content was left.
void VIZMapViewInternal::landZoom()
{
    if (_animatedMapRect) {
        const VIZMapRect rect = *_animatedMapRect;
        // The target is used once: left in place, it would also decide where the next pinch lands.
        _animatedMapRect.reset();
        setVisibleMapRect(rect, false);
    } else {
        handleScrollViewPositionChange();
    }
}

void VIZMapViewInternal::scrollViewDidEndZooming_withView_atScale(UIScrollView* sv, UIView*, CGFloat)
{
    if (sv->decelerating() || sv->dragging()) return;
    landZoom();
    m_VIZMapView->regionDidChange(true);
}

// ---- Taps -----------------------------------------------------------------------

void VIZMapViewInternal::tapDetectingView_gotSingleTapAtPoint(TapDetectingView*, CGPoint point)
{
    // The engine's hit test first: a tap on one of its items (a background
    // place, a route marker) is left to it; elsewhere it records the press
    // and completes it, which leaves the map where it is.
    if (CMapControl* control = mapControl()) {
        // The tap arrives in content coordinates and the engine wants the place in the view. With
        // the content at rest at (640, 960), a tap at (700, 1000) becomes (60, 40).
        const CGPoint at = transformScrollViewPoint2SelfViewPoint(point);
        const int x = SaturateToInt(at.x), y = SaturateToInt(at.y);
        MapTouchDown(control, x, y);
        MapTouchUp(control, x, y);
    }
    clearPaopao();
}

void VIZMapViewInternal::tapDetectingView_gotDoubleTapAtPoint(TapDetectingView*, CGPoint point)
{
    if (MapGetZoomLevel(mapControl()) == 18 || gestureRunning()) return;
    // Announced before anything else is set: this call may settle an earlier zoom, which clears
    // _zoomAnimating and switches touches back on, and would undo the lines below if it came after
    // them.
    m_VIZMapView->regionWillChange(true, VIZMapView::RegionChange::Zoom);
    forbiddenUserInputForMap();
    clearPaopao();
    _zoomAnimating = true;
    // From rest the content grows to scale 2, which handleMapZoom counts as one level in.
    m_scrollView->zoomToRect(zoomRectForScale(m_scrollView->zoomScale() * 2, point), true);
}

void VIZMapViewInternal::tapDetectingView_gotTwoFingerTapAtPoint(TapDetectingView*, CGPoint)
{
    if (MapGetZoomLevel(mapControl()) == 3 || gestureRunning()) return;
    m_VIZMapView->regionWillChange(true, VIZMapView::RegionChange::Zoom);
    forbiddenUserInputForMap();
    clearPaopao();
    _zoomAnimating = true;
    // Zooming out keeps the middle of the map, whatever point the fingers touched. From rest the
    // scale becomes 0.5, which handleMapZoom counts as one level out.
    const CGPoint center = CGPointMake(m_contentSize.width / 2, m_contentSize.height / 2);
    m_scrollView->zoomToRect(zoomRectForScale(m_scrollView->zoomScale() / 2, center), true);
}

void VIZMapViewInternal::tapDetectingView_endTouchPoint(TapDetectingView*, CGPoint) { restoreScrollViewStatus(); }

CGRect VIZMapViewInternal::zoomRectForScale(CGFloat scale, CGPoint center) const
{
    const CGSize size = m_scrollView->frame().size;
    // The part of the content that fills the view at the given scale, so a larger scale means a
    // smaller rectangle. A 320 by 480 view at scale 2 around (800, 1200) gives 160 by 240 at (720,
    // 1080). The scale must not be zero.
    const CGFloat w = size.width / scale, h = size.height / scale;
    return CGRectMake(center.x - w / 2, center.y - h / 2, w, h);
}

bool VIZMapViewInternal::zoomIn()
{
    // Touches are off while an earlier zoom waits for its picture, and then the call is refused.
    // True only means the tap was passed on: at level 18 or during a gesture the tap handler still
    // does nothing.
    if (!m_mapWrapperView->userInteractionEnabled()) return false;
    tapDetectingView_gotDoubleTapAtPoint(m_mapWrapperView.get(), m_mapWrapperView->center());
    return true;
}

bool VIZMapViewInternal::zoomOut()
{
    // As in zoomIn, true does not promise a zoom: at level 3 or during a gesture the handler
    // returns at once.
    if (!m_mapWrapperView->userInteractionEnabled()) return false;
    tapDetectingView_gotTwoFingerTapAtPoint(m_mapWrapperView.get(), m_mapWrapperView->center());
    return true;
}

CGPoint VIZMapViewInternal::transformScreenPoint2ScrollViewPoint(CGPoint p) const
{
    const CGFloat scale = m_scrollView->zoomScale();
    const CGPoint origin = m_mapWrapperView->frame().origin;
    // The resting offset turns a point of the engine's picture into a place in the unscaled
    // content; scale and origin then follow the zoom under way. With rest at (640, 960) and the
    // content's origin at 0, the point (160, 240) gives (800, 1200) at scale 1 and (1600, 2400) at
    // scale 2.
    return CGPointMake((p.x + m_contentOffset.x) * scale + origin.x, (p.y + m_contentOffset.y) * scale + origin.y);
}

CGPoint VIZMapViewInternal::transformScrollViewPoint2SelfViewPoint(CGPoint p) const
{
    // Uses the live offset and no scale, so it is not the inverse of the function above once the
    // content has moved or zoomed.
    const CGPoint o = m_scrollView->contentOffset();
    return CGPointMake(p.x - o.x, p.y - o.y);
}

// ---- Camera ---------------------------------------------------------------------

void VIZMapViewInternal::setCenterCoordinate(const CLLocationCoordinate2D& coordinate, bool animated)
{
    _VDPoint map;
    LonLatToMapUnits(&map, {coordinate.longitude, coordinate.latitude});
    // Values outside the int range are held at its ends, where a plain cast would be undefined.
    MapSetCenter(mapControl(), SaturateToInt(map.x), SaturateToInt(map.y), animated, 1, 1);
}

void VIZMapViewInternal::setVisibleMapRect(const VIZMapRect& rect, bool animated)
{
    // Checked before the change is announced, so an ignored rectangle leaves no will-change
    // without its did-change.
    if (!MapRectIsFinite(rect)) return;
    if (animated) {
        // Announced as the content's zoom begins, after any change under way
        // has ended (so the content rests when the target is measured).
        m_VIZMapView->regionWillChange(true, VIZMapView::RegionChange::Zoom);
        // Measured in the content view's own coordinates, which is what zoomToRect expects.
        const CGRect target = m_VIZMapView->convertMapRect_toRectToView(rect, m_mapWrapperView.get());
        // The scroll view does not zoom to an empty rectangle, so no zoom
        // would end to take it: kept, it would replace the outcome of the
        // user's next pinch or double tap. It is applied at once instead.
        if (target.size.width <= 0 || target.size.height <= 0) {
            setVisibleMapRect(rect, false);
            m_VIZMapView->regionDidChange(true);
            return;
        }
        _zoomAnimating = true;
        m_scrollView->zoomToRect(target, true);
        // Kept so that landZoom can apply the exact rectangle; read from the scroll view, the
        // result would be rounded to the fixed steps of handleMapZoom.
        _animatedMapRect = rect;
        return;
    }
    const _VRect r = MapRectToEngineRect(rect);
    CMapControl* control = mapControl();
    // The sum is made in 64 bits: two edges of 2,000,000,000 add up to more than an int holds,
    // although their middle fits. This path announces nothing; the callers do that.
    MapSetCenter(control, static_cast<int>((static_cast<long long>(r.left) + r.right) / 2),
                 static_cast<int>((static_cast<long long>(r.top) + r.bottom) / 2), 0, 1, 1);
    MapZoomToRect(control, r.left, r.top, r.right, r.bottom);
}

// ---- The end of a gesture -------------------------------------------------------

void VIZMapViewInternal::handleScrollViewPositionChange()
{
    // Locks the scroll view so that the content stays where it was left until
    // restoreScrollViewStatus runs, usually with the next picture.
    forbiddenScrollViewFunction();
    // Two fingers rarely end at exactly 1, so a scale such as 1.05 counts as a plain drag. At 0.85
    // the zoom branch is taken and the map goes one level out.
    if (std::fabs(m_scrollView->zoomScale() - 1) < 0.1) {
        handleMapMove();
    } else {
        handleMapZoom();
    }
}

void VIZMapViewInternal::handleMapMove()
{
    CMapControl* control = mapControl();
    if (!control) return;
    const CGPoint offset = m_scrollView->contentOffset();
    // How far the content has moved right and down. Dragged 30 points right, the offset falls from
    // 640 to 610 and dx is 30; in a view 320 wide the old picture's x 130 (160 - 30) now lies
    // under the centre, and that is the point given to the engine.
    const int dx = static_cast<int>(m_contentOffset.x - offset.x);
    const int dy = static_cast<int>(m_contentOffset.y - offset.y);
    const CGSize size = engineFrame(m_VIZMapView->bounds()).size;
    const _VPoint target =
        ScalePointToPixels(static_cast<int>(size.width / 2) - dx, static_cast<int>(size.height / 2) - dy);
    control->MoveToScreenPoint(target.x, target.y, 0);
}

void VIZMapViewInternal::handleMapZoom()
{
    CMapControl* control = mapControl();
    if (!control) return;
    const CGFloat s = m_scrollView->zoomScale();
    const CGRect content = m_mapWrapperView->frame();
    const CGPoint offset = m_scrollView->contentOffset();
    const CGSize view = m_scrollView->frame().size;
    // Distance from the view's centre to the content's centre, in points as scaled on screen. At
    // rest in a 320-wide view it is 0 - 640 + 800 - 160 = 0.
    const CGFloat dx = (content.origin.x - offset.x) + content.size.width / 2 - view.width / 2;
    const CGFloat dy = (content.origin.y - offset.y) + content.size.height / 2 - view.height / 2;
    // Whole levels only; a slight pinch in (up to 1.2) moves the map by the
    // content's shift without changing the level.
    int step = 0;
    CGFloat factor = 1;
    // One level doubles or halves the map, so factor is 2 to the power of step. A pinch to 1.8
    // gives one level in, 3 gives two, 0.5 one out and 0.3 two out.
    if (s > 2.5) {
        step = 2, factor = 4;
    } else if (s > 1.2) {
        step = 1, factor = 2;
    } else if (s < 1 && s > 0.4) {
        step = -1, factor = 0.5;
    } else if (s <= 0.4) {
        step = -2, factor = 0.25;
    }
    if (step != 0) control->SetLevel(MapGetZoomLevel(control) + step, 1, 0, 1);
    // Read after SetLevel, because the shift below is expressed in pixels of the new level.
    const long long scale = GetMapScale();
    // Dividing by s undoes the content's scaling and factor brings the shift to the new level: at
    // scale 1.5, a shift of 30 points becomes 30 * 2 / 1.5 = 40.
    const _VPoint p = ScalePointToPixels(static_cast<int>(dx * factor / s), static_cast<int>(dy * factor / s));
    const _VPoint c = MapGetCenter(control);
    // Content moved right means the centre moves left, hence the minus. Map y grows upwards and
    // screen y downwards, hence the plus. The product is made in double and held to the int range,
    // so a far shift cannot overflow.
    control->MoveTo(SaturateToInt(c.x - p.x * static_cast<double>(scale)),
                    SaturateToInt(c.y + p.y * static_cast<double>(scale)), 0, 1, 1);
}

// ---- User location --------------------------------------------------------------

void VIZMapViewInternal::setShowsUserLocation(bool shows)
{
    // Setting the same value again must not repeat the delegate's start or stop calls.
    if (shows == _showsUserLocation) return;
    CEngineRoot* root = engineRoot();
    auto d = mapViewDelegate();
    if (shows) {
        if (d) d->mapViewWillStartLocatingUser(m_VIZMapView);
        if (root) LocSetMode(root->m_pLocation, 2);
    } else {
        if (root) LocSetMode(root->m_pLocation, 1);
        if (d) d->mapViewDidStopLocatingUser(m_VIZMapView);
    }
    // Set last, so in both delegate calls above the flag still has its old value. It changes even
    // without an engine root, when no mode could be set.
    _showsUserLocation = shows;
}
