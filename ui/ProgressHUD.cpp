/*
 * Shows a dark rounded box with an indicator and up to two lines of text over a view, and takes it
 * away again. A new HUD is invisible; show and hide move phase_ between idle, showing and hiding,
 * and hiding a shown box ends in done, which tells the delegate. Texts, mode and progress are
 * stored under mutex_, with the view work passed to the main thread. layoutSubviews computes the
 * box that drawRect then fills. showWhileExecuting ties the box to a task running on its own
 * thread.
 */
#include "ui/ProgressHUD.h"

#include <cmath>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIKeyboard.h"
#include "ui/KeyboardLift.h"
#include "ui/NetworkActivity.h"

namespace {
constexpr CGFloat kMargin = 20;
constexpr CGFloat kPadding = 4;
constexpr CGFloat kCornerRadius = 10;
constexpr NSInteger kErrorTag = 120120;

// A null title leaves the label text unset, so the box holds the indicator alone. A null view
// never gets past initWithView, which throws, so the later uses of view need no check.
std::shared_ptr<ProgressHUD> addHUD(UIView* view, bool animated, const NSString* title)
{
    auto hud = ProgressHUD::initWithView(view);
    if (title) hud->setLabelText(*title);
    // A message still waiting out its time under a newer box would show
    // through it: the newer one takes its place.
    const auto earlier = view->subviews();
    // Walks a copy of the list, because giveWay can remove a HUD from the view during the loop.
    // The new HUD is added only afterwards and so is not asked to give way itself.
    for (const auto& s : earlier)
        if (auto shown = std::dynamic_pointer_cast<ProgressHUD>(s)) shown->giveWay();
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}
}  // namespace

// ---- The pie ---------------------------------------------------------------------------

void RoundProgressView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    const CGRect all = bounds();
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.1);
    CGContextSetLineWidth(c, 2);
    CGContextBeginPath(c);
    CGContextAddEllipseInRect(c, CGRectInset(all, 2, 2));
    CGContextDrawPath(c, kCGPathFillStroke);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    const CGPoint centre = CGPointMake(CGRectGetMidX(all), CGRectGetMidY(all));
    // The outline is inset by 2 on each side, so the pie's radius is half of the width less 4 and
    // its edge meets the outline. Only the width is used, which presumes square bounds.
    const CGFloat radius = (all.size.width - 4) / 2;
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, centre.x, centre.y);
    // Angles count from three o'clock, so a quarter turn is taken off to start at the top.
    // Progress 0.25 ends at angle 0, a quarter pie; 0.5 ends at pi / 2, the lower half-way point.
    CGContextAddArc(c, centre.x, centre.y, radius, -M_PI / 2, progress() * 2 * M_PI - M_PI / 2, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
}

// ---- Creation ----------------------------------------------------------------------------

ProgressHUD::ProgressHUD() = default;

ProgressHUD::~ProgressHUD()
{
    // The notification center was given bare pointers to this object, so they must be withdrawn
    // before it goes.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (graceTimer_) graceTimer_->invalidate();
    if (minShowTimer_) minShowTimer_->invalidate();
}

std::shared_ptr<ProgressHUD> ProgressHUD::initWithFrame(CGRect frame)
{
    auto hud = UIView::initWithFrame<ProgressHUD>(frame);
    hud->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                             UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    hud->setOpaque(false);
    hud->setBackgroundColor(UIColor::clearColor());
    // Stays invisible until show raises the alpha.
    hud->setAlpha(0);
    // The labels are only created here; layoutSubviews adds them to the view once there is text
    // for them.
    hud->label_ = UILabel::initWithFrame(hud->bounds());
    hud->detailsLabel_ = UILabel::initWithFrame(hud->bounds());
    hud->setMode(ProgressHUDModeIndeterminate);
    return hud;
}

