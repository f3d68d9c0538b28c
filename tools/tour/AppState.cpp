#include "tools/tour/AppState.h"

#include <algorithm>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "ui/LoadingBoxView.h"
#include "ui/ProgressHUD.h"

namespace tour {

namespace {

std::string classOf(const NSObject* object) { return object ? NSStringFromClass(*object).UTF8String() : "nothing"; }

// Seen by the user: in the window, neither it nor a view around it hidden or
// faded out (below the alpha the platform stops delivering touches at; a
// fade in steps of a tenth ends a rounding error above zero).
bool seen(const UIView& v)
{
    for (const UIView* at = &v; at; at = at->superview())
        if (at->hidden() || at->alpha() < 0.01) return false;
    return true;
}

// The screen a view belongs to.
const UIViewController* screenOf(const UIView& v)
{
    for (const UIView* at = &v; at; at = at->superview())
        if (at->viewController()) return at->viewController();
    return nullptr;
}

std::string quoted(const NSString& text) { return text.isNil() ? "nil" : "\"" + std::string(text.UTF8String()) + "\""; }

std::string alertLine(UIView* alert)
{
    if (!alert) return "";
    if (auto* a = dynamic_cast<UIAlertView*>(alert)) return "alert " + quoted(a->title) + " " + quoted(a->message);
    if (auto* s = dynamic_cast<UIActionSheet*>(alert)) return "sheet " + quoted(s->title);
    return classOf(alert);
}

std::string fieldLine(const UITextField& field)
{
    return "field tagged " + std::to_string(field.tag()) + " with " + quoted(field.placeholder) + " on " + classOf(screenOf(field));
}

std::string shown(bool hidden) { return hidden ? "hidden" : "shown"; }

std::string list(const std::vector<std::string>& lines)
{
    if (lines.empty()) return "none";
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

}  // namespace

AppState recordAppState(NXUITestDriver& driver)
{
    const UIApplication& app = UIApplication::sharedApplication();
    AppState state;
    state.statusBarHidden = app.statusBarHidden();
    state.statusBarStyle = app.statusBarStyle();
    state.networkActivity = app.networkActivityIndicatorVisible();
    std::vector<const UINavigationController*> navs;
    auto addNav = [&](const UIViewController* vc) {
        auto* nav = dynamic_cast<const UINavigationController*>(vc);
        if (!nav || std::find(navs.begin(), navs.end(), nav) != navs.end()) return;
        navs.push_back(nav);
        const auto& stack = nav->viewControllers();
        state.navigationBars.push_back("navigation of " + classOf(stack.empty() ? nullptr : stack.front().get()) + ": bar " +
                                       shown(nav->navigationBarHidden()));
    };
    driver.findView([&](UIView& v) {
        if (!seen(v)) return false;
        // Every tab of a tab set on screen, the one chosen or not: choosing
        // a tab is the user's, what a tab's screens leave is theirs.
        if (auto* tabs = dynamic_cast<UITabBarController*>(v.viewController()); tabs && tabs->view().get() == &v)
            for (const auto& tab : tabs->viewControllers()) addNav(tab.get());
        if (v.viewController() && v.viewController()->view().get() == &v) addNav(v.viewController());
        if (auto* hud = dynamic_cast<ProgressHUD*>(&v))
            state.waitingBoxes.push_back("HUD " + quoted(hud->labelText()) + " on " + classOf(screenOf(v)));
        if (auto* box = dynamic_cast<LoadingBoxView*>(&v))
            state.waitingBoxes.push_back("loading box " + quoted(box->title()) + " on " + classOf(screenOf(v)));
        return false;
    });
    state.alert = alertLine(driver.visibleAlert());
    UIWindow* window = driver.window();
    if (auto* field = dynamic_cast<UITextField*>(window->firstResponder())) state.keyboard = fieldLine(*field);
    if (!window->subviews().empty()) state.rootFrame = window->subviews().front()->frame();
    return state;
}

std::vector<std::string> appStateChanges(const AppState& before, const AppState& after, bool movesOn)
{
    std::vector<std::string> changes;
    auto differs = [&](bool changed, const std::string& what, const std::string& now, const std::string& was) {
        if (changed) changes.push_back(what + " " + now + ", was " + was);
    };
    differs(before.statusBarHidden != after.statusBarHidden, "the status bar", shown(after.statusBarHidden),
            shown(before.statusBarHidden));
    differs(before.statusBarStyle != after.statusBarStyle, "the status bar's style", std::to_string(after.statusBarStyle),
            std::to_string(before.statusBarStyle));
    differs(before.networkActivity != after.networkActivity, "the network activity indicator",
            after.networkActivity ? "on" : "off", before.networkActivity ? "on" : "off");
    auto frame = [](CGRect r) {
        char text[96];
        std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
        return std::string(text);
    };
    differs(!(before.rootFrame == after.rootFrame), "the root view's frame", frame(after.rootFrame), frame(before.rootFrame));
    differs(before.keyboard != after.keyboard && !after.keyboard.empty(), "the keyboard", "up for a " + after.keyboard,
            before.keyboard.empty() ? "down" : "up for a " + before.keyboard);
    // Closing what an earlier screen left up is no fault; leaving up what was
    // not up before is, unless the screen led on to one that greets the user
    // with it as it appears.
    if (movesOn) return changes;
    differs(before.navigationBars != after.navigationBars, "the navigation bars", list(after.navigationBars),
            list(before.navigationBars));
    const bool boxLeft = std::any_of(after.waitingBoxes.begin(), after.waitingBoxes.end(), [&](const std::string& box) {
        return std::find(before.waitingBoxes.begin(), before.waitingBoxes.end(), box) == before.waitingBoxes.end();
    });
    differs(boxLeft, "waiting boxes up:", list(after.waitingBoxes), list(before.waitingBoxes));
    differs(!after.alert.empty() && before.alert != after.alert, "alerts up:", after.alert,
            before.alert.empty() ? "none" : before.alert);
    return changes;
}

}  // namespace tour
