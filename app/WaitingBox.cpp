#include "app/WaitingBox.h"

#include <algorithm>
#include <utility>

#include "platform/uikit/UIApplication.h"
#include "ui/NetworkActivity.h"
#include "ui/ProgressHUD.h"

namespace {
// The shortest time a passing message stays fully shown: long enough for a
// person to read a line of it before it fades.
constexpr NSTimeInterval kReadingTime = 1.5;
}  // namespace

UIView* keyWindow() { return UIApplication::sharedApplication().keyWindow().get(); }

namespace {
// The box, and whether it fades in (none was there before it).
std::pair<std::shared_ptr<ProgressHUD>, bool> openBox(UIView* over, const NSString& text)
{
    if (!over) return {nullptr, false};
    const bool fadesIn = !ProgressHUD::hideHUDForView(over, false);
    return {ProgressHUD::showHUDAddedTo(over, fadesIn, text), fadesIn};
}
}  // namespace

std::shared_ptr<ProgressHUD> openWaitingBox(UIView* over, const NSString& text) { return openBox(over, text).first; }

void closeWaitingBox(const std::shared_ptr<ProgressHUD>& box, bool animated)
{
    networkActivityIndicatorOff();
    if (!box) return;
    box->removeFromSuperViewOnHide = true;
    box->hide(animated);
}

void flash(UIView* view, const NSString& text, NSTimeInterval seconds)
{
    const auto [box, fadesIn] = openBox(view, text);
    if (!box) return;
    // The box's own minimum holds the hide back, so the box goes with its
    // message whatever else the view shows meanwhile. It counts from the
    // start of the show: a box that fades in is read once it has come.
    box->minShowTime = static_cast<float>(std::max(seconds, kReadingTime) + (fadesIn ? ProgressHUD::kFadeDuration : 0));
    closeWaitingBox(box);
}
