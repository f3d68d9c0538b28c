/*
 * Runs a waiting box through three states: hidden, shown and fading. startAnimating places and
 * shows it, stopAnimating starts a repeating timer, and each tick lowers the alpha until the last
 * one hides the box inside a flip transition. The hidden flag stays false through the whole fade,
 * and it is what drawing, touches and a new start look at. The box's size comes from cached text
 * sizes and the spinner's height, so the same rectangle serves both drawing and placing above the
 * keyboard.
 */
#include "ui/LoadingBoxView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "ui/KeyboardLift.h"
#include "ui/LoadingBoxDrawing.h"
#include "ui/NetworkActivity.h"

namespace {
constexpr CGFloat kTextWidth = 200;
constexpr CGFloat kMargin = 20;
constexpr CGFloat kSpinnerGap = 10;
constexpr CGFloat kCornerRadius = 10;
constexpr CGFloat kFadeStep = 0.1;
constexpr NSTimeInterval kFadeInterval = 0.1;
constexpr NSTimeInterval kTransition = 0.35;

UIFontRef titleFont() { return UIFont::boldSystemFontOfSize(16); }
UIFontRef messageFont() { return UIFont::systemFontOfSize(12); }
}  // namespace

std::shared_ptr<LoadingBoxView> LoadingBoxView::initWithTitle(const NSString& title, const NSString& message)
{
    // The box is centred on x = 140, the middle of this width and the spinner's centre; at the
    // full text width of 200 it is 240 wide and leaves 20 free on each side.
    auto v = UIView::initWithFrame<LoadingBoxView>(CGRectMake(0, 0, 280, 200));
    v->title_ = title;
    v->message_ = message;
    v->activity_ = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleWhite);
    // Placed once, here: a view moved while the frame draws would mark itself
    // again, and the next frame would draw it a second time.
    v->activity_->setCenter(CGPointMake(140, v->activity_->bounds().size.height / 2 + kMargin));
    v->addSubview(v->activity_);
    v->setBackgroundColor(UIColor::clearColor());
    v->setOpaque(false);
    const auto center = NSNotificationCenter::defaultCenter();
    // Both notifications lead to the same placing, which asks for the keyboard's present cover and
    // so needs nothing from the notification itself. The destructor takes the observer out again.
    center->addObserver(v.get(), NX_SEL(LoadingBoxView, keyboardWillMove), UIKeyboardWillShowNotification, nullptr);
    center->addObserver(v.get(), NX_SEL(LoadingBoxView, keyboardWillMove), UIKeyboardWillHideNotification, nullptr);
    return v;
}

std::shared_ptr<LoadingBoxView> LoadingBoxView::initWithTitle(const NSString& title) { return initWithTitle(title, NSString()); }

LoadingBoxView::~LoadingBoxView()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (loadingTimer_) loadingTimer_->invalidate();
}

void LoadingBoxView::setTitle(const NSString& title)
{
    title_ = title;
    // Forgets the cached size so that the next box() measures the new text; otherwise the box
    // would keep the width and height of the old one.
    titleSize_.reset();
    setNeedsDisplay();
}

void LoadingBoxView::setMessage(const NSString& message)
{
    message_ = message;
    messageSize_.reset();
    setNeedsDisplay();
}

void LoadingBoxView::setRadius(CGFloat radius)
{
    if (radius == radius_) return;
    radius_ = radius;
    setNeedsDisplay();
}

void LoadingBoxView::startAnimating()
{
    if (!hidden_) return;
    // Placed before it shows, because the keyboard may have come up earlier.
    placeAboveKeyboard();
    // The last fade left the alpha near zero.
    setAlpha(1);
    hidden_ = false;
    setNeedsDisplay();
    activity_->startAnimating();
}

void LoadingBoxView::stopAnimating()
{
    // A second stop during the fade would start a second timer that nothing
    // ever invalidates: the fade already under way is enough.
    if (hidden_ || (loadingTimer_ && loadingTimer_->isValid())) return;
    auto self = std::static_pointer_cast<LoadingBoxView>(shared_from_this());
    setLoadingTimer(NSTimer::scheduledTimerWithTimeInterval(kFadeInterval, self, NX_SEL(LoadingBoxView, handleLoadingTimer), nullptr, true));
    networkActivityIndicatorOff();
}

void LoadingBoxView::handleLoadingTimer(const id&)
{
    setAlpha(alpha() - kFadeStep);
    if (alpha() > 1e-6) return;  // ten steps of 0.1 reach zero but for rounding
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kTransition);
    UIView::setAnimationDelegate(shared_from_this());
    UIView::setAnimationDidStopSelector(NX_SEL(LoadingBoxView, animationDidStop));
    UIView::setAnimationTransition(UIViewAnimationTransitionFlipFromLeft, this, true);
    // Changed between begin and commit, so the flip turns from the drawn box to an empty view:
    // with the flag set, drawRect draws nothing.
    hidden_ = true;
    setNeedsDisplay();
    activity_->stopAnimating();
    networkActivityIndicatorOff();
    UIView::commitAnimations();
    // The timer repeats until told to stop. Once it is invalid, stopAnimating will accept a new
    // fade.
    if (loadingTimer_ && loadingTimer_->isValid()) loadingTimer_->invalidate();
}

