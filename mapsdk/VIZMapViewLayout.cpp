// The annotation and overlay views over the map: made lazily through the
// delegate, placed on every repaint, kept in step during gestures, recycled
// when they leave the area, and the callout of the selected view.
#include <algorithm>

#include "mapsdk/VIZBundle.h"
#include "mapsdk/VIZMapViewInternal.h"
#include "mapsdk/VIZPinAnnotationView.h"

namespace {

// How many pins ahead the layout pass fetches a view.
constexpr size_t kPrefetchDistance = 8;

// Takes out the first match only: an item listed twice stays in the list once, and an item not
// listed changes nothing.
template <class T>
void eraseFirst(std::vector<std::shared_ptr<T>>& list, const T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
    if (it != list.end()) list.erase(it);
}

// Where the layout pass puts the frame of a view of the size and centre
// offset for an annotation at the point, with the scroll view's content
// shifted by `shift`: whole points from the shift and from the view's
// corner each, as the engine's bitmap lies on whole points.
CGPoint placedOrigin(CGPoint point, CGPoint shift, CGSize size, CGPoint centerOffset)
{
    // The shift and the corner lose their fractions separately, towards zero, so adding them first
    // could give another point. With a shift of -3.6, a point at 100.7 and a width of 31, the
    // corner 85.2 becomes 85 and the shift -3, giving 82; truncating the sum 81.6 would give 81.
    return CGPointMake(static_cast<int>(shift.x) + static_cast<int>(point.x - size.width / 2 + centerOffset.x),
                       static_cast<int>(shift.y) + static_cast<int>(point.y - size.height / 2 + centerOffset.y));
}

}  // namespace

// ---- Annotations ----------------------------------------------------------------

void VIZMapViewInternal::addAnnotation(const std::shared_ptr<VIZAnnotation>& annotation)
{
    if (annotation) addAnnotations({annotation});
}

void VIZMapViewInternal::addAnnotations(const std::vector<std::shared_ptr<VIZAnnotation>>& annotations)
{
    const size_t first = _annotations.size();
    // The set's insert reports false for an annotation already on the map and for a repeat within
    // this same call, so with A on the map, the list A, null, B, B adds one B.
    for (const auto& a : annotations)
        if (a && _annotationSet.insert(a.get()).second) _annotations.push_back(a);
    // Annotations, slots and views are matched by index alone, so both arrays must grow to the new
    // count before updateMap leads to a layout pass that indexes them.
    _annotationSlots.resize(_annotations.size());
    _annotationViews.resize(_annotations.size());
    updateMap();
    // Only the new annotations are visited, and only those that have a view by now fall in; one
    // outside the area has none and appears without a drop later.
    for (size_t i = first; i < _annotationViews.size(); ++i)
        if (_annotationViews[i]) dropIn(_annotationViews[i].get());
}

size_t VIZMapViewInternal::annotationIndex(const VIZAnnotation* annotation) const
{
    auto it = std::find_if(_annotations.begin(), _annotations.end(), [&](const auto& a) { return a.get() == annotation; });
    return static_cast<size_t>(it - _annotations.begin());
}

// The annotation leaves the set and all three arrays at the same index before its view is
// deselected, so the delegate told of the deselection finds them in step. The view keeps its
// annotation until after that call and is then pooled without it.
void VIZMapViewInternal::removeAnnotation(const std::shared_ptr<VIZAnnotation>& annotation)
{
    if (!annotation) return;
    const size_t index = annotationIndex(annotation.get());
    if (index < _annotations.size()) {
        const auto at = static_cast<std::ptrdiff_t>(index);
        _annotationSet.erase(annotation.get());
        auto view = std::move(_annotationViews[index]);
        _annotations.erase(_annotations.begin() + at);
        _annotationSlots.erase(_annotationSlots.begin() + at);
        _annotationViews.erase(_annotationViews.begin() + at);
        if (view) {
            if (view->selected()) deselectAnnotationView(view.get());
            view->setAnnotation(nullptr);
            pool(view);
            view->removeFromSuperview();
        }
    }
    // Runs even when the annotation was not on the map.
    updateMap();
}

