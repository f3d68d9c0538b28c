#include "platform/testing/NXUITestDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NXRandom.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Runs the driver drives repeat themselves: the clock is virtual, and the
// random numbers (a sign-up's code, say) are a fixed sequence.
constexpr uint32_t kRandomSeed = 20121210;

}  // namespace

NXUITestDriver::NXUITestDriver() : NXUITestDriver(kDefaultStart) {}

NXUITestDriver::NXUITestDriver(NSTimeInterval since1970)
{
    UIApplication::sharedApplication().reset();
    UIPasteboard::generalPasteboard().reset();
    NXResetSavedPhotosAlbum();
    NSClock::useVirtualClock(since1970);
    NXRandomUseSeed(kRandomSeed);
    UIView::setAnimationsEnabled(true);
    UIView::clearCommittedAnimations();
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen().bounds());
    window_->makeKeyAndVisible();
    screen_ = std::make_unique<NXTouchScreen>(window_);
}

NXUITestDriver::~NXUITestDriver()
{
    // Controllers on screen hear that they go.
    const auto views = window_->subviews();
    for (const auto& v : views) v->removeFromSuperview();
    UIApplication::sharedApplication().reset();
    NXRandomUseSystem();
    NSClock::useRealClock();
}

bool NXUITestDriver::useKeyWindow()
{
    auto key = UIApplication::sharedApplication().keyWindow();
    if (!key) return false;
    window_ = std::move(key);
    screen_ = std::make_unique<NXTouchScreen>(window_);
    return true;
}

void NXUITestDriver::show(const std::shared_ptr<UIViewController>& vc)
{
    window_->addSubview(vc->view());
    layout();
}

static UIView* search(UIView& v, const std::function<bool(UIView&)>& match)
{
    if (match(v)) return &v;
    const auto subviews = v.subviews();
    for (const auto& s : subviews)
        if (auto* found = search(*s, match)) return found;
    return nullptr;
}

UIView* NXUITestDriver::findView(const std::function<bool(UIView&)>& match) const { return search(*window_, match); }

UIView* NXUITestDriver::viewWithText(const NSString& text) const
{
    return findView([&](UIView& v) {
        if (auto* l = dynamic_cast<UILabel*>(&v)) return l->text() == text;
        if (auto* b = dynamic_cast<UIButton*>(&v)) return b->currentTitle() == text;
        if (auto* f = dynamic_cast<UITextField*>(&v)) return f->text() == text;
        return false;
    });
}

UIButton* NXUITestDriver::buttonWithTitle(const NSString& title) const
{
    return find<UIButton>([&](UIButton& b) { return b.currentTitle() == title; });
}

void NXUITestDriver::letSlidesEnd()
{
    if (const NSTimeInterval left = window_->slideTimeLeft(); left > 0) advanceClock(left);
}

void NXUITestDriver::letTransitionsEnd()
{
    if (const NSTimeInterval left = window_->transitionTimeLeft(); left > 0) advanceClock(left);
}

bool NXUITestDriver::tap(UIView* view)
{
    letSlidesEnd();
    if (!view || view->window() != window_.get()) return false;
    const CGRect b = view->bounds();
    const CGPoint p = view->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    UIView* hit = window_->hitTest(p, nullptr);
    if (!hit || !hit->isDescendantOfView(view)) return false;
    return tapAt(p);
}

bool NXUITestDriver::tapAt(CGPoint p)
{
    letSlidesEnd();
    return screen_->tapAt(p);
}

bool NXUITestDriver::tapSegment(UISegmentedControl* control, NSInteger index)
{
    if (!control) return false;
    const CGRect b = control->bounds();
    const CGFloat width = b.size.width / static_cast<CGFloat>(control->numberOfSegments());
    return tapAt(control->convertPoint(CGPointMake(width * (static_cast<CGFloat>(index) + 0.5), b.size.height / 2), nullptr));
}

bool NXUITestDriver::tapAtWithoutWaiting(CGPoint p) { return screen_->tapAt(p); }

bool NXUITestDriver::tapBarButtonItem(UIBarButtonItem* item)
{
    if (!item) return false;
    // The bars show the items their screens hold as of the last layout pass,
    // which comes before the screen is drawn.
    layout();
    const std::shared_ptr<UIView> shown = item->barView();
    return shown && tap(shown.get());
}

namespace {

// The middle of the view in window coordinates, when the view is the one hit
// there.
std::optional<CGPoint> HitMiddle(UIWindow* window, UIView* view)
{
    if (!view || view->window() != window) return std::nullopt;
    const CGRect b = view->bounds();
    const CGPoint p = view->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    UIView* hit = window->hitTest(p, nullptr);
    if (!hit || !hit->isDescendantOfView(view)) return std::nullopt;
    return p;
}

}  // namespace

