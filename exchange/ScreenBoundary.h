#pragma once
// Read before anything else by every source of the screen libraries (app,
// pc, phone: `nx_screen_library`). What only the exchange does for a screen
// is refused there by name, so a screen that tries does not compile: a worker
// detached by hand is how a control came to send twice or stay held after a
// failure; a hop to the main thread or a timer made by hand is how a later
// step came to hold its page strongly or run on one gone; a spinner, loading
// box or HUD started or stopped by hand is how a box stayed up after its
// reply. The exchange's own header is read first, so the screens still build
// its steps from it, and so is every other header that makes one of these
// calls of its own (the protocol's delegate holder hands its answers to the
// main thread). A spinner that turns for as long as it shows, about no
// request, is `turningSpinner` (ui/TurningSpinner.h).

#include <functional>

#include "exchange/Exchange.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "protocol/WeakDelegateHolder.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

// The calls refused below, named as the platform names them: a rename there
// fails here, rather than leaving the refusal to a name no longer used.
static_assert(requires(UIActivityIndicatorView& spinner, LoadingBoxView& box, UIView* view, SEL selector, id target,
                       std::function<void()> block, NSTimer::Block tick) {
    NSThread::detachNewThreadWithBlock(block);
    NSThread::detachNewThreadSelector(selector, target, target);
    NSThread::performBlockOnMainThread(block, false);
    NSTimer::timerWithTimeInterval(1.0, false, tick);
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, tick);
    spinner.startAnimating();
    spinner.stopAnimating();
    box.startAnimating();
    box.stopAnimating();
    ProgressHUD::showHUDAddedTo(view, false);
});

#pragma GCC poison detachNewThreadWithBlock detachNewThreadSelector performBlockOnMainThread
#pragma GCC poison timerWithTimeInterval scheduledTimerWithTimeInterval
#pragma GCC poison startAnimating stopAnimating ProgressHUD