// Throws on a null view. The HUD takes the view's full bounds and centres its box inside them; it
// is not added to the view here, which is left to the caller.
std::shared_ptr<ProgressHUD> ProgressHUD::initWithView(UIView* view)
{
    if (!view) throw NSException("ProgressHUDViewIsNillException", "The view used in the ProgressHUD initializer is nil.");
    auto hud = initWithFrame(view->bounds());
    // A HUD placed straight in a window has no view controller's view to turn it, so it carries
    // its own rotation.
    if (dynamic_cast<UIWindow*>(view)) hud->setTransformForCurrentOrientation(false);
    const auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(hud.get(), NX_SEL(ProgressHUD, deviceOrientationDidChange), UIDeviceOrientationDidChangeNotification, nullptr);
    center->addObserver(hud.get(), NX_SEL(ProgressHUD, keyboardWillMove), UIKeyboardWillShowNotification, nullptr);
    center->addObserver(hud.get(), NX_SEL(ProgressHUD, keyboardWillMove), UIKeyboardWillHideNotification, nullptr);
    return hud;
}

// ---- The screens' entry points -------------------------------------------------------------

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo_withTitle(UIView* view, const NSString& title) { return addHUD(view, true, &title); }
std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(UIView* view, bool animated, const NSString& title) { return addHUD(view, animated, &title); }
std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(UIView* view, bool animated) { return addHUD(view, animated, nullptr); }

// Hides the frontmost HUD only, as later subviews lie on top and the walk starts from the end. The
// result tells whether one was found. The network indicator goes off in either case, even for a
// null view.
bool ProgressHUD::hideHUDForView(UIView* view, bool animated)
{
    networkActivityIndicatorOff();
    if (!view) return false;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it)) {
            hud->removeFromSuperViewOnHide = true;
            hud->hide(animated);
            // Returning at once matters: hide may have taken the HUD out of the very list being
            // walked.
            return true;
        }
    }
    return false;
}

// Clears away the HUDs already in the view at once, without fades or calls to their delegates,
// then shows the error box. Nothing here takes that box down again; the caller has to hide or
// remove it.
std::shared_ptr<ProgressHUD> ProgressHUD::error(UIView* view)
{
    if (view) {
        const auto subviews = view->subviews();
        for (const auto& s : subviews)
            if (std::dynamic_pointer_cast<ProgressHUD>(s)) s->removeFromSuperview();
    }
    auto hud = initWithView(view);
    hud->setTag(kErrorTag);
    hud->setLabelText("网络异常");
    networkActivityIndicatorOff();
    view->addSubview(hud);
    hud->show(true);
    return hud;
}

void ProgressHUD::hideHUDForView_withTitle(UIView*, const NSString&) { networkActivityIndicatorOff(); }

// The title is not used. When the interval ends the view is removed directly rather than through
// hide, so there is no fade and the delegate gets no hudWasHidden from it.
std::shared_ptr<ProgressHUD> ProgressHUD::autoHideAfterTimeInterval(NSTimeInterval interval, const NSString&, UIView* view)
{
    auto hud = initWithView(view);
    view->addSubview(hud);
    hud->show(true);
    hud->performSelector(NX_SEL0(UIView, removeFromSuperview), nullptr, interval);
    return hud;
}

void ProgressHUD::removeAfterTimeInterval(NSTimeInterval interval, const NSString& title)
{
    setLabelText(title);
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.35);
    UIView::setAnimationDelegate(self());
    UIView::setAnimationTransition(UIViewAnimationTransitionFlipFromLeft, this, true);
    performSelector(NX_SEL0(UIView, removeFromSuperview), nullptr, interval);
    UIView::commitAnimations();
    // The timer block holds the HUD weakly, so it does not keep it alive on its own and does
    // nothing once the HUD is gone.
    std::weak_ptr<ProgressHUD> weak = self();
    NSTimer::scheduledTimerWithTimeInterval(interval, false, [weak](NSTimer&) {
        if (auto hud = weak.lock()) hud->show(false);
    });
}

void ProgressHUD::hideView(UIView* view)
{
    if (view) view->removeFromSuperview();
}

// ---- Properties set from any thread ------------------------------------------------------------