bool NXUITestDriver::doubleTap(UIView* view)
{
    letSlidesEnd();
    auto p = HitMiddle(window_.get(), view);
    // Two taps at once: the screen counts the second as the double tap's.
    return p && screen_->tapAt(*p) && screen_->tapAt(*p);
}

bool NXUITestDriver::twoFingerTap(UIView* view, bool together)
{
    letSlidesEnd();
    auto p = HitMiddle(window_.get(), view);
    return p && screen_->twoFingerTap(CGPointMake(p->x - 20, p->y), CGPointMake(p->x + 20, p->y), together);
}

void NXUITestDriver::overTime(NSTimeInterval seconds, const std::function<void(CGFloat)>& move)
{
    const auto steps = std::max<long>(std::lround(seconds * 60), 1);
    for (long i = 1; i <= steps; ++i) {
        advanceClock(seconds / steps);
        move(static_cast<CGFloat>(i) / steps);
    }
}

bool NXUITestDriver::pinchWithFingers(CGPoint middle, CGFloat scale, NSTimeInterval seconds)
{
    letSlidesEnd();
    const auto fingers = [&](CGFloat half) {
        return std::make_pair(CGPointMake(middle.x - half, middle.y), CGPointMake(middle.x + half, middle.y));
    };
    const CGFloat from = 20, to = 20 * scale;
    if (!screen_->pinchDown(fingers(from))) return false;
    overTime(seconds, [&](CGFloat share) { screen_->pinchMove(fingers(from + (to - from) * share)); });
    screen_->pinchUp();
    return true;
}

bool NXUITestDriver::pinch(UIScrollView* sv, CGFloat scale, CGPoint focus)
{
    letSlidesEnd();
    if (!sv || sv->window() != window_.get() || sv->zoomScale() <= 0) return false;
    const CGPoint o = sv->contentOffset();
    return pinchWithFingers(sv->convertPoint(CGPointMake(focus.x + o.x, focus.y + o.y), nullptr), scale / sv->zoomScale());
}

namespace {

// A stroke's moves, and the rest before a drag lifts: the pan counts a
// finger still for more than a tenth of a second as lifted at rest.
constexpr int kStrokeMoves = 16;
constexpr NSTimeInterval kRestBeforeLift = 0.125;

// Where a finger stroking the scroll view by a translation goes down: the
// middle of the part of it the window shows, set back by half the way and
// kept a point inside that part. None when the scroll view is not shown or
// something else is hit there.
std::optional<CGPoint> StrokeStart(UIWindow* window, UIScrollView* sv, CGPoint translation)
{
    if (!sv || sv->window() != window) return std::nullopt;
    const CGRect r = sv->convertRect(sv->bounds(), nullptr), w = window->bounds();
    const CGFloat left = std::max(CGRectGetMinX(r), CGRectGetMinX(w)) + 1, right = std::min(CGRectGetMaxX(r), CGRectGetMaxX(w)) - 1;
    const CGFloat top = std::max(CGRectGetMinY(r), CGRectGetMinY(w)) + 1, bottom = std::min(CGRectGetMaxY(r), CGRectGetMaxY(w)) - 1;
    if (right < left || bottom < top) return std::nullopt;
    const CGPoint p = CGPointMake(std::clamp((left + right) / 2 - translation.x / 2, left, right),
                                  std::clamp((top + bottom) / 2 - translation.y / 2, top, bottom));
    UIView* hit = window->hitTest(p, nullptr);
    if (!hit || !hit->isDescendantOfView(sv)) return std::nullopt;
    return p;
}

}  // namespace

bool NXUITestDriver::stroke(UIScrollView* sv, CGPoint translation, CGPoint velocity)
{
    letSlidesEnd();
    const auto from = StrokeStart(window_.get(), sv, translation);
    if (!from || !touchDown(*from)) return false;
    const CGPoint to = CGPointMake(from->x + translation.x, from->y + translation.y);
    // The last move covers what the velocity makes of one step; the others share the rest evenly.
    const CGPoint before = CGPointMake(to.x - velocity.x * kStrokeStep, to.y - velocity.y * kStrokeStep);
    for (int i = 1; i < kStrokeMoves; ++i) {
        const CGFloat share = static_cast<CGFloat>(i) / (kStrokeMoves - 1);
        advanceClock(kStrokeStep);
        touchMove(i == kStrokeMoves - 1 ? before : CGPointMake(from->x + (before.x - from->x) * share, from->y + (before.y - from->y) * share));
    }
    advanceClock(kStrokeStep);
    touchMove(to);
    return true;
}

