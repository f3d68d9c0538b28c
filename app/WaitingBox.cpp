#include "app/WaitingBox.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "ui/NetworkActivity.h"
#include "ui/ProgressHUD.h"

namespace {
// The shortest time a passing message stays fully shown: long enough for a
// person to read a line of it before it fades.
constexpr NSTimeInterval kReadingTime = 1.5;
}  // namespace

UIView* keyWindow() { return UIApplication::sharedApplication().keyWindow().get(); }

std::shared_ptr<ProgressHUD> openWaitingBox(UIView* over, const NSString& text)
{
    if (!over) return nullptr;
    const bool followsAnother = ProgressHUD::hideHUDForView(over, false);
    return ProgressHUD::showHUDAddedTo(over, !followsAnother, text);
}

void closeWaitingBox(const std::shared_ptr<ProgressHUD>& box, bool animated)
{
    networkActivityIndicatorOff();
    if (!box) return;
    box->removeFromSuperViewOnHide = true;
    box->hide(animated);
}

void flash(UIView* view, const NSString& text, NSTimeInterval seconds)
{
    auto box = openWaitingBox(view, text);
    if (!box) return;
    // The box's own minimum holds the hide back, so the box goes with its
    // message whatever else the view shows meanwhile.
    box->minShowTime = static_cast<float>(std::max(seconds, kReadingTime));
    closeWaitingBox(box);
}