// A view without a reuse identifier could never be asked for again, so it is not kept. Such a
// view, or one that finds the pool full, lives on only as long as someone else holds it.
void VIZMapViewInternal::pool(const std::shared_ptr<VIZAnnotationView>& view)
{
    if (!view->reuseIdentifier().isNil() && _reuseAnnotationViews.size() < kMaxReuseViews)
        _reuseAnnotationViews.push_back(view);
}

// Needs a view at the index, since it is used without a check. The array entry and the slot are
// emptied first, so the delegate called by the deselection no longer finds this view among the
// shown ones. The annotation itself stays on the map and gets a view again when its point comes
// back into the area.
bool VIZMapViewInternal::hideAnnotationView(size_t index)
{
    auto view = std::move(_annotationViews[index]);
    _annotationSlots[index] = {};
    view->removeFromSuperview();
    // Read before the deselection, which clears the flag the caller needs.
    const bool selected = view->selected();
    if (selected) deselectAnnotationView(view.get());
    pool(view);
    return selected;
}

// The user location is not in the annotations list, so it is compared first. An annotation that is
// on the map but outside the area has no view, and the result is null.
std::shared_ptr<VIZAnnotationView> VIZMapViewInternal::viewForAnnotation(const VIZAnnotation* annotation) const
{
    if (annotation == _userLocation.get() && shownLocationView()) return _locationView;
    for (size_t i = 0; i < _annotations.size(); ++i)
        if (_annotations[i].get() == annotation && _annotationViews[i]) return _annotationViews[i];
    return nullptr;
}

// A function that returns false each time turns the search into a walk over every shown view, as
// transformAnnotationViewInScrolling uses it. The function must not add or remove annotations,
// since the loop runs over the live array; clearPaopao therefore deselects only after the search
// has returned.
template <class F>
VIZAnnotationView* VIZMapViewInternal::findShownView(F&& stopAt) const
{
    for (const auto& view : _annotationViews)
        if (view && stopAt(view.get())) return view.get();
    VIZAnnotationView* location = shownLocationView();
    return location && stopAt(location) ? location : nullptr;
}

std::shared_ptr<VIZAnnotationView> VIZMapViewInternal::dequeueReusableAnnotationViewWithIdentifier(
    const NSString& identifier)
{
    if (identifier.isNil()) return nullptr;
    auto it = std::find_if(_reuseAnnotationViews.begin(), _reuseAnnotationViews.end(),
                           [&](const auto& v) { return v->reuseIdentifier() == identifier; });
    if (it == _reuseAnnotationViews.end()) return nullptr;
    // This copy keeps the view alive once its pool entry is erased.
    auto view = *it;
    view->prepareForReuse();
    _reuseAnnotationViews.erase(it);
    return view;
}

// A view already selected is left alone, so the delegate hears of a selection once. An annotation
// without a shown view cannot be selected.
void VIZMapViewInternal::selectAnnotation(const std::shared_ptr<VIZAnnotation>& annotation)
{
    auto view = annotation ? viewForAnnotation(annotation.get()) : nullptr;
    if (view && !view->selected()) selectAnnotationView(view.get(), true, true);
}

void VIZMapViewInternal::deselectAnnotation(const std::shared_ptr<VIZAnnotation>& annotation)
{
    auto view = annotation ? viewForAnnotation(annotation.get()) : nullptr;
    if (view && view->selected()) deselectAnnotationView(view.get());
}

// The middle of the view's top edge, moved by its callout offset, in the scroll view's
// coordinates, where the bubble also lies. A frame at (100, 200) that is 32 wide, with no offset,
// gives (116, 200).
CGPoint VIZMapViewInternal::calloutAnchor(VIZAnnotationView* view) const
{
    const CGRect f = view->frame();
    return CGPointMake(f.origin.x + f.size.width / 2 + view->calloutOffset().x, f.origin.y + view->calloutOffset().y);
}

