#pragma once
// The screens' kit: texts, how the person is told (exchange/WaitingBox.h),
// reply judgements, the time configuration's requests and bar buttons in
// the application's style.

#include <functional>
#include <memory>
#include <optional>

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "exchange/Exchange.h"
#include "exchange/ReplyGate.h"
#include "exchange/WaitingBox.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/MessageExchange.h"
#include "protocol/MessageInfo.h"
#include "protocol/ProtectSetting.h"

// The strings table's text for a key (the application's localized()).
inline NSString L(const char* key) { return localized(key); }

// A command or update went through: code "0".
bool commandSucceeded(const Replied<MessageInfo>& reply);
// A read came and the service did not refuse it: code "0", or no code (a
// status reply may carry none).
template <class Reply>
bool readSucceeded(const Replied<Reply>& reply)
{
    return reply && (reply->code().isNil() || reply->code() == "0");
}
// A time-configuration update went through: code "0" and the description
// "成功" together.
bool timeConfigSucceeded(const Replied<MessageInfo>& reply);
// serviceBackMessage_ok when the request succeeded, else
// serviceBackMessage_failed, or what its failure tells.
template <class Value>
NSString resultText(const ServiceReply<Value>& reply, bool succeeded)
{
    return succeeded ? L("serviceBackMessage_ok") : failureText(reply, "serviceBackMessage_failed");
}

// The protect mode a time configuration names: -1 neither, 0 cut the
// network, 1 lock the screen, 2 both; none for no reply, a refusal, or a
// CmdType missing or outside those.
std::optional<int> protectModeOf(const Replied<ProtectSettingReturnMessage>& reply);

// Reads the device's time configuration through the exchange (with what it
// shows while the read is out); the reply (or why none came) goes to the
// method on the main thread while the receiver lives.
template <class T>
void loadTimeConfig(Exchange<T>& exchange, void (T::*apply)(const Replied<ProtectSettingReturnMessage>&))
{
    exchange.send([] { return ProtectSetting::init()->RQTimeConfig(); },
                  [apply](T& r, const Replied<ProtectSettingReturnMessage>& reply) { (r.*apply)(reply); });
}
template <class T>
void loadTimeConfig(const std::shared_ptr<T>& receiver, void (T::*apply)(const Replied<ProtectSettingReturnMessage>&))
{
    Exchange<T> exchange(receiver);
    loadTimeConfig(exchange, apply);
}

// Sends a time-configuration body ("UDTimeConfig") through the exchange and
// flashes the result on the screen while it lives; `done`, when given, then
// hears whether it was taken. A reply overtaken by a newer send through the
// exchange's gate is neither flashed nor told: the newer one's result is
// what counts. Whether it went (a control's hold may keep it back).
template <class Screen>
bool sendTimeConfig(Exchange<Screen>& exchange, const NSString& body, std::function<void(Screen&, bool)> done = nullptr)
{
    return exchange
        .saying([](Screen&, const Replied<MessageInfo>& reply) { return resultText(reply, timeConfigSucceeded(reply)); })
        .send([body] { return ProtectSetting::init()->UDTimeConfig(body); },
              [done = std::move(done)](Screen& screen, const Replied<MessageInfo>& reply) {
                  if (done) done(screen, timeConfigSucceeded(reply));
              });
}

// A switch's turn of the device's time rule ("TimeType"): the rule it turns
// to is stored at once, so a second tap while the first is on its way builds
// on what the switch shows.
class TimeTypeTurn {
public:
    TimeTypeTurn(NSInteger switchOfSetting, bool on);
    const NSString& type() const { return type_; }
    // The rule the turn replaced, stored again.
    void undo() const;

private:
    NSString before_, type_;
};

// A switch that turns the device's time rule on or off, sent through the
// page's own exchange, so that the request is the page's; a refusal of the
// newest tap puts the rule and the switch back as they were before it
// (`putSwitchBack`, while the page is there).
template <class Page>
void sendTimeTypeSwitch(const std::shared_ptr<Page>& page, const std::shared_ptr<ReplyGate>& gate,
                        NSInteger switchOfSetting, bool on, std::function<void(Page&)> putSwitchBack)
{
    const TimeTypeTurn turn(switchOfSetting, on);
    Exchange<Page> exchange(page);
    sendTimeConfig<Page>(exchange.through(gate), ProtectSetting::timeTypeBody(turn.type()),
                         [turn, putSwitchBack = std::move(putSwitchBack)](Page& page, bool taken) {
                             if (taken) return;
                             turn.undo();
                             putSwitchBack(page);
                         });
}

// A tinted bar button (UIBarButtonItem(Tint)), bordered, of the given width.
std::shared_ptr<UIBarButtonItem> tintedBarItem(std::shared_ptr<UIColor> tint, const NSString& title, const id& target,
                                               SEL action, CGFloat width);
