#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <mutex>

#include "platform/uikit/NXScreenSlide.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/NXKeptControls.h"

// The controllers alive; the platform's UI runs on the main thread only.
// Never destroyed: controllers held by other statics (the application's
// main interface) end after it at exit.
static std::vector<UIViewController*>& liveControllers()
{
    static auto* live = new std::vector<UIViewController*>;
    return *live;
}

namespace {

struct ListedClasses {
    std::mutex lock;
    std::vector<const std::type_info*> types;
};

ListedClasses& listedClasses()
{
    static auto* listed = new ListedClasses;  // never destroyed: classes are listed as the program starts
    return *listed;
}

}  // namespace

bool nxdetail::listViewControllerClass(const std::type_info& type)
{
    ListedClasses& listed = listedClasses();
    std::lock_guard hold(listed.lock);
    if (std::none_of(listed.types.begin(), listed.types.end(), [&](const std::type_info* t) { return *t == type; }))
        listed.types.push_back(&type);
    return true;
}

std::vector<const std::type_info*> NXViewControllerClasses()
{
    ListedClasses& listed = listedClasses();
    std::lock_guard hold(listed.lock);
    return listed.types;
}

UIViewController::UIViewController() { liveControllers().push_back(this); }

std::vector<std::weak_ptr<UIViewController>> UIViewController::allViewControllers()
{
    std::vector<std::weak_ptr<UIViewController>> all;
    for (auto* vc : liveControllers())
        if (auto owned = std::dynamic_pointer_cast<UIViewController>(vc->weak_from_this().lock())) all.push_back(owned);
    return all;
}

UIViewController::~UIViewController()
{
    // A screen still sliding in or out is put in place, or taken away.
    if (modalSlide_) modalSlide_->finish();
    std::erase(liveControllers(), this);
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
}

std::shared_ptr<UIView> UIViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_) setView(UIView::initWithFrame(UIScreen::mainScreen().applicationFrame()));
        viewDidLoad();
        if (const auto kept = std::move(keptControls_); kept && view_) kept->giveBack(*view_);
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewController(this);
}

// The interface file sets the view outlet; else its first top-level view is it.
void UIViewController::loadView()
{
    const NSString name = nibName();
    if (!UINib::exists(name)) return;
    const auto objects = UINib::loadNibNamed(name, this);
    if (view_) return;
    for (const auto& o : objects) {
        if (auto v = std::dynamic_pointer_cast<UIView>(o)) {
            setView(v);
            return;
        }
    }
}

// A view laid inside another screen's own view (a page of that screen) is
// part of its page: it goes when that screen's view goes, never from under
// a page that stays. Containers' views only carry their screens' views.
static bool laidInsideAnotherScreen(const UIViewController& vc, const UIView& view)
{
    for (const UIView* up = view.superview(); up; up = up->superview()) {
        const UIViewController* owner = up->viewController();
        if (owner && owner != &vc && !dynamic_cast<const UINavigationController*>(owner) &&
            !dynamic_cast<const UITabBarController*>(owner))
            return true;
    }
    return false;
}

void UIViewController::didReceiveMemoryWarning()
{
    if (!view_ || view_->window() || laidInsideAnotherScreen(*this, *view_)) return;
    if (view_->superview()) view_->removeFromSuperview();
    keptControls_ = std::make_unique<NXKeptControls>(NXKeptControls::keep(*view_));
    setView(nullptr);
    viewWasReleased();
    viewDidUnload();
}

void UIViewController::setTitle(const NSString& title)
{
    title_ = title;
    navigationItem()->title = title;
    tabBarItem()->title = title;
    if (auto* nav = navigationController(); nav && nav != this && nav->navigationBar()->topItem() == navigationItem())
        nav->navigationBar()->topItemTitleDidChange();
}

UINavigationItem* UIViewController::navigationItem()
{
    if (!navigationItem_) {
        navigationItem_ = std::make_shared<UINavigationItem>();
        navigationItem_->title = title_;
    }
    return navigationItem_.get();
}

UITabBarItem* UIViewController::tabBarItem()
{
    if (!tabBarItem_) tabBarItem_ = UITabBarItem::initWithTitle(title_, nullptr, 0);
    return tabBarItem_.get();
}