// A new selection passes true for both flags: the earlier callout closes and the delegate is told.
// The layout pass passes false for both, which only puts the callout of an already selected view
// back at its new place.
void VIZMapViewInternal::selectAnnotationView(VIZAnnotationView* view, bool needClear, bool needNotify)
{
    if (!view) return;
    // clearPaopao can call the delegate, which may drop the last other reference to this view;
    // this one holds it until the method returns.
    auto keep = view->self();
    if (needClear) clearPaopao();
    view->setSelected(true);
    if (view->canShowCallout()) {
        auto annotation = view->annotation();
        const NSString title = annotation ? annotation->title() : NSString();
        // A missing annotation also ends up here with a nil title, so the annotation is not null
        // from here on. The view stays selected, without a bubble and without the call to the
        // delegate below.
        if (title.isNil()) return;
        const NSString subtitle = annotation->subtitle();
        // The bubble stays with its view after a deselection and is used again at the next one.
        // The cast gives null for a view without a bubble or with one of another kind, and a new
        // one is then built.
        auto bubble = std::dynamic_pointer_cast<ActionPaopaoView>(view->paopaoView());
        if (!bubble) {
            bubble = ActionPaopaoView::initWithLeftView(view->leftCalloutAccessoryView(),
                                                        view->rightCalloutAccessoryView());
            bubble->setText(title, subtitle);
            bubble->showAtPoint(calloutAnchor(view));
            bubble->setDelegate(shared_from_this());
            view->setPaopaoView(bubble);
        } else {
            PaopaoButton* body = bubble->paopaoButton();
            // The layout pass comes through here on each repaint while the callout is open, so the
            // text is set again only when it differs.
            if (body->label()->text() != title || body->detailLabel()->text() != subtitle)
                bubble->setText(title, subtitle);
            bubble->showAtPoint(calloutAnchor(view));
        }
        m_scrollView->addSubview(bubble);
    }
    if (needNotify)
        if (auto d = mapViewDelegate()) d->mapView_didSelectAnnotationView(m_VIZMapView, view);
}

// The delegate is told whether or not the view was selected, so callers check that first. The
// bubble leaves the screen but remains with the view.
void VIZMapViewInternal::deselectAnnotationView(VIZAnnotationView* view)
{
    view->setSelected(false);
    if (auto bubble = view->paopaoView()) bubble->removeFromSuperview();
    if (auto d = mapViewDelegate()) d->mapView_didDeselectAnnotationView(m_VIZMapView, view);
}

// Returns the view it deselected, or null when none was selected. The reference is taken before
// the deselection because the delegate called there may remove the annotation and with it the
// view.
std::shared_ptr<VIZAnnotationView> VIZMapViewInternal::clearPaopao()
{
    VIZAnnotationView* view = findShownView([](VIZAnnotationView* v) { return v->selected(); });
    if (!view) return nullptr;
    auto keep = view->self();
    deselectAnnotationView(view);
    return std::static_pointer_cast<VIZAnnotationView>(keep);
}

// The callout closes first, so the delegate hears of the deselection before it hears of the click.
void VIZMapViewInternal::onMoreButtonClicked()
{
    if (auto view = clearPaopao())
        if (auto d = mapViewDelegate()) d->mapView_annotationViewForBubble(m_VIZMapView, view.get());
}

// The annotation gets its new coordinate before the delegate is told that the drag is ending, so
// the delegate can already read it.
void VIZMapViewInternal::updateAnnotationCoordinate(VIZAnnotationView* view)
{
    if (auto annotation = view->annotation()) {
        const CGRect f = view->frame();
        const CGPoint offset = view->centerOffset();
        // Undoes the placing, where the corner is the point less half the size plus the centre
        // offset. A 32 by 40 view with offset (0, -20) for the point (100, 200) has its corner at
        // (84, 160); from there 84 + 16 gives 100 and 160 + 20 + 20 gives 200.
        const CGPoint p = CGPointMake(f.origin.x - offset.x + f.size.width / 2, f.origin.y - offset.y + f.size.height / 2);
        annotation->setCoordinate(m_VIZMapView->convertPoint_toCoordinateFromView(p, m_scrollView.get()));
    }
    if (auto d = mapViewDelegate())
        d->mapView_annotationView_didChangeDragState_fromOldState(m_VIZMapView, view, VIZAnnotationViewDragStateEnding,
                                                                  VIZAnnotationViewDragStateDragging);
}

