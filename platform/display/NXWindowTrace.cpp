#include "platform/display/NXWindowTrace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/display/NXKeys.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The controllers whose views are on screen, outermost first, and the views
// there that describe themselves (a description of their own).
void controllersOnScreen(UIView& v, std::string& names)
{
    if (v.hidden()) return;
    if (auto* vc = v.viewController()) names += " " + NSStringFromClass(*vc).str();
    if (const NSString own = v.description(); own != v.NSObject::description()) names += " " + own.str();
    for (const auto& sub : v.subviews()) controllersOnScreen(*sub, names);
}

}  // namespace

NXWindowTrace::NXWindowTrace()
{
    if (const char* trace = std::getenv("NX_WINDOW_TRACE")) file_ = trace;
}

void NXWindowTrace::looked(UIWindow& window, bool drawn, CGFloat scale)
{
    if (drawn) ++frames_;
    if (file_.empty()) return;
    std::string names = describe(window);
    // A change no pixel shows is told too: a slide's end, a map's last tile
    // arriving where it draws what it drew.
    if (drawn || names != traced_) write(window, std::move(names), scale);
}

std::string NXWindowTrace::describe(UIWindow& window)
{
    std::string names;
    controllersOnScreen(window, names);
    if (auto alert = window.visibleAlert()) names += " " + NSStringFromClass(*alert).str();
    if (auto* field = NXEditedField()) names += field->secureTextEntry ? " keyboard" : " keyboard editing:" + field->text().str();
    if (UIView* menu = UIMenuController::sharedMenuController().menuView()) {
        names += " editmenu";
        for (const auto& item : menu->subviews())
            if (auto* button = dynamic_cast<UIButton*>(item.get())) names += ":" + button->currentTitle().str();
    }
    if (window.transitionRunning()) names += " transition";
    return names;
}

void NXWindowTrace::write(UIWindow& window, std::string names, CGFloat scale)
{
    // The picture is the screen at rest: drawn again and written out each
    // frame of a slide, it would slow the slide to a few frames.
    if (!window.transitionRunning()) {
        const std::string picture = file_ + ".png";
        NXSnapshotToPNG(&window, (picture + ".part").c_str(), scale);
        std::filesystem::rename(picture + ".part", picture);
    }
    std::ofstream(file_, std::ios::app) << "frame " << frames_ << names << "\n";
    traced_ = std::move(names);
}
