/*
 * Shared helpers for the time settings: the progress display, the reading of a service reply and
 * the sending of a configuration in the background. sendTimeConfig ties them together: a worker
 * thread sends and judges the reply, then the main thread shows the result and calls the caller
 * back.
 */
#include "app/PCTimeCommon.h"

#include "protocol/TimeSettingConstant.h"
#include "ui/ProgressHUD.h"
#include "ui/UIBarButtonItemTint.h"

void addHud(UIView* view, const NSString& text)
{
    if (!view) return;
    // A display already on the view goes first, without animation, so that two do not pile up.
    ProgressHUD::hideHUDForView(view, false);
    ProgressHUD::showHUDAddedTo_withTitle(view, text);
}

void hideHUD(UIView* view)
{
    if (view) ProgressHUD::hideHUDForView(view, true);
}

void flashHud(UIView* view, const NSString& text)
{
    addHud(view, text);
    hideHUD(view);
}

// A missing reply counts as failure, as does any code but "0".
bool commandSucceeded(const std::shared_ptr<MessageInfo>& reply) { return reply && reply->code() == "0"; }

bool timeConfigSucceeded(const std::shared_ptr<MessageInfo>& reply)
{
    // Stricter than commandSucceeded: code "0" with another description still fails.
    return commandSucceeded(reply) && reply->desc() == "成功";
}

NSString resultText(bool succeeded) { return L(succeeded ? "serviceBackMessage_ok" : "serviceBackMessage_failed"); }

void sendTimeConfig(const std::shared_ptr<UIView>& view, const NSString& body, const NSString& typeToStore,
                    std::function<void(bool)> done)
{
    // A weak reference, so a running request does not keep a closed screen's view alive.
    std::weak_ptr<UIView> weak = view;
    NSThread::detachNewThreadWithBlock([weak, body, typeToStore, done] {
        const bool succeeded = timeConfigSucceeded(ProtectSetting::init()->UDTimeConfig(body));
        // Stored on the worker before the view is looked at, so the type is kept even if the
        // screen has gone.
        if (succeeded && !typeToStore.isNil()) TimeSettingConstant::setTimeType(typeToStore);
        NSThread::performBlockOnMainThread([weak, succeeded, done] {
            auto v = weak.lock();
            // With the view gone, done is not called either; callers cannot count on it for
            // cleanup.
            if (!v) return;
            flashHud(v.get(), resultText(succeeded));
            if (done) done(succeeded);
        }, false);
    });
}

std::shared_ptr<UIBarButtonItem> tintedBarItem(std::shared_ptr<UIColor> tint, const NSString& title, const id& target,
                                               SEL action, CGFloat width)
{
    auto item = barButtonItemWithTint(tint, title, target, std::move(action));
    item->customView->setFrame(CGRectMake(0, 0, width, 30));
    item->style = UIBarButtonItemStyleBordered;
    item->width = width;
    return item;
}