bool VIZMapViewInternal::isAnnotationViewInScreen(const VIZAnnotation& annotation, CGPoint* center) const
{
    *center = m_VIZMapView->convertCoordinate_toPointToView(annotation.coordinate(), m_mapWrapperView.get());
    // The point alone decides, not the view's frame: a pin whose point is just outside is hidden
    // even if part of its image would reach into the area. The centre is written in both cases.
    return m_mapWrapperView->pointInside(*center, nullptr);
}

void VIZMapViewInternal::setAnnotationViewFrame(UIView* view, CGPoint center, CGPoint centerOffset) const
{
    const CGPoint o = m_scrollView->contentOffset();
    CGRect f = view->frame();
    // The same rounding as in the layout pass's short way, so a view lands on the same spot
    // whichever of the two places it.
    f.origin = placedOrigin(center, CGPointMake(m_contentOffset.x - o.x, m_contentOffset.y - o.y), f.size, centerOffset);
    view->setFrame(f);
}

void VIZMapViewInternal::checkAnnotationViews()
{
    // Views stay on the scroll view while their annotations stay in the
    // area (taking every view off and on again costs a search of the
    // subviews each); the selected view's callout is shown again at the
    // view's new place, or leaves with it. While no annotation view changed
    // since the last pass, a view whose centre is where the pass put it
    // still has the size, centre offset, superview and selection its slot
    // kept: it is placed from the slot, which a move of the map (a new
    // offset of the scroll view, new points for the annotations) only
    // shifts, and is left alone where that is where it stands. A centre set
    // directly is seen only by that comparison; a call to the delegate
    // (which may change any view) ends the trust for the rest of the pass.
    const CGPoint offset = m_scrollView->contentOffset();
    const CGPoint shift = CGPointMake(m_contentOffset.x - offset.x, m_contentOffset.y - offset.y);
    // Judged once, before this pass makes changes of its own; from here on it can only turn false.
    bool trusted = _slotsTrusted && _slotsStamp == VIZAnnotationView::layoutChanges();
    bool calledOut = _locationView && _locationView->selected();  // showLocation may deselect it
    auto d = mapViewDelegate();
    std::vector<std::shared_ptr<VIZAnnotationView>> added;
    VIZAnnotationView* selected = nullptr;
    showLocation();
    for (size_t i = 0; i < _annotations.size(); ++i) {
        // The views lie anywhere in memory: the start of the one a few pins
        // on (where a view keeps its geometry) is fetched while this pin's
        // point is worked out, so reading its centre then does not wait.
        if (i + kPrefetchDistance < _annotationSlots.size())
            if (const VIZAnnotationView* ahead = _annotationSlots[i + kPrefetchDistance].view) {
                // A hint that changes no result. At pin 0 the view of pin 8 is fetched; the second
                // address covers the next 64 bytes.
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            }
        CGPoint center{};
        const bool inside = isAnnotationViewInScreen(*_annotations[i], &center);
        AnnotationSlot& slot = _annotationSlots[i];
        if (!inside) {
            // Hiding an unselected view calls no delegate, so the trust in the other slots holds.
            if (slot.view && hideAnnotationView(i)) {
                trusted = false;
                calledOut = true;
            }
            continue;
        }
        if (trusted && slot.view && slot.view->center() == slot.placed) {
            // Where neither the point nor the shift moved, the view already
            // stands where it would be put.
            if (!(slot.center == center && shift == _slotsScrollShift)) {
                const CGPoint origin = placedOrigin(center, shift, slot.size, slot.centerOffset);
                const CGPoint placed = CGPointMake(origin.x + slot.size.width / 2, origin.y + slot.size.height / 2);
                // Small moves often vanish in the rounding. A view 31 wide has its corner at 85
                // and its centre at 100.5 for a point at 100.7 and for one at 100.9, so the second
                // leaves the view untouched.
                if (!(placed == slot.placed)) {
                    slot.view->setCenter(placed);
                    slot.placed = placed;
                }
                // Kept up to date even when the view did not move, since the shortcut above
                // compares with the latest point.
                slot.center = center;
            }
            if (slot.selected) selected = slot.view;
            continue;
        }
        VIZAnnotationView* view = slot.view;
        if (!view) {
            // A reference of its own keeps the annotation alive while the delegate runs.
            const auto annotation = _annotations[i];
            std::shared_ptr<VIZAnnotationView> made;
            if (d) {
                made = d->mapView_viewForAnnotation(m_VIZMapView, annotation);
                trusted = false;
                calledOut = true;
            }
            // Reached without a delegate and also when the delegate returns no view for this
            // annotation.
            if (!made) {
                made = VIZAnnotationView::initWithAnnotation(nullptr, "pin_red");
                made->setAnnotation(annotation);
                made->setImage(UIImage::imageWithContentsOfFile(VIZGetBundleImagePath("pin_red")));
                // Lifts the view by half its height so that its bottom edge meets the point: at
                // height 40 the corner lies 20 + 20 above it. The height is read after the image
                // is set.
                made->setCenterOffset(CGPointMake(0, -0.5 * made->frame().size.height));
            }
            _annotationViews[i] = made;
            added.push_back(made);
            view = made.get();
        }
        setAnnotationViewFrame(view, center, view->centerOffset());
        if (view->superview() != m_scrollView.get())
            m_scrollView->addSubview(view->self());
        // The centre is read back from the view instead of being computed, so the exact comparison
        // in the next pass holds. The slot is indexed afresh because a delegate that added
        // annotations may have moved the array since the reference was taken.
        _annotationSlots[i] = {center, view->center(), view->frame().size, view->centerOffset(), view, view->selected()};
        if (view->selected()) selected = view;
    }
    // Waits for the end of the loop, when the view has its final frame, from which the bubble's
    // place is worked out.
    if (selected) selectAnnotationView(selected, false, false);
    if (!added.empty() && d) {
        d->mapView_didAddAnnotationViews(m_VIZMapView, added);
        calledOut = true;
    }
    // A pass that called the delegate leaves no trust behind. With a delegate, the pass that makes
    // the pins is followed by one that places them in full, and only the one after that can use
    // the slots.
    _slotsTrusted = !calledOut;
    // Taken last, so the changes this pass made itself do not count against its slots.
    _slotsStamp = VIZAnnotationView::layoutChanges();
    _slotsScrollShift = shift;
}

