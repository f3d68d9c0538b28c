/*
 * Shows a page of fixed texts and calls the service hotline after a confirmation. The builder
 * registered under the class name makes the view and fills the owner's outlets; viewDidLoad then
 * writes the texts into them, so it relies on the builder having run. The call button leads to
 * dial, which only asks; the answer arrives in alertView_clickedButtonAtIndex, which opens the
 * telephone link or tells the user that this device cannot call.
 */
#include "app/About.h"

#include "app/AppText.h"
#include "app/MenuParts.h"
#include "app/ScreenFacts.h"
#include "app/ScreenParts.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIView.h"

// The interface file: the name and version on top, rights and contact lines,
// the call button at the bottom.
template <>
const bool UINibFile<About>::registered = (UINib::registerNib(NSStringFromClass(typeid(About)), [](NSObject* owner) -> std::vector<id> {
    auto* vc = static_cast<About*>(owner);
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, 416));
    view->setBackgroundColor(menuBackgroundColor());
    // Takes the outlet by reference, so one call both fills the owner's member and puts the label
    // on the page.
    auto centred = [&](std::shared_ptr<UILabel>& label, CGFloat y, CGFloat height, CGFloat size) {
        label = whiteLabel(CGRectMake(20, y, 280, height), size);
        label->textAlignment = UITextAlignmentCenter;
        // Zero sets no limit on the number of lines, so a longer translation wraps within the
        // frame instead of being cut after one line.
        label->numberOfLines = 0;
        label->lineBreakMode = UILineBreakModeWordWrap;
        view->addSubview(label);
    };
    centred(vc->lblTop, 16, 36, 28);
    // Has to follow the call above, which creates the label this bold font is set on.
    vc->lblTop->font = UIFont::boldSystemFontOfSize(28);
    centred(vc->lbltitle, 54, 44, 16);
    centred(vc->version, 100, 22, 14);
    centred(vc->lblpower, 130, 40, 13);
    centred(vc->lblCompany, 172, 22, 13);
    centred(vc->lblCompanyForTech, 196, 22, 13);
    centred(vc->lblSMSForTech, 220, 22, 13);
    centred(vc->lblUrlForCompany, 244, 22, 13);
    vc->btnCall = veskButton(CGRectMake(60, 300, 200, 40));
    vc->btnCall->addTarget(owner->shared_from_this(), NX_SEL(About, dial), UIControlEventTouchUpInside);
    view->addSubview(vc->btnCall);
    return {view};
}), true);

namespace {

// The decimal digits of the text, in their order.
NSString digitsOf(const NSString& text)
{
    std::string digits;
    for (char c : text.str())
        if (c >= '0' && c <= '9') digits += c;
    return NSString(digits);
}

}  // namespace

void About::viewDidLoad()
{
    setTitle(localized("about_aboutus"));
    version->setText(NSString::stringWithFormat("%@%@", localized("about_ver"), bundleVersion()));
    lblTop->setText(localized("login_title"));
    lbltitle->setText(localized("about_title"));
    lblpower->setText(localized("about_power"));
    lblCompany->setText(localized("about_company"));
    lblCompanyForTech->setText(localized("about_companyfortech"));
    lblSMSForTech->setText(localized("about_smsfortech"));
    lblUrlForCompany->setText(localized("about_urlforcompany"));
    btnCall->setTitle(localized("about_call"), UIControlStateNormal);
    navigationItem()->setLeftBarButtonItem(veskBarItem(localized("about_back"), shared_from_this(), NX_SEL0(About, goBack)));
    UIViewController::viewDidLoad();
}

void About::dial(const id&)
{
    const NSString message = NSString::stringWithFormat("%@%@%@", localized("about_suretocall"), NSString(kServiceHotline), localized("about_yet"));
    // The about_ok title stands in the cancel button's place and so has index 0; that makes index
    // 0 the answer that calls, and about_next the one that just closes the box.
    UIAlertView::initWithTitle("", message, std::static_pointer_cast<About>(shared_from_this()), localized("about_ok"),
                               {localized("about_next")})
        ->show();
}

void About::alertView_clickedButtonAtIndex(UIAlertView*, NSInteger index)
{
    if (index != 0) return;
    const NSString model = UIDevice::currentDevice().model;
    // Four characters are enough to match a longer model name such as "iPod touch"; a name of four
    // or fewer is taken whole, so the cut never reaches past its end.
    const NSString kind = model.length() > 4 ? model.substringToIndex(4) : model;
    if (kind == "iPad" || kind == "iPod") {
        Constant_alert(localized("about_canTel"), nullptr);
        return;
    }
    // The dash and the space of the readable number are dropped, so the tel: link carries digits
    // alone.
    const NSString number = digitsOf(kServiceHotline);
    if (number.length() > 0) UIApplication::sharedApplication().openURL(NSString::stringWithFormat("tel:%@", number));
}

void About::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    bringTabBarBackWhenLeft(this);
}

void About::goBack()
{
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

NX_SCREEN_FACTS(About, {
    .stops = {"about", "about-call"},
    .keeps = "nothing of its own: a page of text",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