void ProgressHUD::onMainThread(std::function<void()> work)
{
    if (NSThread::isMainThread()) {
        work();
        return;
    }
    auto keep = self();
    NSThread::performBlockOnMainThread([keep, work = std::move(work)] { work(); }, false);
}

int ProgressHUD::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void ProgressHUD::setMode(int mode)
{
    {
        std::lock_guard lock(mutex_);
        // Setting the same mode again is skipped, except for 0: that lets the first call from
        // initWithFrame build an indicator even when the mode does not change.
        if (mode_ != 0 && mode_ == mode) return;
        mode_ = mode;
    }
    // Runs after the lock is released, since updateIndicators takes it again through mode().
    onMainThread([this] {
        updateIndicators();
        setNeedsLayout();
        setNeedsDisplay();
    });
}

NSString ProgressHUD::labelText() const
{
    std::lock_guard lock(mutex_);
    return labelText_;
}

// Only stores the text; layoutSubviews reads it back and fills the label. The redraw is needed as
// well, because the size of the box depends on the text.
void ProgressHUD::setLabelText(const NSString& text)
{
    {
        std::lock_guard lock(mutex_);
        labelText_ = text;
    }
    onMainThread([this] {
        setNeedsLayout();
        setNeedsDisplay();
    });
}

NSString ProgressHUD::detailsLabelText() const
{
    std::lock_guard lock(mutex_);
    return detailsLabelText_;
}

void ProgressHUD::setDetailsLabelText(const NSString& text)
{
    {
        std::lock_guard lock(mutex_);
        detailsLabelText_ = text;
    }
    onMainThread([this] {
        setNeedsLayout();
        setNeedsDisplay();
    });
}

float ProgressHUD::progress() const
{
    std::lock_guard lock(mutex_);
    return progress_;
}

void ProgressHUD::setProgress(float progress)
{
    {
        std::lock_guard lock(mutex_);
        progress_ = progress;
        // In the other modes the value is kept but there is no pie to update.
        if (mode_ != ProgressHUDModeDeterminate) return;
    }
    onMainThread([this] {
        // Reads the stored value afresh instead of capturing the argument, so when several updates
        // are queued from a worker thread each one draws the latest progress.
        if (auto* pie = dynamic_cast<UIProgressView*>(indicator_.get())) pie->setProgress(this->progress());
        setNeedsDisplay();
    });
}

// Must run on the main thread, as setMode arranges. Custom mode without a customView falls back to
// the spinner, so customView has to be set before the mode.
void ProgressHUD::updateIndicators()
{
    if (indicator_) indicator_->removeFromSuperview();
    const int m = mode();
    if (m == ProgressHUDModeCustomView && customView) {
        indicator_ = customView;
    } else if (m == ProgressHUDModeDeterminate) {
        indicator_ = RoundProgressView::initWithDefaultSize();
    } else {
        auto spinner = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleWhiteLarge);
        spinner->startAnimating();
        indicator_ = spinner;
    }
    addSubview(indicator_);
}

// ---- Layout and drawing -----------------------------------------------------------------------

void ProgressHUD::keyboardWillMove(const id&)
{
    setNeedsLayout();
    setNeedsDisplay();
}

// Uses the width, height and lift_ left by the last layoutSubviews, so a change in content needs a
// layout before the redraw. Bounds of 320 by 460 with a box of 140 by 100 and no offsets or lift
// give an origin of (90, 180).
CGRect ProgressHUD::box() const
{
    const CGRect all = bounds();
    return CGRectMake((all.size.width - width) / 2 + xOffset, (all.size.height - height) / 2 + yOffset - lift_, width, height);
}