// Keeps views and the open callout over their coordinates during a gesture, without rounding and
// without making or hiding views. The slots are not updated: the next layout pass sees that a
// centre has moved and places that view in full.
void VIZMapViewInternal::transformAnnotationViewInScrolling()
{
    findShownView([&](VIZAnnotationView* view) {
        auto annotation = view->annotation();
        if (!annotation) return false;
        const CGPoint p = transformScreenPoint2ScrollViewPoint(
            m_VIZMapView->convertCoordinate_toPointToView(annotation->coordinate(), m_VIZMapView));
        CGRect f = view->frame();
        f.origin.x = p.x - f.size.width / 2 + view->centerOffset().x;
        f.origin.y = p.y - f.size.height / 2 + view->centerOffset().y;
        view->setFrame(f);
        if (view->selected())
            if (auto bubble = std::dynamic_pointer_cast<PaopaoBaseView>(view->paopaoView()))
                bubble->showAtPoint(calloutAnchor(view));
        return false;
    });
}

// Pins that ask for it fall from the top edge of the map to their place.
void VIZMapViewInternal::dropIn(VIZAnnotationView* view)
{
    auto* pin = dynamic_cast<VIZPinAnnotationView*>(view);
    if (!pin || !pin->animatesDrop() || !view->superview()) return;
    // The layout pass has already put the pin in its final place; the fall ends exactly there.
    const CGRect end = view->frame();
    UIView* map = m_VIZMapView;
    UIView* scroll = m_scrollView.get();
    // Only the height of this point is used: the map's top edge in the scroll view's coordinates.
    const CGPoint top = map->convertPoint(CGPointMake(scroll->convertPoint(end.origin, map).x, 0), scroll);
    const CGFloat bottom = map->convertPoint(CGPointMake(0, map->bounds().size.height), scroll).y;
    // A pin whose top edge lies at or beyond the map's upper or lower edge stays where it is,
    // without a fall.
    if (!(top.y < end.origin.y && end.origin.y < bottom)) return;
    // Set before the animation begins, so the pin jumps to the top at once and only the way down
    // is animated.
    view->setFrame(CGRectMake(end.origin.x, top.y, end.size.width, end.size.height));
    UIView::beginAnimations("PinDrop", nullptr);
    // 200 points a second, held between half a second and a second: a fall of 60 points takes 0.5,
    // one of 150 takes 0.75 and one of 400 takes 1.
    UIView::setAnimationDuration(std::clamp((end.origin.y - top.y) / 200.0, 0.5, 1.0));
    view->setFrame(end);
    UIView::commitAnimations();
}

