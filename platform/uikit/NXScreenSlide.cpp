#include "platform/uikit/NXScreenSlide.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/NXMotion.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKitClock.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {
constexpr NSTimeInterval kFrameSeconds = NXFrameClock::kFrameSeconds;
}  // namespace

NXScreenSlide::NXScreenSlide(UIWindow& window, std::shared_ptr<UIView> moving, Way way, Edge edge, UIView* bar,
                             std::shared_ptr<UIImage> barBefore, std::function<void()> ended)
    : moving_(std::move(moving)), way_(way), edge_(edge), rest_(moving_->transform()), ended_(std::move(ended))
{
    window.beginTransition(kNXTransitionSeconds);
    if (bar && barBefore && bar->superview()) {
        barBefore_ = UIImageView::initWithFrame(bar->frame());
        barBefore_->setImage(std::move(barBefore));
        bar->superview()->insertSubviewAboveSubview(barBefore_, bar);
    }
    step(0);
    window_ = window.self();
    std::weak_ptr<bool> alive = alive_;
    frames_ = NXFrameClock::run([this, alive](NSTimeInterval) {
        if (alive.lock()) step(std::min(NSClock::seconds(NSClock::monotonicTicks() - started()) / kNXTransitionSeconds, 1.0));
        return true;
    });
    endAfter(kNXTransitionSeconds);
}

// The slide's time counts from the frame before its first step: a slide
// begun while the main thread still builds the screens (a busy machine, a
// launch) shows its every step rather than its last few.
NSClock::Ticks NXScreenSlide::started()
{
    if (!started_) {
        started_ = NSClock::monotonicTicks() - NSClock::ticks(kFrameSeconds);
        if (auto window = std::static_pointer_cast<UIWindow>(window_.lock()))
            window->beginTransition(kNXTransitionSeconds - kFrameSeconds);
    }
    return *started_;
}

void NXScreenSlide::endAfter(NSTimeInterval seconds)
{
    std::weak_ptr<bool> alive = alive_;
    nxuiAfterDelay(seconds, [this, alive] {
        if (!alive.lock() || !running()) return;
        const NSTimeInterval left = kNXTransitionSeconds - NSClock::seconds(NSClock::monotonicTicks() - started());
        if (left > kFrameSeconds / 2) endAfter(left);
        else finish();
    });
}

// Gone with its controller: the views go back in place, nobody is told.
NXScreenSlide::~NXScreenSlide()
{
    if (!ended_) return;
    ended_ = nullptr;
    frames_.reset();
    moving_->setTransform(rest_);
    if (barBefore_) barBefore_->removeFromSuperview();
}

void NXScreenSlide::step(double share)
{
    const CGSize size = moving_->bounds().size;
    const CGFloat length = edge_ == Edge::Right ? size.width : size.height;
    // Eased in and out, as the phone's push: slow at both ends.
    const double shown = NXMotion::eased(share, NXEase::EaseInOut);
    // On whole pixels of the screen: a screen drawn between two pixels
    // would show its text and edges blurred while it moves.
    const CGFloat pixels = UIScreen::mainScreen().nativeScale();
    const CGFloat off = std::round((way_ == Way::In ? length * (1 - shown) : length * shown) * pixels) / pixels;
    const CGAffineTransform away = edge_ == Edge::Right ? CGAffineTransformMakeTranslation(off, 0) : CGAffineTransformMakeTranslation(0, off);
    moving_->setTransform(CGAffineTransformConcat(rest_, away));
    if (barBefore_) barBefore_->setAlpha(1 - shown);
}

void NXScreenSlide::finish()
{
    if (!ended_) return;
    frames_.reset();
    moving_->setTransform(rest_);
    // Ended, it holds nothing: a screen popped goes with its views.
    moving_.reset();
    if (barBefore_) barBefore_->removeFromSuperview();
    barBefore_.reset();
    std::exchange(ended_, nullptr)();
}
