#include "platform/uikit/NXFrameClock.h"

#include <cmath>
#include <vector>

#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

class NXFrameClock::Frames {
public:
    explicit Frames(std::function<bool(NSTimeInterval)> frame) : frame(std::move(frame)) {}
    std::function<bool(NSTimeInterval)> frame;
    // The clock's frame before this motion's first, once it has had one.
    long long before = -1;
};

namespace {

struct Clock {
    std::vector<std::weak_ptr<NXFrameClock::Frames>> moving;
    // Frame n comes at start + n frames of the clock.
    NSClock::Ticks start = 0;
    long long frame = 0;
    std::weak_ptr<NSTimer> next;
    bool ticking = false;
};

Clock& frameClock()
{
    static Clock c;
    return c;
}

void armNext();

void tick()
{
    Clock& c = frameClock();
    const NSClock::Ticks now = NSClock::monotonicTicks();
    // The frame it is: the next one, or a later one when the main thread missed some.
    const auto reached = static_cast<long long>(std::floor(NSClock::seconds(now - c.start) / NXFrameClock::kFrameSeconds + 1e-3));
    c.frame = std::max(c.frame + 1, reached);
    c.ticking = true;
    // Those added meanwhile begin at the next frame.
    const auto due = c.moving;
    for (const auto& weak : due) {
        auto frames = weak.lock();
        if (!frames || !frames->frame) continue;
        if (frames->before < 0) frames->before = c.frame - 1;
        if (!frames->frame(static_cast<double>(c.frame - frames->before) * NXFrameClock::kFrameSeconds)) frames->frame = nullptr;
    }
    std::erase_if(c.moving, [](const auto& weak) {
        auto frames = weak.lock();
        return !frames || !frames->frame;
    });
    c.ticking = false;
    if (!c.moving.empty()) armNext();
}

// One timer for the next frame, in the common modes so that what moves goes
// on while a finger tracks.
void armNext()
{
    Clock& c = frameClock();
    const NSClock::Ticks due = c.start + NSClock::ticks(static_cast<double>(c.frame + 1) * NXFrameClock::kFrameSeconds);
    auto timer = NSTimer::timerWithTimeInterval(NSClock::seconds(due - NSClock::monotonicTicks()), false, [](NSTimer&) { tick(); });
    c.next = timer;
    NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
}

}  // namespace

std::shared_ptr<NXFrameClock::Frames> NXFrameClock::run(std::function<bool(NSTimeInterval elapsed)> frame)
{
    auto frames = std::make_shared<Frames>(std::move(frame));
    Clock& c = frameClock();
    c.moving.push_back(frames);
    const auto next = c.next.lock();
    if (!c.ticking && (!next || !next->isValid())) {
        c.start = NSClock::monotonicTicks();
        c.frame = 0;
        armNext();
    }
    return frames;
}
