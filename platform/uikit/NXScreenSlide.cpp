#include "platform/uikit/NXScreenSlide.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIWindow.h"

namespace {
// The display's refresh, at which the slide's steps come.
constexpr NSTimeInterval kFrameSeconds = 1.0 / 60;
// Eased in and out, as the phone's push: slow at both ends.
double eased(double share) { return share * share * (3 - 2 * share); }
}  // namespace

NXScreenSlide::NXScreenSlide(UIWindow& window, std::shared_ptr<UIView> moving, Way way, UIView* bar,
                             std::shared_ptr<UIImage> barBefore, std::function<void()> ended)
    : moving_(std::move(moving)), way_(way), rest_(moving_->transform()), ended_(std::move(ended))
{
    window.beginTransition(kNXTransitionSeconds);
    if (bar && barBefore && bar->superview()) {
        barBefore_ = UIImageView::initWithFrame(bar->frame());
        barBefore_->setImage(std::move(barBefore));
        bar->superview()->insertSubviewAboveSubview(barBefore_, bar);
    }
    step(0);
    const NSClock::Ticks start = NSClock::monotonicTicks();
    std::weak_ptr<bool> alive = alive_;
    frames_ = nxuiRepeating(kFrameSeconds, [this, alive, start] {
        if (alive.lock()) step(std::min(NSClock::seconds(NSClock::monotonicTicks() - start) / kNXTransitionSeconds, 1.0));
    });
    nxuiAfterDelay(kNXTransitionSeconds, [this, alive] {
        if (alive.lock()) finish();
    });
}

// Gone with its controller: the views go back in place, nobody is told.
NXScreenSlide::~NXScreenSlide()
{
    if (!ended_) return;
    ended_ = nullptr;
    if (frames_) frames_->invalidate();
    moving_->setTransform(rest_);
    if (barBefore_) barBefore_->removeFromSuperview();
}

void NXScreenSlide::step(double share)
{
    const CGFloat width = moving_->bounds().size.width;
    const double shown = eased(share);
    const CGFloat x = way_ == Way::In ? width * (1 - shown) : width * shown;
    moving_->setTransform(CGAffineTransformConcat(rest_, CGAffineTransformMakeTranslation(x, 0)));
    if (barBefore_) barBefore_->setAlpha(1 - shown);
}

void NXScreenSlide::finish()
{
    if (!ended_) return;
    if (frames_) frames_->invalidate();
    frames_.reset();
    moving_->setTransform(rest_);
    // Ended, it holds nothing: a screen popped goes with its views.
    moving_.reset();
    if (barBefore_) barBefore_->removeFromSuperview();
    barBefore_.reset();
    std::exchange(ended_, nullptr)();
}