// ---- Overlays -------------------------------------------------------------------

void VIZMapViewInternal::addOverlay(const std::shared_ptr<VIZOverlay>& overlay)
{
    if (overlay) addOverlays({overlay});
}

// Unlike annotations, overlays are not checked for repeats. Their order in the list is the order
// in which checkOverlayViews stacks their views.
void VIZMapViewInternal::addOverlays(const std::vector<std::shared_ptr<VIZOverlay>>& overlays)
{
    for (const auto& o : overlays)
        if (o) _overlays.push_back(o);
    updateMap();
}

void VIZMapViewInternal::removeOverlay(const std::shared_ptr<VIZOverlay>& overlay)
{
    if (!overlay) return;
    eraseFirst(_overlays, overlay.get());
    // Views are keyed by the overlay's address, so the entry has to go with the overlay; otherwise
    // a later overlay at the same address would be given the old view.
    if (auto it = _overlayViews.find(overlay.get()); it != _overlayViews.end()) {
        it->second->removeFromSuperview();
        _overlayViews.erase(it);
    }
    updateMap();
}

void VIZMapViewInternal::insertOverlay(const std::shared_ptr<VIZOverlay>& overlay, size_t index)
{
    if (!overlay) return;
    // An index past the end appends: index 9 in a list of 3 inserts at 3.
    _overlays.insert(_overlays.begin() + static_cast<std::ptrdiff_t>(std::min(index, _overlays.size())), overlay);
    updateMap();
}

void VIZMapViewInternal::exchangeOverlays(size_t first, size_t second)
{
    // If either index is out of range nothing changes, and the map is not laid out again.
    if (first >= _overlays.size() || second >= _overlays.size()) return;
    std::swap(_overlays[first], _overlays[second]);
    updateMap();
}

void VIZMapViewInternal::insertOverlayNextTo(const std::shared_ptr<VIZOverlay>& overlay,
                                             const std::shared_ptr<VIZOverlay>& sibling, bool above)
{
    if (!overlay || !sibling) return;
    auto it = std::find(_overlays.begin(), _overlays.end(), sibling);
    // Above means later in the list, hence added later and lying over the sibling. If the sibling
    // is not listed, the overlay is not added.
    if (it != _overlays.end()) _overlays.insert(above ? it + 1 : it, overlay);
    updateMap();
}

// A view made once is kept until its overlay is removed, so the one returned may be off the map at
// the moment.
std::shared_ptr<VIZOverlayView> VIZMapViewInternal::viewForOverlay(const VIZOverlay* overlay) const
{
    auto it = _overlayViews.find(overlay);
    return it == _overlayViews.end() ? nullptr : it->second;
}

