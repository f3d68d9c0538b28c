#pragma once
// Texts of the application's screens, looked up in the strings table with an
// empty default value and no table name, and the settings store's alert and
// loading indicator.

#include <memory>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "protocol/ServiceReply.h"

inline NSString localized(const NSString& key) { return NSLocalizedString(key, ""); }
// The text that follows a count: for exactly 1 the table's singular under
// "<key>_one" when it has one ("time" beside "times"), else the key's text.
NSString localizedForCount(const NSString& key, long long count);
// A count between two texts of the table, "<before><count><after>", the text
// after it agreeing with the count; the texts carry the spaces that join
// them. A count the service or the login sent is shown as it came and read
// for its number (nil shows nothing and counts as none).
NSString textAroundCount(const NSString& beforeKey, long long count, const NSString& afterKey);
NSString textAroundCount(const NSString& beforeKey, const NSString& count, const NSString& afterKey);
// The bundle's "CFBundleVersion"; nil when it has none.
NSString bundleVersion();
// The text key of a request that did not succeed: the screen's own, unless
// something else answered in the service's place (a network's sign-in page),
// which is told as such. It is chosen from the request's own reply, so no
// other request's failure is ever told in its place.
NSString failureKey(const ServiceFailure& failure, const NSString& key);
// The same for a reply that came (the service said no): the screen's own.
template <class Value>
NSString failureKey(const ServiceReply<Value>& reply, const NSString& key)
{
    return reply ? key : failureKey(reply.failure(), key);
}
template <class Value>
NSString failureText(const ServiceReply<Value>& reply, const NSString& key)
{
    return localized(failureKey(reply, key));
}

// +[Constant alert:delegate:]: an alert titled `constant_prompt` with the
// message and one `constant_ok` button (the settings store cannot show views
// itself, so the application keeps its alert).
std::shared_ptr<UIAlertView> Constant_alert(const NSString& message, const std::shared_ptr<UIAlertViewDelegate>& delegate);

// +[Constant loadingView]: a large white activity indicator in a 44 x 44
// frame at the origin, already animating.
std::shared_ptr<UIActivityIndicatorView> Constant_loadingView();
