/*
 * Draws an annotation's image and turns touches on it into selection and dragging. Both are
 * announced through the notification center, and a tap reads the callout back once its
 * notification has been posted. Changes of frame, bounds or superview raise a counter shared by
 * all annotation views, which tells the map's layout pass that its kept positions may be stale.
 * Dragging moves the frame directly and so raises that counter too.
 */
#include "mapsdk/VIZAnnotationView.h"

#include "mapsdk/VIZBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIView.h"

namespace {

// Pan recognisers exist from system 3.2 on.
bool HasGestureRecognizers() { return UIDevice::currentDevice().systemVersion.doubleValue() >= 3.2; }

// Lift and set-down are in view points: a view at y 200 rises to 150 and, if the finger stays
// level, comes to rest at 170.
constexpr CGFloat kDragLift = 50;
constexpr CGFloat kDragSetDown = 20;
constexpr NSTimeInterval kDragAnimation = 0.3;

}  // namespace

// Runs on a view already owned by a shared pointer, because the recognizer is given self() as its
// target; that is why the factory does this work and not a constructor.
void VIZAnnotationView::setUp(VIZAnnotationView& view, const std::shared_ptr<VIZAnnotation>& annotation,
                              const NSString& reuseIdentifier)
{
    view.setFrame(CGRectZero);
    view._internal->annotation = annotation;
    view._internal->reuseIdentifier = reuseIdentifier;
    view.setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 0));
    if (HasGestureRecognizers()) {
        auto pan = UIGestureRecognizer::initWithTarget<UIPanGestureRecognizer>(
            view.self(), NX_SEL(VIZAnnotationView, handleSingleDrag));
        pan->minimumNumberOfTouches = 1;
        pan->maximumNumberOfTouches = 1;
        view.addGestureRecognizer(pan);
    }
}

std::shared_ptr<VIZAnnotationView> VIZAnnotationView::initWithAnnotation(
    const std::shared_ptr<VIZAnnotation>& annotation, const NSString& reuseIdentifier)
{
    auto view = std::make_shared<VIZAnnotationView>();
    setUp(*view, annotation, reuseIdentifier);
    return view;
}

VIZAnnotationView::~VIZAnnotationView()
{
    while (!gestureRecognizers().empty()) removeGestureRecognizer(gestureRecognizers().back().get());
}

// Places the frame at the origin whatever its position was, so the view has to be positioned again
// afterwards. A 64 by 80 pixel image gives 32 by 40 on a Retina screen and 64 by 80 elsewhere.
void VIZAnnotationView::setImage(const std::shared_ptr<UIImage>& image)
{
    CGFloat w = 0, h = 0;
    if (image) {
        w = static_cast<CGFloat>(CGImageGetWidth(image->CGImage()));
        h = static_cast<CGFloat>(CGImageGetHeight(image->CGImage()));
        if (VIZIsRetinaScreen()) {
            w /= 2;
            h /= 2;
        }
    }
    setFrame(CGRectMake(0, 0, w, h));
    _internal->image = image;
    setNeedsDisplay();
}

// The image, offsets and reuse identifier stay as they are. Deselecting goes through the setter,
// so the layout counter rises only if the view was selected.
void VIZAnnotationView::prepareForReuse()
{
    _internal->annotation = nullptr;
    setSelected(false);
    _internal->paopaoView = nullptr;
}

// Setting the frame or bounds a view already has is no change: a map view
// that places its views where they are leaves the other map views' trust.
void VIZAnnotationView::setFrame(CGRect frame)
{
    const CGPoint center = this->center();
    const CGRect bounds = this->bounds();
    UIView::setFrame(frame);
    // Centre and bounds are compared, since the frame is derived from them; both old values have
    // to be read before the base class changes them.
    if (!(center == this->center() && bounds == this->bounds())) noteLayoutChange();
}

void VIZAnnotationView::setBounds(CGRect bounds)
{
    const CGRect before = this->bounds();
    UIView::setBounds(bounds);
    if (!(before == bounds)) noteLayoutChange();
}

// Counted without a comparison, as joining or leaving a superview alters which views the layout
// pass deals with.
void VIZAnnotationView::didMoveToSuperview()
{
    UIView::didMoveToSuperview();
    noteLayoutChange();
}

