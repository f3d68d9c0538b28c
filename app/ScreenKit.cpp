/*
 * Judges the service's replies and turns the stored time rule ahead of the request that carries
 * it. TimeTypeTurn changes TimeSettingConstant as it is built, so it comes before the body made
 * from type(), and undo() follows only a refusal.
 */
#include "app/ScreenKit.h"

#include "platform/uikit/UIApplication.h"
#include "protocol/TimeSettingConstant.h"
#include "ui/UIBarButtonItemTint.h"

bool commandSucceeded(const Replied<MessageInfo>& reply) { return reply && reply.value() && reply->code() == "0"; }

bool timeConfigSucceeded(const Replied<MessageInfo>& reply)
{
    return commandSucceeded(reply) && reply->desc() == "成功";
}

TimeTypeTurn::TimeTypeTurn(NSInteger switchOfSetting, bool on) : before_(TimeSettingConstant::timeType())
{
    type_ = TimeSettingConstant::nextTimeType(before_, switchOfSetting);
    // With no usable next rule the switch alone decides: switchOfSetting 1 gives "1" when turned
    // on and "-1" when turned off.
    if (type_.isNil() || type_.length() == 0 || type_ == "(null)") type_ = on ? NSString::stringWithFormat("%d", int(switchOfSetting)) : NSString("-1");
    TimeSettingConstant::setTimeType(type_);
}

// Suits the newest turn only: undoing an older one would overwrite a later tap's rule.
void TimeTypeTurn::undo() const { TimeSettingConstant::setTimeType(before_); }

std::shared_ptr<UIBarButtonItem> tintedBarItem(std::shared_ptr<UIColor> tint, const NSString& title, const id& target,
                                               SEL action, CGFloat width)
{
    auto item = barButtonItemWithTint(tint, title, target, std::move(action));
    item->customView->setFrame(CGRectMake(0, 0, width, 30));
    item->style = UIBarButtonItemStyleBordered;
    item->width = width;
    return item;
}

std::optional<int> protectModeOf(const Replied<ProtectSettingReturnMessage>& reply)
{
    if (!reply || !reply.value()) return std::nullopt;
    // Compared as text, so "2" gives 2 but "02" or "3" gives none.
    for (int mode = -1; mode <= 2; ++mode)
        if (reply->cmdType() == NSString::stringWithFormat("%d", mode)) return mode;
    return std::nullopt;
}
