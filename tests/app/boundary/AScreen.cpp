// A screen's source, compiled as the screen libraries compile theirs: with
// NX_REFUSED set, it makes that one of the calls only the exchange makes, and
// must not compile; with none, it compiles, so a failure is the refusal's.

#include "platform/uikit/UIView.h"

void aScreensStep([[maybe_unused]] UIActivityIndicatorView& spinner, [[maybe_unused]] LoadingBoxView& box,
                  [[maybe_unused]] UIView* view)
{
#if NX_REFUSED == 1
    NSThread::detachNewThreadWithBlock([] {});
#elif NX_REFUSED == 2
    NSThread::detachNewThreadSelector(SEL(), nullptr, nullptr);
#elif NX_REFUSED == 3
    NSThread::performBlockOnMainThread([] {}, false);
#elif NX_REFUSED == 4
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [](NSTimer&) {});
#elif NX_REFUSED == 5
    NSTimer::timerWithTimeInterval(1.0, false, [](NSTimer&) {});
#elif NX_REFUSED == 6
    spinner.startAnimating();
#elif NX_REFUSED == 7
    spinner.stopAnimating();
#elif NX_REFUSED == 8
    box.startAnimating();
#elif NX_REFUSED == 9
    box.stopAnimating();
#elif NX_REFUSED == 10
    ProgressHUD::showHUDAddedTo(view, true);
#else
    view->setNeedsDisplay();
#endif
}
