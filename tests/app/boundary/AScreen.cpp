// A screen's source, compiled as the screen libraries compile theirs: with
// NX_REFUSED set, it makes that one of the calls only the exchange makes, and
// must not compile (or, for a thread of its own, must fail the library's
// check); with none, it compiles. A screen's own methods named as refused
// calls are its own, and compile.

#include <thread>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

class AScreen : public UIViewController {
public:
    // Named as the platform's refused calls, these are the screen's own.
    void performSelector(int) {}
    void startAnimating() {}
    void stopAnimating() {}
    static void detachNewThreadWithBlock(int) {}

    void step(UIActivityIndicatorView& spinner, LoadingBoxView& box, UIView* view);
};

void AScreen::step([[maybe_unused]] UIActivityIndicatorView& spinner, [[maybe_unused]] LoadingBoxView& box,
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
#elif NX_REFUSED == 11
    ProgressHUD::hideHUDForView(view, true);
#elif NX_REFUSED == 12
    UIViewController::performSelector(SEL(), nullptr, 1.0);
#elif NX_REFUSED == 13
    UIViewController::performSelectorOnMainThread(SEL(), nullptr, false);
#elif NX_REFUSED == 14
    NSObject::cancelPreviousPerformRequestsWithTarget(this);
#elif NX_REFUSED == 15
    NSRunLoop::mainRunLoop()->performBlock([] {});
#elif NX_REFUSED == 16
    std::thread([] {}).detach();
#elif NX_REFUSED == 17
    performSelector(1);
    startAnimating();
    stopAnimating();
    detachNewThreadWithBlock(1);
#else
    view->setNeedsDisplay();
#endif
}