UINavigationController* UIViewController::navigationController() const
{
    for (auto* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const
{
    for (auto* p = parent_; p; p = p->parent_)
        if (auto* tbc = dynamic_cast<UITabBarController*>(p)) return tbc;
    return nullptr;
}

// The presented controller covers the screen below the status bar on the
// presenter's window; the presenter stays beneath it and hears that it
// disappears and comes back. One slide at a time: a presentation or
// dismissal that comes while one runs first ends it where it was going.
void UIViewController::presentModalViewController(const std::shared_ptr<UIViewController>& vc, bool animated)
{
    if (!vc || modal_) return;
    UIWindow* window = view_ ? view_->window() : nullptr;
    if (!window) window = UIApplication::sharedApplication().keyWindow().get();
    if (!window) return;
    if (modalSlide_) modalSlide_->finish();
    modal_ = vc;
    vc->parent_ = this;
    vc->view()->setFrame(UIScreen::mainScreen().applicationFrame());
    // The presented screen covers the whole screen, and the phone takes the
    // screen under it out of the window: a field edited there lets go of the
    // keyboard, so no key goes where nobody sees it.
    if (UIResponder* covered = window->firstResponder()) covered->resignFirstResponder();
    const bool slides = animated && UIView::areAnimationsEnabled();
    beginAppearanceTransition(false, animated);
    const Controllers coming = beginAppearanceTransitionInTree(vc->view().get(), true, animated, slides);
    window->addSubview(vc->view());
    if (!slides) {
        endAppearanceTransition();
        return;
    }
    std::weak_ptr<NSObject> presenter = weak_from_this();
    modalSlide_ = std::make_unique<NXScreenSlide>(*window, vc->view(), NXScreenSlide::Way::In, NXScreenSlide::Edge::Bottom, nullptr,
                                                  nullptr, [presenter, coming] {
                                                      if (auto me = std::static_pointer_cast<UIViewController>(presenter.lock()))
                                                          me->endAppearanceTransition();
                                                      endAppearanceTransitions(coming);
                                                  });
}

// A dismissed screen slides away whole, held until it has gone.
void UIViewController::dismissModalViewControllerAnimated(bool animated)
{
    if (!modal_) {
        if (parent_ && parent_->modal_.get() == this) parent_->dismissModalViewControllerAnimated(animated);
        return;
    }
    if (modalSlide_) modalSlide_->finish();
    auto vc = modal_;
    if (vc->modal_) vc->dismissModalViewControllerAnimated(animated);  // one presented over it goes first
    UIWindow* window = vc->view_ ? vc->view_->window() : nullptr;
    const bool slides = window && animated && UIView::areAnimationsEnabled();
    beginAppearanceTransition(true, animated);
    modal_ = nullptr;
    vc->parent_ = nullptr;
    if (!slides) {
        if (vc->view_) vc->view_->removeFromSuperview();
        endAppearanceTransition();
        return;
    }
    const Controllers going = beginAppearanceTransitionInTree(vc->view_.get(), false, animated, true);
    std::weak_ptr<NSObject> presenter = weak_from_this();
    modalSlide_ = std::make_unique<NXScreenSlide>(*window, vc->view_, NXScreenSlide::Way::Out, NXScreenSlide::Edge::Bottom, nullptr,
                                                  nullptr, [presenter, vc, going] {
                                                      if (vc->view_) vc->view_->removeFromSuperview();
                                                      endAppearanceTransitions(going);
                                                      if (auto me = std::static_pointer_cast<UIViewController>(presenter.lock()))
                                                          me->endAppearanceTransition();
                                                  });
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing && (appearance_ == Appeared || appearance_ == Appearing)) return;
    if (!appearing && (appearance_ == Disappeared || appearance_ == Disappearing)) return;
    transitionAnimated_ = animated;
    if (appearing) {
        appearance_ = Appearing;
        view();
        viewWillAppear(animated);
    } else {
        appearance_ = Disappearing;
        viewWillDisappear(animated);
    }
}

void UIViewController::endAppearanceTransition()
{
    if (appearanceEndsLater_) return;
    if (appearance_ == Appearing) {
        appearance_ = Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Disappearing) {
        appearance_ = Disappeared;
        viewDidDisappear(transitionAnimated_);
    }
}

UIResponder* UIViewController::nextResponder() const
{
    return view_ ? view_->superview() : nullptr;
}
