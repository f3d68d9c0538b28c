#include "app/ReplyGate.h"

#include "ui/ProgressHUD.h"

void closeRequestHud(const std::shared_ptr<ProgressHUD>& hud, bool animated)
{
    UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(false);
    if (!hud) return;
    hud->removeFromSuperViewOnHide = true;
    hud->hide(animated);
}