// Starts from the indicator plus margins and grows the box for each line of text, moving what is
// above up by half the added height so that the group stays centred. Take H = 460, no lift, a
// 37-point indicator, a label 20 high and details 16 high: the indicator's y goes from 211 to 199
// and then 189, the label ends at 230 and the details at 254, in a box 121 high.
void ProgressHUD::layoutSubviews()
{
    const CGRect frame = bounds();
    const CGFloat W = frame.size.width, H = frame.size.height;
    const CGSize is = indicator_ ? indicator_->bounds().size : CGSizeZero;
    width = is.width + 2 * kMargin;
    height = is.height + 2 * kMargin;
    // Has to come before the frames below and before drawing, as both subtract lift_ to move the
    // box up.
    lift_ = liftAboveKeyboard(*this, frame);
    CGRect indFrame = CGRectMake(std::floor((W - is.width) / 2) + xOffset, std::floor((H - is.height) / 2) + yOffset - lift_, is.width,
                                 is.height);
    auto setIndicatorFrame = [&] {
        if (indicator_) indicator_->setFrame(indFrame);
    };
    const NSString text = labelText();
    // Without a label text only the indicator is placed; details are laid out only beneath a
    // label.
    if (text.isNil()) {
        setIndicatorFrame();
        return;
    }
    auto dress = [](UILabel& l, const UIFontRef& font, const NSString& t) {
        l.font = font;
        l.adjustsFontSizeToFitWidth = false;
        l.textAlignment = UITextAlignmentCenter;
        l.setOpaque(false);
        l.setBackgroundColor(UIColor::clearColor());
        l.textColor = UIColor::whiteColor();
        l.setText(t);
    };
    const CGSize ls = sizeWithFont(text, labelFont);
    CGFloat lw = ls.width;
    const CGFloat lh = ls.height;
    // A line too wide for the view is cut to leave two margins on each side: with W = 320 a width
    // of 280 is kept, while 281 becomes 240.
    if (lw > W - 2 * kMargin) lw = W - 4 * kMargin;
    dress(*label_, labelFont, text);
    if (width < lw + 2 * kMargin) width = lw + 2 * kMargin;
    height += lh + kPadding;
    indFrame.origin.y -= std::floor(lh / 2 + kPadding / 2);
    CGRect labelFrame = CGRectMake(std::floor((W - lw) / 2) + xOffset, std::floor(indFrame.origin.y + is.height + kPadding), lw, lh);
    label_->setFrame(labelFrame);
    addSubview(label_);

    const NSString details = detailsLabelText();
    if (!details.isNil()) {
        const CGSize ds = sizeWithFont(details, detailsLabelFont);
        CGFloat dw = ds.width;
        const CGFloat dh = ds.height;
        if (dw > W - 2 * kMargin) dw = W - 4 * kMargin;
        dress(*detailsLabel_, detailsLabelFont, details);
        if (width < dw) width = dw + 2 * kMargin;
        height += dh + kPadding;
        const CGFloat up = std::floor(dh / 2 + kPadding / 2);
        indFrame.origin.y -= up;
        labelFrame.origin.y -= up;
        label_->setFrame(labelFrame);
        detailsLabel_->setFrame(CGRectMake(std::floor((W - dw) / 2) + xOffset, labelFrame.origin.y + lh + kPadding, dw, dh));
        addSubview(detailsLabel_);
    }
    // Placed last, because each line of text has moved indFrame up.
    setIndicatorFrame();
}

void ProgressHUD::fillRoundedRect(CGRect rect, CGContextRef context)
{
    CGContextSetGrayFillColor(context, 0, opacity);
    CGContextBeginPath(context);
    NXContextAddRoundedRect(context, rect, kCornerRadius, kCornerRadius);
    CGContextFillPath(context);
}

// Fills the box alone. The rest of the view stays clear, so the screen beneath remains visible
// although the HUD covers it.
void ProgressHUD::drawRect(CGRect)
{
    fillRoundedRect(box(), UIGraphicsGetCurrentContext());
}

// The short name is given only while the box can be seen; during the grace time, with the alpha
// still 0, the inherited description is used.
NSString ProgressHUD::description() const
{
    return phase_ == Phase::Showing && alpha() >= 0.01 ? NSString("ProgressHUD") : NSObject::description();
}

// ---- Showing and hiding ---------------------------------------------------------------------------

