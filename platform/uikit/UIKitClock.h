#pragma once
// The one place where the UI stand-in meets the main run loop: work due after
// a delay on the run loop's clock (animation ends), or at every interval
// (what turns while it is shown).

#include <functional>
#include <memory>

#include "platform/foundation/NSObject.h"

class NSTimer;

void nxuiAfterDelay(NSTimeInterval delay, std::function<void()> work);
// Until the timer is invalidated.
std::shared_ptr<NSTimer> nxuiRepeating(NSTimeInterval interval, std::function<void()> work);