bool NXUITestDriver::drag(UIScrollView* sv, CGPoint translation)
{
    if (!stroke(sv, translation, CGPointZero)) return false;
    advanceClock(kRestBeforeLift);
    touchUp();
    return true;
}

bool NXUITestDriver::fling(UIScrollView* sv, CGPoint translation, CGPoint velocity)
{
    // A finger lifted at no speed has come to rest: a touch that does not
    // move reports nothing, so only the rest before the lift tells it.
    if (velocity == CGPointZero) return drag(sv, translation);
    if (!stroke(sv, translation, velocity)) return false;
    touchUp();
    return true;
}

bool NXUITestDriver::pressAndHold(UIView* view, NSTimeInterval seconds)
{
    letSlidesEnd();
    auto p = HitMiddle(window_.get(), view);
    if (!p || !touchDown(*p)) return false;
    advanceClock(seconds);
    touchUp();
    return true;
}

UIView* NXUITestDriver::touchDown(CGPoint p)
{
    letSlidesEnd();
    return screen_->touchDown(p);
}

void NXUITestDriver::touchMove(CGPoint p, std::optional<NSTimeInterval> at) { screen_->touchMove(p, at); }

UIView* NXUITestDriver::touchDown(const std::vector<CGPoint>& points)
{
    letSlidesEnd();
    return points.empty() ? nullptr : screen_->touchDown(points);
}

void NXUITestDriver::touchMove(const std::vector<CGPoint>& points) { screen_->touchMove(points); }

void NXUITestDriver::touchCancel() { screen_->touchCancel(); }

void NXUITestDriver::touchUp(std::optional<NSTimeInterval> at) { screen_->touchUp(at); }

bool NXUITestDriver::finishComposer(NXComposeOutcome outcome)
{
    auto composer = NXComposeViewController::visibleComposer();
    if (!composer || composer->isFinished()) return false;
    composer->finishWithOutcome(outcome);
    letSlidesEnd();
    return true;
}

bool NXUITestDriver::swipe(CGPoint from, CGPoint to)
{
    if (!touchDown(from)) return false;
    touchMove(to);
    touchUp();
    return true;
}

bool NXUITestDriver::flick(CGPoint from, CGPoint to, NSTimeInterval seconds, NSTimeInterval restBeforeLift)
{
    if (!touchDown(from)) return false;
    overTime(seconds, [&](CGFloat share) { touchMove(CGPointMake(from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share)); });
    if (restBeforeLift > 0) advanceClock(restBeforeLift);
    touchUp();
    return true;
}

bool NXUITestDriver::flickHandledLate(CGPoint from, CGPoint to, NSTimeInterval seconds, NSTimeInterval restBeforeLift)
{
    if (!touchDown(from)) return false;
    const NSTimeInterval down = NSClock::monotonic();
    advanceClock(seconds + restBeforeLift);
    const auto steps = std::max<long>(std::lround(seconds * 60), 1);
    for (long i = 1; i <= steps; ++i) {
        const CGFloat share = static_cast<CGFloat>(i) / steps;
        touchMove(CGPointMake(from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share), down + seconds * share);
        advanceClock(0.001);
    }
    touchUp(down + seconds + restBeforeLift);
    return true;
}

namespace {

// The part of the table the window shows, in the table's coordinates.
CGRect ShownPart(UIWindow* window, UITableView* table)
{
    return CGRectIntersection(table->bounds(), table->convertRectFromView(window->bounds(), window));
}

}  // namespace

bool NXUITestDriver::bringRowIntoView(UITableView* table, NSIndexPath ip)
{
    if (!table || table->window() != window_.get() || ip.section >= table->numberOfSections() ||
        ip.row >= table->numberOfRowsInSection(ip.section))
        return false;
    // Each drag moves the list by less than the part shown, so that the
    // finger stays on the table; a drag that moves nothing ends the search.
    for (;;) {
        layout();
        const CGRect shown = ShownPart(window_.get(), table), row = table->rectForRowAtIndexPath(ip);
        if (CGRectIsEmpty(shown)) return false;
        const bool tall = row.size.height >= shown.size.height;
        const CGFloat above = CGRectGetMinY(shown) - (tall ? CGRectGetMidY(row) : CGRectGetMinY(row));
        const CGFloat below = (tall ? CGRectGetMidY(row) : CGRectGetMaxY(row)) - CGRectGetMaxY(shown);
        if (above <= 0 && below <= 0) return true;
        const CGFloat reach = shown.size.height / 2;
        const CGFloat way = above > 0 ? std::min(above, reach) : -std::min(below, reach);
        const CGPoint before = table->contentOffset();
        if (!drag(table, CGPointMake(0, way))) return false;
        // A list dragged past its end springs back before a finger touches it again.
        advanceClock(1);
        if (table->contentOffset().y == before.y) return false;
    }
}

