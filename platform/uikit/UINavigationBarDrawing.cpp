/*
 * Draws navigation bars through one shared hook, or in their own style when none is set.
 */
#include <mutex>

#include "platform/uikit/UIBarStyle.h"
#include "platform/uikit/UINavigationBar.h"

namespace {

std::mutex hookMutex;
UINavigationBar::DrawHook& drawHook()
{
    static UINavigationBar::DrawHook hook;
    return hook;
}

}  // namespace

void UINavigationBar::setDrawHook(DrawHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    drawHook() = std::move(hook);
}

void UINavigationBar::drawRect(CGRect rect)
{
    // Copied under the lock but called outside it, so a hook may itself call setDrawHook without
    // deadlocking.
    DrawHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = drawHook();
    }
    if (hook) hook(*this, rect);
    else NXDrawBarFace(bounds(), barStyle, tintColor, translucent_);
}
