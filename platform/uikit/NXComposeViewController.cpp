/*
 * Tracks the composer on screen through one weak pointer, set as it is about to appear and cleared
 * once it has gone, and delivers each composer's outcome once.
 */
#include "platform/uikit/NXComposeViewController.h"

namespace {
std::weak_ptr<NXComposeViewController>& shownComposer()
{
    static std::weak_ptr<NXComposeViewController> composer;  // main thread only
    return composer;
}
}  // namespace

std::shared_ptr<NXComposeViewController> NXComposeViewController::visibleComposer() { return shownComposer().lock(); }

void NXComposeViewController::finishWithOutcome(NXComposeOutcome outcome)
{
    if (finished_) return;
    // Set before delivering, so a call made from the delegate's callback returns early.
    finished_ = true;
    auto keep = shared_from_this();  // the delegate usually dismisses and drops it
    deliverOutcome(outcome);
}

void NXComposeViewController::viewWillAppear(bool animated)
{
    UINavigationController::viewWillAppear(animated);
    shownComposer() = std::static_pointer_cast<NXComposeViewController>(shared_from_this());
}

void NXComposeViewController::viewDidDisappear(bool animated)
{
    UINavigationController::viewDidDisappear(animated);
    // A composer that appeared meanwhile keeps its entry.
    if (shownComposer().lock().get() == this) shownComposer().reset();
}
