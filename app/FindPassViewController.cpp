/*
 * Lays out a screen in code, sends the account set through setPhone to the service, and turns the
 * reply into an alert. The request goes through an exchange, whose hold keeps a second tap from
 * sending the same account again and whose gate decides whether showOutcome still gets the reply.
 * A successful reply and the back button both leave through goBack, which supersedes that gate.
 */
#include "app/FindPassViewController.h"

#include <functional>

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenParts.h"
#include "app/Ulvo.h"
#include "exchange/Exchange.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINib.h"

namespace {

// Wraps a member function as a named selector. The cast is unchecked, so the target given along
// with it must be a FindPassViewController.
template <void (FindPassViewController::*Action)(const id&)>
SEL action(const char* name)
{
    return SEL{name, [](NSObject* r, const id& a) { (static_cast<FindPassViewController*>(r)->*Action)(a); }};
}

}  // namespace

// Registered during static initialization under the class's name. Being the specialization the
// class befriends, it can reach the private actions that it wires to the buttons.
template <>
const bool UINibFile<FindPassViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(FindPassViewController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<FindPassViewController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(overlayFrame());
    view->setBackgroundColor(UIColor::colorWithRed(0.16, 0.22, 0.36, 1));
    auto title = whiteLabel(CGRectMake(20, 16, 280, 40), 24);
    title->setText(localized("findPassView_title"));
    title->font = UIFont::boldSystemFontOfSize(24);
    title->textAlignment = UITextAlignmentCenter;
    vc->lblExplain = whiteLabel(CGRectMake(20, 70, 280, 120), 15);
    vc->lblExplain->numberOfLines = 0;
    vc->lblExplain->lineBreakMode = UILineBreakModeWordWrap;
    vc->lblExplain->setText(localized("findPassView_explain"));
    auto button = [&](CGRect frame, const char* key) {
        auto b = veskButton(frame);
        b->setTitle(localized(key), UIControlStateNormal);
        return b;
    };
    vc->btnRequest = button(CGRectMake(20, 210, 135, 40), "findPassView_request");
    vc->btnRequest->addTarget(self, action<&FindPassViewController::forgotPassword>("forgotPassword:"), UIControlEventTouchUpInside);
    vc->btnBack = button(CGRectMake(165, 210, 135, 40), "findPassView_back");
    vc->btnBack->addTarget(self, action<&FindPassViewController::goBack>("goBack:"), UIControlEventTouchUpInside);
    // Filled but not added to the view below, so the outlet is set and nothing of it shows.
    vc->name = UITextField::initWithFrame(CGRectZero);
    for (const std::shared_ptr<UIView>& v : std::vector<std::shared_ptr<UIView>>{title, vc->lblExplain, vc->btnRequest, vc->btnBack})
        view->addSubview(v);
    return {view};
}), true);

void FindPassViewController::forgotPassword(const id& sender)
{
    // Copied because the request runs on a worker and must not read the screen's member there.
    const NSString account = mPhone_;
    Exchange(std::static_pointer_cast<FindPassViewController>(shared_from_this()))
        .through(&FindPassViewController::replies_)
        .holding<&FindPassViewController::sending_>({account})
        .closing([](FindPassViewController&) { Ulvo::setNetworkActivityIndicatorVisible(false); })
        .send([account] { return UserInfo::init()->RQPassword(account); }, std::mem_fn(&FindPassViewController::showOutcome));
}

// Code "0" is success even without a description. A refusal with a description takes the second
// branch; no reply, or a refusal whose description is nil, takes the last.
void FindPassViewController::showOutcome(const Replied<UserInfoReturnMessage>& reply)
{
    if (reply && reply->code() == "0") {
        goBack(nullptr);
        Constant_alert(localized("findPassView_prompt"), nullptr);
    } else if (reply && !reply->desc().isNil()) {
        Constant_alert(failureText(reply, "serviceBackMessage_failed"), nullptr);
    } else {
        Constant_alert(failureText(reply, "findPassView_lost"), nullptr);
    }
}

// Also called by showOutcome with a null sender, which is fine as the sender is not read.
void FindPassViewController::goBack(const id& sender)
{
    // Left: a reply still on its way tells nothing.
    replies_.supersede();
    removeWithCurlDown(view().get(), 0.75, nullptr);
}

void FindPassViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    NSNotificationCenter::defaultCenter()->postNotificationName("bringCustomTabBarToFront", nullptr);
}

// The request and the hold are named here as text, so a rename of either has to be carried over by
// hand.
NX_SCREEN_FACTS(FindPassViewController, {
    .stops = {"forgot-password", "forgot-password-sent"},
    .sends = {sentBy<FindPassViewController>({"RQPassword"})},
    .sendingControls = {sendingControl<FindPassViewController>("forgotten password", "RQPassword", "sending_")},
    .keeps = "the account typed",
    .notWarned = "the login lays it inside its own view, which it leaves only by its own buttons",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kInsideTheLogin
});
