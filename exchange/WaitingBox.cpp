#include "exchange/WaitingBox.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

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
    bool shows(const UIView* view) const { return view_.lock().get() == view; }
    void requestOut() { ++out_; }
    void requestDone()
    {
        if (out_ > 0 && --out_ == 0)
            if (auto view = view_.lock()) end_(*view);
    }

private:
    std::weak_ptr<UIView> view_;
    std::function<void(UIView&)> end_;
    int out_ = 0;
};

// One request's hold on a shown view, let go at its reply, or sooner when a
// later request through the same gate overtakes it: that one's reply is the
// one the screen waits for, and an overtaken reply is dropped.
class Hold {
public:
    Hold(std::shared_ptr<Shown> shown, const void* gate) : shown_(std::move(shown)), gate_(gate) { shown_->requestOut(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { drop(); }
    void drop()
    {
        if (!out_) return;
        out_ = false;
        shown_->requestDone();
    }
    bool overtakenBy(const Hold& later) const { return gate_ && later.gate_ == gate_ && later.shown_ == shown_; }

private:
    std::shared_ptr<Shown> shown_;
    const void* gate_;
    bool out_ = true;
};

// The views shown while requests are out, by view, and the holds on them. An
// entry whose requests have all answered has expired; a view's address taken
// again by another view never finds the old one's hold, which `shows` tells
// apart.
struct ShownView {
    std::weak_ptr<Shown> shown;
    std::vector<std::weak_ptr<Hold>> holds;
};
std::map<const UIView*, ShownView>& shownViews()
{
    static std::map<const UIView*, ShownView> views;
    return views;
}

ShownWhileOut holdShown(UIView* view, const void* gate, const std::function<void(UIView&)>& start,
                        std::function<void(UIView&)> end)
{
    if (!view) return nullptr;
    start(*view);
    auto& views = shownViews();
    std::erase_if(views, [](const auto& entry) { return entry.second.shown.expired(); });
    ShownView& entry = views[view];
    auto shown = entry.shown.lock();
    if (!shown || !shown->shows(view)) {
        shown = std::make_shared<Shown>(view->self(), std::move(end));
        entry = ShownView{shown, {}};
    }
    auto hold = std::make_shared<Hold>(shown, gate);
    for (const auto& weak : entry.holds)
        if (auto earlier = weak.lock(); earlier && earlier->overtakenBy(*hold)) earlier->drop();
    std::erase_if(entry.holds, [](const auto& weak) { return weak.expired(); });
    entry.holds.push_back(hold);
    return hold;
}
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

ShownWhileOut showWhileOut(LoadingBoxView* box, const void* gate)
{
    return holdShown(
        box, gate, [](UIView& v) { static_cast<LoadingBoxView&>(v).startAnimating(); },
        [](UIView& v) { static_cast<LoadingBoxView&>(v).stopAnimating(); });
}

ShownWhileOut showWhileOut(UIActivityIndicatorView* spinner, const void* gate)
{
    return holdShown(
        spinner, gate, [](UIView& v) { static_cast<UIActivityIndicatorView&>(v).startAnimating(); },
        [](UIView& v) { static_cast<UIActivityIndicatorView&>(v).stopAnimating(); });
}

ShownWhileOut fadeWhileOut(LoadingBoxView* box)
{
    if (!box) return nullptr;
    box->startAnimating();
    box->stopAnimating();
    return std::make_shared<Hold>(std::make_shared<Shown>(box->self(), [](UIView& v) { v.removeFromSuperview(); }), nullptr);
}
