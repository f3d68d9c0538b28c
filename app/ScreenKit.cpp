#include "app/ScreenKit.h"

#include "platform/uikit/UIApplication.h"
#include "protocol/TimeSettingConstant.h"
#include "ui/ProgressHUD.h"
#include "ui/UIBarButtonItemTint.h"

void addHud(UIView* view, const NSString& text)
{
    if (!view) return;
    ProgressHUD::hideHUDForView(view, false);
    ProgressHUD::showHUDAddedTo_withTitle(view, text);
}

void hideHUD(UIView* view)
{
    if (view) ProgressHUD::hideHUDForView(view, true);
}

void flash(UIView* view, const NSString& text, NSTimeInterval seconds)
{
    addHud(view, text);
    if (!view || seconds <= 0) {
        hideHUD(view);
        return;
    }
    Later<NSObject>(view->weak_from_this()).after(seconds, [](NSObject& shown) { hideHUD(static_cast<UIView*>(&shown)); });
}

UIView* keyWindow() { return UIApplication::sharedApplication().keyWindow().get(); }

bool commandSucceeded(const std::shared_ptr<MessageInfo>& reply) { return reply && reply->code() == "0"; }

bool timeConfigSucceeded(const std::shared_ptr<MessageInfo>& reply)
{
    return commandSucceeded(reply) && reply->desc() == "成功";
}

NSString resultText(bool succeeded) { return succeeded ? L("serviceBackMessage_ok") : failureText("serviceBackMessage_failed"); }

void sendTimeTypeSwitch(const std::shared_ptr<UIView>& view, const std::shared_ptr<ReplyGate>& gate,
                        NSInteger switchOfSetting, bool on, std::function<void(UIView&)> putSwitchBack)
{
    const NSString before = TimeSettingConstant::timeType();
    NSString type = TimeSettingConstant::nextTimeType(before, switchOfSetting);
    if (type.isNil() || type.length() == 0 || type == "(null)") type = on ? NSString::stringWithFormat("%d", int(switchOfSetting)) : NSString("-1");
    TimeSettingConstant::setTimeType(type);
    Exchange<UIView> exchange(view);
    sendTimeConfig<UIView>(exchange.through(gate), ProtectSetting::timeTypeBody(type),
                           [before, putSwitchBack = std::move(putSwitchBack)](UIView& view, bool taken) {
                               if (taken) return;
                               TimeSettingConstant::setTimeType(before);
                               putSwitchBack(view);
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

std::optional<int> protectModeOf(const std::shared_ptr<ProtectSettingReturnMessage>& reply)
{
    if (!reply) return std::nullopt;
    for (int mode = -1; mode <= 2; ++mode)
        if (reply->cmdType() == NSString::stringWithFormat("%d", mode)) return mode;
    return std::nullopt;
}
