#pragma once
// A navigation controller's push or pop as the phone shows it: the new
// screen slides in from the right over the old one (a pop slides the top
// one back out to the right, the one under it showing), while the old bar's
// look fades out over the new one, for kNXTransitionSeconds on the main run
// loop's clock. A modal presentation slides its screen up from the bottom
// of the screen the same way, and its dismissal back down. The window is in
// transition meanwhile, so it takes no touch. Each step marks what moved,
// so the window draws it on its next frame.

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/NSClock.h"
#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/UIView.h"

class UIImageView;

class NXScreenSlide {
public:
    enum class Way { In, Out };
    // The edge the screen comes in from and goes out by.
    enum class Edge { Right, Bottom };
    // `moving` slides in (from past the edge to its place) or out (from its
    // place past the edge), as far as its own width or height; `bar`, when
    // given, is the bar whose old look `barBefore` fades out over it.
    // `ended` runs once, when the slide ends or is finished early; the views
    // are back in place by then.
    NXScreenSlide(UIWindow& window, std::shared_ptr<UIView> moving, Way way, Edge edge, UIView* bar,
                  std::shared_ptr<UIImage> barBefore, std::function<void()> ended);
    ~NXScreenSlide();
    NXScreenSlide(const NXScreenSlide&) = delete;
    NXScreenSlide& operator=(const NXScreenSlide&) = delete;

    // Ends at once where it was going (a new push, pop or layout change
    // comes while it runs).
    void finish();
    bool running() const { return static_cast<bool>(ended_); }

private:
    // The slide's look at a share of its time (0 start, 1 end).
    void step(double share);
    NSClock::Ticks started();
    void endAfter(NSTimeInterval seconds);

    std::shared_ptr<UIView> moving_;
    Way way_;
    Edge edge_;
    CGAffineTransform rest_;
    std::shared_ptr<UIImageView> barBefore_;
    std::function<void()> ended_;
    std::shared_ptr<NXFrameClock::Frames> frames_;
    std::weak_ptr<UIView> window_;
    std::optional<NSClock::Ticks> started_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