bool NXUITestDriver::tapRow(UITableView* table, NSIndexPath ip)
{
    if (!bringRowIntoView(table, ip)) return false;
    // A row of no height shows nothing a finger could touch.
    const CGRect row = CGRectIntersection(table->rectForRowAtIndexPath(ip), ShownPart(window_.get(), table));
    if (CGRectIsEmpty(row)) return false;
    const CGPoint p = table->convertPoint(CGPointMake(CGRectGetMidX(row), CGRectGetMidY(row)), nullptr);
    UIView* hit = window_->hitTest(p, nullptr);
    return hit && hit->isDescendantOfView(table) && tapAt(p);
}

bool NXUITestDriver::deleteRow(UITableView* table, NSIndexPath ip)
{
    if (!bringRowIntoView(table, ip)) return false;
    auto cell = table->cellForRowAtIndexPath(ip);
    if (!cell) return false;
    if (table->editing()) {
        if (!tap(cell->deleteControl())) return false;
    } else {
        // Across the row from right to left, far enough for the table to count a swipe.
        const CGRect r = table->rectForRowAtIndexPath(ip);
        const CGPoint from = table->convertPoint(CGPointMake(CGRectGetMaxX(r) - 60, CGRectGetMidY(r)), nullptr);
        if (!swipe(from, CGPointMake(from.x - 120, from.y))) return false;
    }
    layout();
    return cell->showingDeleteConfirmation() && tap(cell->deleteButton());
}

bool NXUITestDriver::type(UITextField* field, const NSString& text)
{
    if (!field || !field->becomeFirstResponder()) return false;
    NXKeyboardType(*field, text);
    return true;
}

bool NXUITestDriver::retype(UITextField* field, const NSString& text)
{
    if (!type(field, NSString())) return false;
    pressKey(UIKeyboardHIDUsageKeyboardA, UIKeyModifierCommand);
    pressKey(UIKeyboardHIDUsageKeyboardDeleteOrBackspace);
    if (field->hasText()) return false;
    NXKeyboardType(*field, text);
    return true;
}

bool NXUITestDriver::pressReturn(UITextField* field)
{
    if (!field || !field->isFirstResponder()) return false;
    field->pressReturn();
    return true;
}

void NXUITestDriver::pressKey(UIKeyboardHIDUsage key, NSInteger modifierFlags)
{
    UIPressesEvent event({std::make_shared<UIPress>(std::make_shared<UIKey>(key, modifierFlags))});
    window_->sendEvent(event);
    showFrame();
}

bool NXUITestDriver::turnWheel(CGPoint windowPoint, CGPoint notches)
{
    UIScrollEvent event(windowPoint, notches);
    const bool reached = window_->sendEvent(event);
    showFrame();
    return reached;
}

NXButtonPanel* NXUITestDriver::visibleAlert() const
{
    return dynamic_cast<NXButtonPanel*>(window_->visibleAlert().get());
}

bool NXUITestDriver::pressAlertButton(NSInteger index)
{
    // A user looks first: an alert a screen shows once it has slid in is there.
    letSlidesEnd();
    auto* alert = visibleAlert();
    if (!alert || !alert->buttonAtIndex(index)) return false;
    alert->pressButtonAtIndex(index);
    letSlidesEnd();
    return true;
}

static void layoutTree(UIView& v)
{
    v.layoutIfNeeded();
    const auto subviews = v.subviews();
    for (const auto& s : subviews) layoutTree(*s);
}

void NXUITestDriver::layout() { layoutTree(*window_); }

bool NXUITestDriver::pumpUntil(const std::function<bool()>& done, NSTimeInterval timeout)
{
    layout();
    const bool ok = NSRunLoop::mainRunLoop()->runUntil(
        [&] {
            showFrame();
            return done();
        },
        timeout);
    layout();
    return ok;
}

void NXUITestDriver::advanceClock(NSTimeInterval seconds)
{
    if (!clockGate_ || clockGateStep_ <= 0) {
        NSClock::advance(seconds);
        layout();
        showFrame();
        return;
    }
    // Whole ticks, so that the pieces add up to the move exactly.
    NSClock::Ticks left = NSClock::ticks(std::max(seconds, 0.0));
    do {
        clockGate_();
        const NSClock::Ticks piece = std::min(left, clockGateStep_);
        NSClock::advance(NSClock::seconds(piece));
        showFrame();
        left -= piece;
    } while (left > 0);
    layout();
}

void NXUITestDriver::setClockGate(NSTimeInterval step, std::function<void()> gate)
{
    clockGateStep_ = NSClock::ticks(step);
    clockGate_ = std::move(gate);
}
