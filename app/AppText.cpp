/*
 * Builds the texts and small views that several screens share: the one-button prompt, the loading
 * indicator, texts that agree with a count, the bundle version and the key for a failed request.
 */
#include "app/AppText.h"

#include "ui/TurningSpinner.h"

std::shared_ptr<UIAlertView> Constant_alert(const NSString& message, const std::shared_ptr<UIAlertViewDelegate>& delegate)
{
    auto alert = UIAlertView::initWithTitle(localized("constant_prompt"), message, delegate, localized("constant_ok"), {});
    alert->show();
    return alert;
}

std::shared_ptr<UIActivityIndicatorView> Constant_loadingView() { return turningSpinner(CGRectMake(0, 0, 44, 44)); }

NSString localizedForCount(const NSString& key, long long count)
{
    if (count == 1) {
        const NSString singular = NSString::stringWithFormat("%@_one", key);
        const NSString text = localized(singular);
        // A lookup without an entry gives the key itself back, so a text equal to the key means
        // there is no singular and the plain text is used.
        if (!(text == singular)) return text;
    }
    return localized(key);
}

NSString textAroundCount(const NSString& beforeKey, long long count, const NSString& afterKey)
{
    return textAroundCount(beforeKey, NSString::stringWithFormat("%lld", count), afterKey);
}

NSString textAroundCount(const NSString& beforeKey, const NSString& count, const NSString& afterKey)
{
    // An empty text reads as the number 0, so a nil count takes the plain form, while "1" takes
    // the singular.
    const NSString shown = count.isNil() ? NSString("") : count;
    return NSString::stringWithFormat("%@%@%@", localized(beforeKey), shown, localizedForCount(afterKey, shown.longLongValue()));
}

NSString bundleVersion()
{
    const PlistValue version = NSBundle::mainBundle()->infoDictionary().objectForKey("CFBundleVersion");
    // A missing entry, or one that is not a string, gives nil.
    return version.string() ? *version.string() : NSString();
}

NSString failureKey(const ServiceFailure& failure, const NSString& key)
{
    return failure.kind == ServiceFailure::Kind::NotTheService ? NSString("network_notservice") : key;
}