void VIZAnnotationView::drawRect(CGRect rect)
{
    if (_internal->image) _internal->image->drawInRect(rect);
}

void VIZAnnotationView::touchesBegan(const NSSetOfTouches&, UIEvent*)
{
    if (enabled()) _internal->singleTap = true;
}

void VIZAnnotationView::touchesEnded(const NSSetOfTouches&, UIEvent*)
{
    if (enabled() && _internal->singleTap) {
        handleSingleTap();
        _internal->singleTap = false;
    }
}

void VIZAnnotationView::touchesCancelled(const NSSetOfTouches&, UIEvent*)
{
    if (enabled() && _internal->singleTap) _internal->singleTap = false;
}

// The notification's object is nil; receivers find the view in the user info under "view".
void VIZAnnotationView::postWithSelf(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, {{"view", self()}});
}

void VIZAnnotationView::handleSingleTap()
{
    if (!enabled() || selected()) return;
    auto keep = self();
    // The map view selects this view at once and shows its callout.
    postWithSelf(kNotificationSelectAnnotationView);
    // Posting is synchronous, so a callout made in response to the selection is already in place
    // here. With none, there is nothing to animate.
    auto bubble = paopaoView();
    if (!bubble) return;
    auto pop = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    pop->values = {0.0, 1.15, 1.2, 0.85, 0.8, 1.05, 1.1, 0.98, 0.95, 1.02, 1.05, 1.0};
    // Times are fractions of the duration, one for each of the twelve values: the 1.2 peak at 0.3
    // falls 0.18 s into the 0.6 s animation, and the last value restores full size.
    pop->keyTimes = {0, 0.2, 0.3, 0.45, 0.5, 0.65, 0.7, 0.77, 0.8, 0.91, 0.94, 1.0};
    pop->duration = kPopDuration;
    bubble->layer()->addAnimation(pop, "paopaoAnimation");
}

void VIZAnnotationView::moveFrame(CGFloat dx, CGFloat dy)
{
    CGRect f = frame();
    f.origin.x += dx;
    f.origin.y += dy;
    setFrame(f);
}

// Positive distances go down, negative ones up. The frame takes its new value at once and only the
// display eases there, so later drag steps add to the final position.
void VIZAnnotationView::animateFrameDown(CGFloat dy)
{
    UIView::beginAnimations("PinDrag", nullptr);
    UIView::setAnimationDuration(kDragAnimation);
    moveFrame(0, dy);
    UIView::commitAnimations();
}

void VIZAnnotationView::handleSingleDrag(const id& sender)
{
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(sender.get());
    if (!pan || !draggable() || !enabled()) return;
    auto keep = self();
    auto followFinger = [&] {
        CGPoint t = pan->translationInView(pan->view());
        moveFrame(t.x, t.y);
        // Zeroing the translation makes each step relative to the last. Otherwise a finger at 10
        // and then 15 points would move the view 25 points instead of 15.
        pan->setTranslation(CGPointZero, pan->view());
    };
    switch (pan->state()) {
    case UIGestureRecognizerStateBegan:
        setDragState(VIZAnnotationViewDragStateStarting);
        animateFrameDown(-kDragLift);
        // Lifting the view would leave its callout behind, so the map view is asked to clear it.
        NSNotificationCenter::defaultCenter()->postNotificationName(kNotificationClearPaopao, nullptr);
        break;
    case UIGestureRecognizerStateChanged:
        setDragState(VIZAnnotationViewDragStateDragging);
        followFinger();
        break;
    case UIGestureRecognizerStateEnded:
        setDragState(VIZAnnotationViewDragStateEnding);
        followFinger();
        // Set down less than it was lifted: the view rests above the finger.
        animateFrameDown(kDragSetDown);
        // Posted after the last move and the set-down, so receivers read the final frame.
        postWithSelf(kNotificationUptateAnnotationCoordinate);
        break;
    default:
        setDragState(pan->state() == UIGestureRecognizerStateCancelled ? VIZAnnotationViewDragStateCanceling
                                                                        : VIZAnnotationViewDragStateEnding);
        break;
    }
}
