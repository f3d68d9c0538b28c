#include "app/WaitingBox.h"

#include <algorithm>
#include <functional>
#include <map>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "ui/LoadingBoxView.h"
#include "ui/NetworkActivity.h"
#include "ui/ProgressHUD.h"

namespace {
// The shortest time a passing message stays fully shown: long enough for a
// person to read a line of it before it fades.
constexpr NSTimeInterval kReadingTime = 1.5;

// One view shown for the requests out that hold it: its end runs when the
// last of them lets go.
class Shown {
public:
    Shown(const std::shared_ptr<UIView>& view, std::function<void(UIView&)> end) : view_(view), end_(std::move(end)) {}
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    ~Shown()
    {
        if (auto view = view_.lock()) end_(*view);
    }
    bool shows(const UIView* view) const { return view_.lock().get() == view; }

private:
    std::weak_ptr<UIView> view_;
    std::function<void(UIView&)> end_;
};

// The views shown while requests are out, by view. An entry whose requests
// have all answered has expired; a view's address taken again by another
// view never finds the old one's hold, which `shows` tells apart.
std::map<const UIView*, std::weak_ptr<Shown>>& shownViews()
{
    static std::map<const UIView*, std::weak_ptr<Shown>> views;
    return views;
}

ShownWhileOut holdShown(UIView* view, const std::function<void(UIView&)>& start, std::function<void(UIView&)> end)
{
    if (!view) return nullptr;
    start(*view);
    auto& views = shownViews();
    std::erase_if(views, [](const auto& entry) { return entry.second.expired(); });
    if (auto held = views[view].lock(); held && held->shows(view)) return held;
    auto held = std::make_shared<Shown>(view->self(), std::move(end));
    views[view] = held;
    return held;
}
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

ShownWhileOut showWhileOut(LoadingBoxView* box)
{
    return holdShown(
        box, [](UIView& v) { static_cast<LoadingBoxView&>(v).startAnimating(); },
        [](UIView& v) { static_cast<LoadingBoxView&>(v).stopAnimating(); });
}

ShownWhileOut showWhileOut(UIActivityIndicatorView* spinner)
{
    return holdShown(
        spinner, [](UIView& v) { static_cast<UIActivityIndicatorView&>(v).startAnimating(); },
        [](UIView& v) { static_cast<UIActivityIndicatorView&>(v).stopAnimating(); });
}

ShownWhileOut fadeWhileOut(LoadingBoxView* box)
{
    if (!box) return nullptr;
    box->startAnimating();
    box->stopAnimating();
    return std::make_shared<Shown>(box->self(), [](UIView& v) { v.removeFromSuperview(); });
}