void ProgressHUD::show(bool animated)
{
    useAnimation_ = animated;
    phase_ = Phase::Showing;
    // With a grace time the box is not shown yet, but the phase is already showing, so a hide that
    // comes before the timer fires is not taken for one on an idle HUD.
    if (graceTime > 0) {
        graceTimer_ = NSTimer::scheduledTimerWithTimeInterval(graceTime, self(), NX_SEL(ProgressHUD, handleGraceTimer), nullptr, false);
        return;
    }
    setNeedsDisplay();
    showUsingAnimation(useAnimation_);
}

// Shows the box only if the task is still running and no hide has come meanwhile, so a task
// shorter than the grace time never flashes a box.
void ProgressHUD::handleGraceTimer(const id&)
{
    if (!taskInProgress_ || phase_ != Phase::Showing) return;
    setNeedsDisplay();
    showUsingAnimation(useAnimation_);
}

void ProgressHUD::showUsingAnimation(bool animated)
{
    // Undoes the touch blocking switched off by an earlier hide, so a HUD can be shown again.
    setUserInteractionEnabled(true);
    setAlpha(0);
    // The minimum time counts from here, when the box appears, not from the call to show.
    showStarted_ = NSDate::date();
    if (!animated) {
        setAlpha(1);
        return;
    }
    const bool zoom = animationType == ProgressHUDAnimationZoom;
    // The scale is combined with rotationTransform, and the animation ends on rotationTransform
    // rather than identity; otherwise a HUD in a turned window would lose its rotation.
    if (zoom) setTransform(CGAffineTransformConcat(rotationTransform, CGAffineTransformMakeScale(1.5, 1.5)));
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kFadeDuration);
    setAlpha(1);
    if (zoom) setTransform(rotationTransform);
    UIView::commitAnimations();
}

// A second call while hiding changes nothing: it neither restarts the fade nor cuts the minimum
// time short.
void ProgressHUD::hide(bool animated)
{
    if (phase_ == Phase::Hiding) return;
    // Removal from the superview may drop the last other reference, so the HUD holds itself until
    // this returns.
    auto keep = self();
    if (phase_ == Phase::Idle) {
        // Never shown, or already hidden: nothing to animate or report.
        setAlpha(0);
        if (removeFromSuperViewOnHide) removeFromSuperview();
        return;
    }
    useAnimation_ = animated;
    phase_ = Phase::Hiding;
    // On its way out the HUD holds nothing up, while it waits out its
    // minimum time too: a touch on the screen it covers (a field a person
    // corrects after a message, a hold on a row the list just brought)
    // reaches that screen, not the box going away over it.
    setUserInteractionEnabled(false);
    if (minShowTime > 0 && showStarted_) {
        const NSTimeInterval shown = NSDate::date().timeIntervalSinceDate(*showStarted_);
        // With a minShowTime of 2 s and a box up for 0.5 s, the timer runs for the remaining 1.5 s
        // before the hide goes on.
        if (shown < minShowTime) {
            minShowTimer_ = NSTimer::scheduledTimerWithTimeInterval(minShowTime - shown, self(), NX_SEL(ProgressHUD, handleMinShowTimer), nullptr, false);
            return;
        }
    }
    hideUsingAnimation(useAnimation_);
}

void ProgressHUD::handleMinShowTimer(const id&)
{
    // The HUD may have been shown again while the timer ran; then the old hide is dropped.
    if (phase_ == Phase::Hiding) hideUsingAnimation(useAnimation_);
}

// Ends the minimum-time wait at once, without a fade, and still reports through done. HUDs that
// are showing are left alone, and so are those already fading: their timer has fired and is no
// longer valid.
void ProgressHUD::giveWay()
{
    if (phase_ != Phase::Hiding || !minShowTimer_ || !minShowTimer_->isValid()) return;
    minShowTimer_->invalidate();
    done();
}