void VIZMapViewInternal::setOverlayViewFrame(VIZOverlayView* view, const VIZMapRect& mapRect) const
{
    // From map units to the overlay view's own coordinates, then to the image view's; the scroll
    // view's shift is added next, as for the annotations but without rounding.
    CGRect r = m_mapView->convertRectFromView(view->rectForMapRect(mapRect), view);
    const CGPoint o = m_scrollView->contentOffset();
    r.origin.x += m_contentOffset.x - o.x;
    r.origin.y += m_contentOffset.y - o.y;
    view->setFrame(r);
}

void VIZMapViewInternal::checkOverlayViews()
{
    // Each view comes off and those in the area go on again in list order, which is how an
    // insertion or exchange in the list reaches the screen. Views left off stay in the table for
    // the next pass.
    for (const auto& [key, view] : _overlayViews) view->removeFromSuperview();
    const VIZMapRect visible = m_VIZMapView->visibleMapRect();
    auto d = mapViewDelegate();
    std::vector<std::shared_ptr<VIZOverlayView>> added;
    for (const auto& overlay : _overlays) {
        const VIZMapRect bounds = overlay->boundingMapRect();
        // An overlay that gives its own answer overrides the test of its bounding rectangle, which
        // counts only when it gives none.
        if (!overlay->intersectsMapRect(visible).value_or(MapRectsIntersect(visible, bounds))) continue;
        auto view = viewForOverlay(overlay.get());
        if (!view) {
            view = d ? d->mapView_viewForOverlay(m_VIZMapView, overlay) : nullptr;
            // Nothing is recorded for an overlay without a view, so the delegate is asked again on
            // the next pass.
            if (!view) continue;
            // Must come before the zoom level is written below, which goes through the view's
            // delegate.
            view->initDelegate(std::static_pointer_cast<VIZMapView>(m_VIZMapView->self()));
            _overlayViews[overlay.get()] = view;
            added.push_back(view);
        }
        // The view covers just the visible part of its overlay: with 0 to 100 visible and bounds
        // from 80 to 200, it spans 80 to 100. A move of the map changes that part, so the frame is
        // worked out on each pass.
        const VIZMapRect rect = MapRectIntersection(visible, bounds);
        setOverlayViewFrame(view.get(), rect);
        m_mapView->addSubview(view);
        const int level = m_VIZMapView->zoomLevel();
        view->delegate()->zoomLevel = level;
        if (view->canDrawMapRect(rect, VIZZoomScaleForLevel(level))) view->setNeedsDisplayInMapRect(rect);
    }
    if (!added.empty() && d) d->mapView_didAddOverlayViews(m_VIZMapView, added);
}

void VIZMapViewInternal::showLocation()
{
    if (!_userLocation) return;
    CGPoint center{};
    if (!_showsUserLocation || !isAnnotationViewInScreen(*_userLocation, &center)) {
        if (!shownLocationView()) return;
        // Cleared before the deselection, so that a delegate asking for the view of the user
        // location is no longer given one.
        _locationViewShown = false;
        if (_locationView->selected()) deselectAnnotationView(_locationView.get());
        _locationView->removeFromSuperview();
        return;
    }
    // Made once and kept while off the map, so its selection state and bubble belong to the same
    // view when it returns.
    if (!_locationView) {
        _locationView = LocationView::initWithAnnotation(_userLocation, NSString());
        _locationView->setMapView(std::static_pointer_cast<UIView>(m_VIZMapView->shared_from_this()));
    }
    _locationViewShown = true;
    _locationView->needRect(m_VIZMapView->zoomLevel());
    setAnnotationViewFrame(_locationView.get(), center, _locationView->centerOffset());
    if (_locationView->superview() != m_scrollView.get()) m_scrollView->addSubview(_locationView);
    _locationView->setNeedsDisplay();
    // The layout pass collects the selected view from the annotations only, so the user location's
    // callout is put back in place here.
    if (_locationView->selected()) selectAnnotationView(_locationView.get(), false, false);
}
