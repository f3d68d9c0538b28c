/*
 * Runs the header as a small state machine driven by the table's scroll offset. Scrolling under a
 * finger switches between normal and pulling at the threshold, a release beyond it asks the
 * delegate to refresh and enters loading, and the finished call closes the inset and returns to
 * normal. Each switch goes through setState, which keeps the status text, arrow, spinner and
 * state_ in step. The owner has to report the end of a load, since the scroll handlers never leave
 * the loading state by themselves.
 */
#include "ui/PixRefreshTableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr NSTimeInterval kFlipDuration = 0.18;
constexpr NSTimeInterval kOpenDuration = 0.2;
constexpr NSTimeInterval kCloseDuration = 0.3;
const NSString kLastRefreshKey = "PixRefreshTableView_LastRefresh";

std::shared_ptr<UIColor> textColor() { return UIColor::colorWithRed(87.0 / 255, 108.0 / 255, 137.0 / 255, 1); }

std::shared_ptr<UILabel> makeLabel(CGRect frame, UIFontRef font)
{
    auto label = UILabel::initWithFrame(frame);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->font = std::move(font);
    label->textColor = textColor();
    label->shadowColor = UIColor::colorWithWhite(0.9, 1);
    label->shadowOffset = CGSizeMake(0, 1);
    label->setBackgroundColor(UIColor::clearColor());
    label->textAlignment = UITextAlignmentCenter;
    return label;
}

void setContentTop(UIScrollView* scrollView, CGFloat top) { scrollView->setContentInset(UIEdgeInsetsMake(top, 0, 0, 0)); }

}  // namespace

// The parts are placed from the bottom edge up, because a pull uncovers the header bottom first.
// With a height of 400 the arrow spans 335 to 390 and the status line starts at 352, so they all
// lie within the last 65 points, the pull that triggers a refresh.
std::shared_ptr<PixRefreshTableHeaderView> PixRefreshTableHeaderView::initWithFrame(CGRect frame)
{
    auto v = UIView::initWithFrame<PixRefreshTableHeaderView>(frame);
    const CGFloat w = frame.size.width, h = frame.size.height;
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    v->setBackgroundColor(UIColor::colorWithRed(226.0 / 255, 231.0 / 255, 237.0 / 255, 1));

    v->lastUpdatedLabel_ = makeLabel(CGRectMake(0, h - 30, w, 20), UIFont::systemFontOfSize(12));
    v->addSubview(v->lastUpdatedLabel_);
    v->statusLabel_ = makeLabel(CGRectMake(0, h - 48, w, 20), UIFont::boldSystemFontOfSize(13));
    v->addSubview(v->statusLabel_);

    v->arrowImage_ = CALayer::layer();
    v->arrowImage_->setFrame(CGRectMake(25, h - 65, 30, 55));
    v->arrowImage_->contentsGravity = kCAGravityResizeAspect;
    v->arrowImage_->contents = UIImage::imageNamed("blueArrow.png");
    v->arrowImage_->contentsScale = UIScreen::mainScreen().scale();
    v->layer()->addSublayer(v->arrowImage_);

    v->activityView_ = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    v->activityView_->setFrame(CGRectMake(25, h - 38, 20, 20));
    v->addSubview(v->activityView_);

    // Fills in the first status text. state_ already starts as normal, so no arrow flip plays, and
    // no delegate is set yet, which leaves the last-updated line empty.
    v->setState(PixPullRefreshNormal);
    return v;
}

void PixRefreshTableHeaderView::refreshLastUpdatedDate()
{
    auto d = delegate();
    if (!d || !d->pixRefreshTableHeaderDataSourceLastUpdated(this)) {
        lastUpdatedLabel_->setText(NSString());
        return;
    }
    // Written through to disk: only a changed text is saved.
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The text on the label is what gets stored; the delegate's date only decides between storing
    // and clearing.
    const NSString text = lastUpdatedLabel_->text();
    if (defaults->stringForKey(kLastRefreshKey) == text) return;
    defaults->setObject(text.isNil() ? PlistValue() : PlistValue(text), kLastRefreshKey);
    defaults->synchronize();
}

