// View animations: the values change at once, what is drawn of them moves
// there over the animation's delay and duration on the frame clock, with
// its curve, and the delegate and completion hear of the end when it has
// arrived. A curl transition is drawn over the same time in place of its
// view, from pictures of the view before the block and after it.

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/NXMotion.h"
#include "platform/uikit/NXPageCurl.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/NXViewAnimation.h"

namespace {

struct AnimationContext {
    UIViewAnimationRecord record;
    unsigned long long serial = 0;
    void* context = nullptr;
    id delegate;
    SEL didStop;
    std::function<void(bool)> completion;
    // The views whose values changed in the block.
    std::vector<std::weak_ptr<UIView>> views;
    // A curl's page: the transition's view as it looked before the block.
    std::shared_ptr<UIImage> before;
};

// Only the latest committed animations are kept: a long-running program
// commits them without end.
constexpr size_t kKeptAnimationRecords = 64;

struct AnimationState {
    std::vector<AnimationContext> open;
    std::vector<UIViewAnimationRecord> committed;
    bool enabled = true;
    unsigned long long lastID = 0;
    // The animations moving views, by their id.
    std::map<unsigned long long, std::shared_ptr<NXFrameClock::Frames>> running;
};

AnimationState& animationState()
{
    static AnimationState state;
    return state;
}

AnimationContext* current()
{
    auto& open = animationState().open;
    return open.empty() ? nullptr : &open.back();
}

NXEase paceOf(UIViewAnimationCurve curve)
{
    switch (curve) {
    case UIViewAnimationCurveEaseIn: return NXEase::EaseIn;
    case UIViewAnimationCurveEaseOut: return NXEase::EaseOut;
    case UIViewAnimationCurveLinear: return NXEase::Linear;
    case UIViewAnimationCurveEaseInOut: break;
    }
    return NXEase::EaseInOut;
}

void tellStop(const AnimationContext& c)
{
    if (c.delegate && c.didStop) {
        auto stop = std::make_shared<UIViewAnimationStop>();
        stop->animationID = c.record.name;
        stop->context = c.context;
        c.didStop.perform(c.delegate.get(), stop);
    }
    if (c.completion) c.completion(true);
}

// The curl of the block's transition, drawn in place of its view from now
// on: its picture before the block and its picture now.
std::shared_ptr<NXPageCurl> beginCurl(const AnimationContext& c)
{
    auto view = c.record.transitionView.lock();
    if (!c.before || !view || !view->window()) return nullptr;
    const auto way = c.record.transition == UIViewAnimationTransitionCurlUp ? NXPageCurl::Way::Up : NXPageCurl::Way::Down;
    auto curl = std::make_shared<NXPageCurl>(way, c.before, NXSnapshotImage(view.get()));
    NXViewAnimation::beginCurl(*view, curl);
    return curl;
}

// The block's views moved from where they were drawn to their values, the
// windows they show in in motion meanwhile, so that pictures and the
// driver's taps come once they have arrived; its curl drawn over the same
// time, its window in transition meanwhile, so that no touch reaches the
// view until the curl has ended, as during a screen's slide.
void run(AnimationContext c, std::vector<std::shared_ptr<UIView>> moving, std::shared_ptr<NXPageCurl> curl)
{
    const UIViewAnimationRecord& r = c.record;
    const double total = r.delay + r.duration;
    // The last frame comes on the clock's first whole frame from the end.
    const double frames = std::ceil(total / NXFrameClock::kFrameSeconds - 1e-6) * NXFrameClock::kFrameSeconds;
    std::vector<UIWindow*> windows;
    for (const auto& v : moving)
        if (UIWindow* w = v->window(); w && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
    for (UIWindow* w : windows) w->beginAnimation(frames);
    std::weak_ptr<UIView> curled = curl ? r.transitionView : std::weak_ptr<UIView>();
    if (auto v = curled.lock()) v->window()->beginTransition(frames);
    std::vector<std::weak_ptr<UIView>> views(moving.begin(), moving.end());
    const unsigned long long serial = c.serial;
    animationState().running[serial] = NXFrameClock::run([c = std::move(c), views = std::move(views), curl = std::move(curl),
                                                          curled = std::move(curled), frames](NSTimeInterval t) {
        const UIViewAnimationRecord& r = c.record;
        const bool done = t >= r.delay + r.duration - 1e-9;
        const double share = t <= r.delay ? 0 : NXMotion::eased((t - r.delay) / r.duration, paceOf(r.curve));
        for (const auto& weak : views) {
            auto v = weak.lock();
            if (!v) continue;
            if (done) NXViewAnimation::end(*v, c.serial);
            else NXViewAnimation::show(*v, c.serial, share);
        }
        if (auto v = curled.lock()) {
            // Its time counts from the frame before its first: touches are
            // held until its last, however late that first frame came.
            if (UIWindow* w = v->window(); w && t <= NXFrameClock::kFrameSeconds + 1e-9) w->beginTransition(frames - t);
            if (done) NXViewAnimation::endCurl(*v, curl.get());
            else NXViewAnimation::showCurl(*v, *curl, share);
        }
        if (!done) return true;
        // This frame's call keeps the motion alive until it returns.
        animationState().running.erase(c.serial);
        tellStop(c);
        return false;
    });
}

}  // namespace

bool NXViewAnimation::capture(UIView& view)
{
    AnimationContext* c = current();
    if (!c || !animationState().enabled) return false;
    // A view in no window (one being made and laid out) was drawn nowhere
    // to move from: it shows its values once it comes.
    if (!view.window() || view.weak_from_this().expired()) return false;
    if (!holds(view, c->serial)) {
        view.animated_ = std::make_unique<UIView::Animated>(UIView::Animated{view.presentation(), 0, c->serial});
        c->views.push_back(view.self());
    }
    return true;
}

bool NXViewAnimation::holds(const UIView& view, unsigned long long by) { return view.animated_ && view.animated_->by == by; }

void NXViewAnimation::show(UIView& view, unsigned long long by, double share)
{
    if (!holds(view, by) || view.animated_->share == share) return;
    view.setTreeNeedsDisplay();
    view.animated_->share = share;
    view.setTreeNeedsDisplay();
}

void NXViewAnimation::end(UIView& view, unsigned long long by)
{
    if (!holds(view, by)) return;
    view.setTreeNeedsDisplay();
    view.animated_.reset();
    view.setTreeNeedsDisplay();
}

void NXViewAnimation::beginCurl(UIView& view, std::shared_ptr<NXPageCurl> curl)
{
    view.curl_ = std::move(curl);
    view.setTreeNeedsDisplay();
}

void NXViewAnimation::showCurl(UIView& view, NXPageCurl& curl, double share)
{
    if (view.curl_.get() != &curl || curl.share() == share) return;
    curl.setShare(share);
    view.setTreeNeedsDisplay();
}

void NXViewAnimation::endCurl(UIView& view, const NXPageCurl* curl)
{
    if (view.curl_.get() != curl) return;
    view.curl_.reset();
    view.setTreeNeedsDisplay();
}

void UIView::beginAnimations(const NSString& animationID, void* context)
{
    AnimationContext c;
    c.record.name = animationID;
    c.record.duration = 0.2;
    c.serial = ++animationState().lastID;
    c.context = context;
    animationState().open.push_back(std::move(c));
}

void UIView::setAnimationDuration(NSTimeInterval d) { if (auto* c = current()) c->record.duration = d; }
void UIView::setAnimationDelay(NSTimeInterval d) { if (auto* c = current()) c->record.delay = d; }
void UIView::setAnimationCurve(UIViewAnimationCurve curve) { if (auto* c = current()) c->record.curve = curve; }
void UIView::setAnimationDelegate(const id& delegate) { if (auto* c = current()) c->delegate = delegate; }
void UIView::setAnimationDidStopSelector(SEL selector) { if (auto* c = current()) c->didStop = std::move(selector); }

void UIView::setAnimationTransition(UIViewAnimationTransition t, UIView* view, bool)
{
    auto* c = current();
    if (!c) return;
    c->record.transition = t;
    c->record.transitionView = view ? view->self() : nullptr;
    // A curl's page is the view as it looks before the block changes it.
    const bool curls = t == UIViewAnimationTransitionCurlUp || t == UIViewAnimationTransitionCurlDown;
    c->before = curls && view && view->window() && animationState().enabled ? NXSnapshotImage(view) : nullptr;
}

// The changes made inside the block are already applied; what is drawn of
// them moves there now. The delegate (kept alive until then) hears of the
// end once it has arrived, at delay + duration on the clock.
void UIView::commitAnimations()
{
    auto& state = animationState();
    if (state.open.empty()) return;
    AnimationContext c = std::move(state.open.back());
    state.open.pop_back();
    if (state.committed.size() == kKeptAnimationRecords) state.committed.erase(state.committed.begin());
    state.committed.push_back(c.record);
    // A view whose values came back to where it is drawn has nothing to
    // move; without a duration (or with animations off) it is drawn at its
    // values at once.
    std::vector<std::shared_ptr<UIView>> moving;
    for (const auto& weak : c.views) {
        auto v = weak.lock();
        if (!v || !NXViewAnimation::holds(*v, c.serial)) continue;
        if (state.enabled && c.record.duration > 0 && !(v->animated_->from == v->model())) moving.push_back(v);
        else NXViewAnimation::end(*v, c.serial);
    }
    if (!state.enabled) return;
    auto curl = c.record.duration > 0 ? beginCurl(c) : nullptr;
    if (!moving.empty() || curl) return run(std::move(c), std::move(moving), std::move(curl));
    if (!c.completion && !(c.delegate && c.didStop)) return;
    nxuiAfterDelay(c.record.delay + c.record.duration, [c = std::move(c)] { tellStop(c); });
}

void UIView::animateWithDuration(NSTimeInterval duration, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion)
{
    animateWithDuration(duration, 0, 0, animations, completion);
}

void UIView::animateWithDuration(NSTimeInterval duration, NSTimeInterval delay, NSUInteger options,
                                 const std::function<void()>& animations, const std::function<void(bool)>& completion)
{
    beginAnimations(NSString(), nullptr);
    setAnimationDuration(duration);
    setAnimationDelay(delay);
    setAnimationCurve(static_cast<UIViewAnimationCurve>((options >> 16) & 3));
    current()->completion = completion;
    if (animations) animations();
    commitAnimations();
}

void UIView::setAnimationsEnabled(bool enabled) { animationState().enabled = enabled; }
bool UIView::areAnimationsEnabled() { return animationState().enabled; }
const std::vector<UIViewAnimationRecord>& UIView::committedAnimations() { return animationState().committed; }
void UIView::clearCommittedAnimations() { animationState().committed.clear(); }
