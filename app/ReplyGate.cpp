/*
 * Switches the network indicator off, then hides and removes the HUD if one exists.
 */
#include "app/ReplyGate.h"

#include "ui/NetworkActivity.h"
#include "ui/ProgressHUD.h"

void closeRequestHud(const std::shared_ptr<ProgressHUD>& hud, bool animated)
{
    networkActivityIndicatorOff();
    if (!hud) return;
    hud->removeFromSuperViewOnHide = true;
    hud->hide(animated);
}