void ProgressHUD::hideUsingAnimation(bool animated)
{
    if (!animated) {
        setAlpha(0);
        done();
        return;
    }
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kFadeDuration);
    // The delegate and selector are what lead to done. Without them the phase would stay at hiding
    // and every later hide would return early.
    UIView::setAnimationDelegate(self());
    UIView::setAnimationDidStopSelector(NX_SEL(ProgressHUD, animationFinished));
    if (animationType == ProgressHUDAnimationZoom) setTransform(CGAffineTransformConcat(rotationTransform, CGAffineTransformMakeScale(0.5, 0.5)));
    // The fade stops just short of clear; done then sets the alpha to 0.
    setAlpha(0.02);
    UIView::commitAnimations();
}

void ProgressHUD::animationFinished(const id&) { done(); }

// Common end of the animated, immediate and cut-short hides.
void ProgressHUD::done()
{
    if (phase_ != Phase::Hiding) return;  // shown again meanwhile
    auto keep = self();
    // Set before the delegate is called, so a hide made from hudWasHidden takes the idle path and
    // is not reported twice. The reference in keep covers a delegate that lets go of the HUD.
    phase_ = Phase::Idle;
    setAlpha(0);
    if (auto d = delegate.lock()) d->hudWasHidden(this);
    if (removeFromSuperViewOnHide) removeFromSuperview();
}

// ---- The task thread ------------------------------------------------------------------------------

void ProgressHUD::showWhileExecuting(SEL method, const id& target, const id& object, bool animated)
{
    // The task and its mark are stored before the thread starts, because launchExecution reads
    // them there without a lock, and before show, because the grace timer checks taskInProgress_.
    methodForExecution_ = std::move(method);
    targetForExecution_ = target;
    objectForExecution_ = object;
    taskInProgress_ = true;
    NSThread::detachNewThreadSelector(NX_SEL(ProgressHUD, launchExecution), self(), nullptr);
    show(animated);
}

// Runs on the worker thread. It touches no views itself; the hide is left to cleanUp, which is
// queued on the main thread without waiting.
void ProgressHUD::launchExecution(const id&)
{
    // A task that throws must not leave the HUD up for good: the exception
    // ends the task, and the HUD hides as after a normal return.
    try {
        methodForExecution_.perform(targetForExecution_.get(), objectForExecution_);
    } catch (const std::exception& e) {
        NX_LOG("task ended by an exception: %s", e.what());
    } catch (...) {
        NX_LOG("task ended by an exception");
    }
    performSelectorOnMainThread(NX_SEL0(ProgressHUD, cleanUp), nullptr, false);
}

void ProgressHUD::cleanUp()
{
    taskInProgress_ = false;
    indicator_ = nullptr;
    // Lets go of the target and argument now that the task is over, so the HUD does not keep them
    // alive.
    targetForExecution_ = nullptr;
    objectForExecution_ = nullptr;
    // Leaves the way it came in, with the animation choice given to show, and still honours the
    // minimum time.
    hide(useAnimation_);
}

// ---- Orientation -----------------------------------------------------------------------------------

void ProgressHUD::setTransformForCurrentOrientation(bool animated)
{
    CGFloat degrees = 0;
    switch (UIApplication::sharedApplication().statusBarOrientation()) {
    case UIInterfaceOrientationPortraitUpsideDown: degrees = 180; break;
    case UIInterfaceOrientationLandscapeRight: degrees = 90; break;
    case UIInterfaceOrientationLandscapeLeft: degrees = -90; break;
    default: break;
    }
    rotationTransform = CGAffineTransformMakeRotation(degrees * M_PI / 180);
    if (animated) UIView::beginAnimations(NSString(), nullptr);
    setTransform(rotationTransform);
    if (animated) UIView::commitAnimations();
}

// Does nothing while the HUD is in no view. In a window it turns itself; in other views it only
// takes on the parent's new bounds, and the redraw centres the box again.
void ProgressHUD::deviceOrientationDidChange(const id&)
{
    UIView* parent = superview();
    if (!parent) return;
    if (dynamic_cast<UIWindow*>(parent)) setTransformForCurrentOrientation(true);
    setFrame(parent->bounds());
    setNeedsDisplay();
}
