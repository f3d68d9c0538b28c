/*
 * Shows two order packages and turns a confirmed choice into a prepared text message. An order
 * button calls confirm, which shows an alert whose tag carries the choice; the alert's answer
 * comes back to this object, and the tag selects the order code. sendSMS_Phone then opens the
 * system composer with the code and the short number filled in, and the composer's result closes
 * it again. The page is laid over a host view, so going back removes it from there instead of
 * popping a stack.
 */
#include "app/OrderViewController.h"

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenParts.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UINib.h"

namespace {

// The tags are the only record of which package the alert asks about, so they must differ from
// each other.
constexpr NSInteger kOrderATag = 60001;
constexpr NSInteger kOrderBTag = 60002;

}  // namespace

// The interface file: the two order buttons and the way back.
template <>
const bool UINibFile<OrderViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(OrderViewController)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<OrderViewController*>(owner);
    const id self = owner->shared_from_this();
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 460));
    view->setBackgroundColor(menuBackgroundColor());
    auto heading = whiteLabel(CGRectMake(20, 30, 280, 60), 20);
    heading->font = UIFont::boldSystemFontOfSize(20);
    heading->textAlignment = UITextAlignmentCenter;
    heading->numberOfLines = 0;
    heading->lineBreakMode = UILineBreakModeWordWrap;
    heading->setText(localized("orderviewctrl_title"));
    // Makes a button at the given height and wires its action to the owner; the caller stores the
    // result in the outlet.
    auto button = [&](CGFloat y, const char* key, SEL action) {
        auto b = veskButton(CGRectMake(40, y, 240, 44));
        b->setTitle(localized(key), UIControlStateNormal);
        b->addTarget(self, std::move(action), UIControlEventTouchUpInside);
        return b;
    };
    vc->btnOrderA = button(130, "orderviewctrl_packageA", NX_SEL(OrderViewController, orderA));
    vc->btnOrderB = button(190, "orderviewctrl_packageB", NX_SEL(OrderViewController, orderB));
    vc->btnBack = button(300, "orderviewctrl_back", NX_SEL(OrderViewController, goBack));
    // The element type is spelled out because the heading and the buttons have different types and
    // need a common base pointer.
    for (const std::shared_ptr<UIView>& v : std::vector<std::shared_ptr<UIView>>{heading, vc->btnOrderA, vc->btnOrderB, vc->btnBack})
        view->addSubview(v);
    return {view};
}), true);

void OrderViewController::goBack(const id&)
{
    // The host is read first, because after the removal the view no longer has a superview to
    // animate.
    UIView* host = view()->superview();
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.75);
    UIView::setAnimationDelegate(shared_from_this());
    UIView::setAnimationTransition(UIViewAnimationTransitionFlipFromLeft, host, true);
    // Removed between begin and commit, so that the flip on the host shows the page going away.
    view()->removeFromSuperview();
    UIView::commitAnimations();
}

void OrderViewController::orderA(const id&) { confirm(kOrderATag); }

void OrderViewController::orderB(const id&) { confirm(kOrderBTag); }

void OrderViewController::confirm(NSInteger tag)
{
    // The confirming title stands in the cancel button's place, which makes it index 0; the
    // declining one follows as index 1.
    auto alert = UIAlertView::initWithTitle("提示", "请确认当前登录的账号是本机的手机号码，确认后继续订购服务。",
                                            std::static_pointer_cast<OrderViewController>(shared_from_this()), "确认",
                                            {"取消"});
    alert->setTag(tag);
    alert->show();
}

void OrderViewController::alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index)
{
    // Only index 0, the confirming button, goes on. For example, index 0 with kOrderATag prepares
    // "DG01", while index 1 ends here whatever the tag.
    if (index != 0) return;
    if (alert->tag() == kOrderATag) sendSMS_Phone("DG01", kOrderShortNumber);
    if (alert->tag() == kOrderBTag) sendSMS_Phone("DG02", kOrderShortNumber);
}

void OrderViewController::sendSMS_Phone(const NSString& body, const NSString& phone)
{
    const bool canSend = MFMessageComposeViewController::canSendText();
    NX_LOG("can send SMS [%d]", canSend ? 1 : 0);
    // A device that cannot send text gets no composer; the log line is the only trace.
    if (!canSend) return;
    auto composer = MFMessageComposeViewController::init();
    composer->setMessageComposeDelegate(std::static_pointer_cast<OrderViewController>(shared_from_this()));
    composer->navigationBar()->tintColor = UIColor::blackColor();
    composer->setBody(body);
    composer->setRecipients({phone});
    presentModalViewController(composer, true);
}

void OrderViewController::messageComposeViewController_didFinishWithResult(MFMessageComposeViewController*,
                                                                           MessageComposeResult result)
{
    if (result == MessageComposeResultCancelled) NX_LOG("Result: canceled");
    if (result == MessageComposeResultSent) NX_LOG("Result: Sent");
    if (result == MessageComposeResultFailed) NX_LOG("Result: Failed");
    // Runs for every result, cancelled and failed included, since the composer does not close
    // itself.
    dismissModalViewControllerAnimated(true);
}

NX_SCREEN_FACTS(OrderViewController, {
    .stops = {"order", "order-confirm", "sms-composer"},
    .reached = "laid over the login as a host would",
    .keeps = "nothing of its own: a page of packages",
    .leftBy = "by its host",
    .noSignalStop = ScreenFacts::kNoScreenOpensIt
});