void PixRefreshTableHeaderView::setState(PixPullRefreshState state)
{
    switch (state) {
    case PixPullRefreshPulling:
        statusLabel_->setText(NSLocalizedString("松开即可刷新...", ""));
        CATransaction::begin();
        CATransaction::setAnimationDuration(kFlipDuration);
        arrowImage_->setAffineTransform(CGAffineTransformMakeRotation(M_PI));
        CATransaction::commit();
        break;
    case PixPullRefreshNormal:
        // Only a return from pulling has an arrow to turn back. The test needs the previous state,
        // which is why state_ is assigned after the switch.
        if (state_ == PixPullRefreshPulling) {
            CATransaction::begin();
            CATransaction::setAnimationDuration(kFlipDuration);
            arrowImage_->setAffineTransform(CGAffineTransformIdentity);
            CATransaction::commit();
        }
        statusLabel_->setText(NSLocalizedString("下拉可以刷新...", ""));
        activityView_->stopAnimating();
        CATransaction::begin();
        // Layer changes animate by default; without this the arrow would fade in after the spinner
        // had already gone.
        CATransaction::setDisableActions(true);
        arrowImage_->hidden = false;
        arrowImage_->setAffineTransform(CGAffineTransformIdentity);
        CATransaction::commit();
        refreshLastUpdatedDate();
        break;
    case PixPullRefreshLoading:
        statusLabel_->setText(NSLocalizedString("加载中...", ""));
        activityView_->startAnimating();
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        arrowImage_->hidden = true;
        CATransaction::commit();
        break;
    }
    state_ = state;
}

// A delegate that no longer exists also counts as not loading.
bool PixRefreshTableHeaderView::dataSourceIsLoading()
{
    auto d = delegate();
    return d && d->pixRefreshTableHeaderDataSourceIsLoading(this).value_or(false);
}

void PixRefreshTableHeaderView::pixRefreshScrollViewDidScroll(UIScrollView* scrollView)
{
    if (!scrollView) return;
    const CGFloat y = scrollView->contentOffset().y;
    if (state_ == PixPullRefreshLoading) {
        // The inset follows the pull between 0 and 60: y = -80 gives 60, y = -30 gives 30 and y =
        // 10 gives 0. The header thus stays open at rest but scrolls away with the rows.
        setContentTop(scrollView, std::min(std::max(-y, 0.0), kLoadingInset));
        return;
    }
    // Past this point only a finger on the table counts; a bounce after release does not flip the
    // arrow.
    if (!scrollView->dragging()) return;
    const bool loading = dataSourceIsLoading();
    // A pull to -70 enters pulling and moving back to -50 leaves it. At exactly -65 neither test
    // holds, so the state stays as it is.
    if (state_ == PixPullRefreshPulling && y > -kTriggerOffset && y < 0 && !loading) setState(PixPullRefreshNormal);
    else if (state_ == PixPullRefreshNormal && y < -kTriggerOffset && !loading) setState(PixPullRefreshPulling);
    if (scrollView->contentInset().top != 0) scrollView->setContentInset(UIEdgeInsetsZero);
}

void PixRefreshTableHeaderView::pixRefreshScrollViewDidEndDragging(UIScrollView* scrollView)
{
    if (!scrollView) return;
    const bool loading = dataSourceIsLoading();
    // The offset decides here, not state_: a release at -65 refreshes, one at -64 does not. A load
    // already running blocks a second one.
    if (scrollView->contentOffset().y > -kTriggerOffset || loading) return;
    if (auto d = delegate()) d->pixRefreshTableHeaderDidTriggerRefresh(this);
    setState(PixPullRefreshLoading);
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kOpenDuration);
    setContentTop(scrollView, kLoadingInset);
    UIView::commitAnimations();
}

void PixRefreshTableHeaderView::pixRefreshScrollViewDataSourceDidFinishedLoading(UIScrollView* scrollView)
{
    if (!scrollView) return;
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kCloseDuration);
    scrollView->setContentInset(UIEdgeInsetsZero);
    UIView::commitAnimations();
    // Returning to normal also asks the delegate for its last update, so the new date should be in
    // place before this method is called.
    setState(PixPullRefreshNormal);
}