void LoadingBoxView::keyboardWillMove(const id&) { placeAboveKeyboard(); }

void LoadingBoxView::placeAboveKeyboard()
{
    // The box where the screen placed the view, in the superview: the
    // raise is a translation, which leaves that place as it is.
    const CGRect placed = CGRectOffset(box(), center().x - CGRectGetMidX(bounds()), center().y - CGRectGetMidY(bounds()));
    // The place is worked out from the centre, which a transform leaves alone, so an earlier lift
    // is not counted again when the keyboard moves a second time.
    const CGFloat lift = superview() ? liftAboveKeyboard(*superview(), placed) : 0;
    // Replaces the previous translation instead of adding to it; a lift of 0 puts the box back
    // where the screen placed it.
    setTransform(CGAffineTransformMakeTranslation(0, -lift));
}

bool LoadingBoxView::pointInside(CGPoint p, UIEvent* event) const { return !hidden_ && UIView::pointInside(p, event); }

NSString LoadingBoxView::description() const
{
    return !hidden_ && alpha() >= 0.01 ? NSString("LoadingBoxView") : NSObject::description();
}

void LoadingBoxView::animationDidStop(const id&)
{
    hidden_ = true;
    setNeedsDisplay();
    activity_->stopAnimating();
}

CGSize LoadingBoxView::calculateHeightOfTextFromWidth(const NSString& text, const UIFontRef& font, CGFloat width, UILineBreakMode mode)
{
    // An empty text takes no room, so a box without a message is sized by its title alone.
    if (text.isNil() || text.str().empty()) return CGSizeZero;
    return sizeWithFont(text, font, CGSizeMake(width, std::numeric_limits<CGFloat>::max()), mode);
}

CGSize LoadingBoxView::titleSize() const
{
    // Measured with the font and line break mode that drawRect uses, as the message is below; a
    // change to one has to be made to the other or the text will not fit its box.
    if (!titleSize_) titleSize_ = calculateHeightOfTextFromWidth(title_, titleFont(), kTextWidth, UILineBreakModeTailTruncation);
    return *titleSize_;
}

CGSize LoadingBoxView::messageSize() const
{
    if (!messageSize_) messageSize_ = calculateHeightOfTextFromWidth(message_, messageFont(), kTextWidth, UILineBreakModeCharacterWrap);
    return *messageSize_;
}

void LoadingBoxView::adjustHeight()
{
    const CGFloat h = titleSize().height + messageSize().height + 20;
    const CGRect f = frame();
    setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, h));
}

CGRect LoadingBoxView::box() const
{
    // The wider text sets the width, cut to a whole number: texts of 120.6 and 87 give w = 120, so
    // the box starts at 60, is 160 wide and has its middle at 140.
    const long w = static_cast<long>(std::max(titleSize().width, messageSize().width));
    const CGFloat spinner = activity_->bounds().size.height;
    // From the top the height holds a margin, the spinner, the gap, both texts and a margin. With
    // a spinner of 20 and texts of 19 and 14 that is 20 + 20 + 10 + 33 + 20 = 103.
    return CGRectMake(static_cast<CGFloat>((240 - w) / 2), 0, static_cast<CGFloat>(w) + 2 * kMargin,
                      std::trunc(titleSize().height + messageSize().height + 2 * kMargin + kSpinnerGap + spinner));
}

void LoadingBoxView::drawRect(CGRect)
{
    if (hidden_) return;
    const CGSize s1 = titleSize();
    const CGSize s2 = messageSize();
    const CGRect shape = box();
    const CGFloat w = shape.size.width - 2 * kMargin;

    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.75);
    drawRoundRectangleInRect(shape, kCornerRadius);
    UIColor::whiteColor()->set();
    // The text starts below the spinner, by the same margin and gap that box() counted in its
    // height.
    const CGFloat x = shape.origin.x + kMargin, y = activity_->bounds().size.height + kSpinnerGap + kMargin;
    const CGSize drawn = drawInRect(title_, CGRectMake(x, y, w, s1.height), titleFont(), UILineBreakModeTailTruncation, UITextAlignmentCenter);
    // The message follows the height the title really took when drawn; with no title it moves up
    // into the title's place.
    drawInRect(message_, CGRectMake(x, y + (title_.isNil() || title_.str().empty() ? 0 : drawn.height), w, s2.height), messageFont(),
               UILineBreakModeCharacterWrap, UITextAlignmentCenter);
}
