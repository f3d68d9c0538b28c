#include "phone/PhoneParts.h"

#include "app/PCTimeCommon.h"
#include "platform/foundation/NSTimer.h"
#include "protocol/ServiceTime.h"

void hideHUDAfter(const std::shared_ptr<UIView>& view, NSTimeInterval delay)
{
    std::weak_ptr<UIView> weak = view;
    NSTimer::scheduledTimerWithTimeInterval(delay, false, [weak](NSTimer&) {
        if (auto v = weak.lock()) hideHUD(v.get());
    });
}

NSString dayOf(const NSString& time)
{
    const auto read = serviceTimeFromString(time);
    return read ? serviceDayString(std::chrono::floor<std::chrono::days>(*read)) : NSString("");
}
