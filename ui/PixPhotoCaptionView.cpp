/*
 * Draws the caption strip of a photo: a centred label on translucent black with a thin light line
 * along the top. Two kinds of hiding work side by side: setCaptionText_hidden switches the view's
 * hidden property along with the text, while setCaptionHidden animates the strip away and back and
 * remembers its state in captionHidden_.
 */
#include "platform/uikit/CoreGraphics.h"
#include "platform/uikit/UIDevice.h"
#include "ui/PixPhotoViews.h"

namespace {
constexpr CGFloat kCaptionHeight = 40;
}

std::shared_ptr<PixPhotoCaptionView> PixPhotoCaptionView::initWithFrame(CGRect frame)
{
    auto caption = UIView::initWithFrame<PixPhotoCaptionView>(frame);
    caption->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    // The flexible top margin keeps the strip at its distance from the bottom when the superview
    // changes height.
    caption->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    caption->textLabel_ = UILabel::initWithFrame(CGRectMake(20, 0, frame.size.width - 40, kCaptionHeight));
    caption->textLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                             UIViewAutoresizingFlexibleRightMargin);
    caption->textLabel_->setBackgroundColor(UIColor::clearColor());
    caption->textLabel_->textAlignment = UITextAlignmentCenter;
    caption->textLabel_->textColor = UIColor::whiteColor();
    caption->textLabel_->shadowColor = UIColor::blackColor();
    caption->textLabel_->shadowOffset = CGSizeMake(0, 1);
    caption->addSubview(caption->textLabel_);
    return caption;
}

void PixPhotoCaptionView::layoutSubviews()
{
    // The top line is drawn to the current width, so a new layout needs a new drawing.
    setNeedsDisplay();
    textLabel_->setFrame(CGRectMake(20, 0, frame().size.width - 40, kCaptionHeight));
}

void PixPhotoCaptionView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(1, 0.8)->CGColor());
    CGContextSetLineWidth(c, 1);
    CGContextMoveToPoint(c, 0, 0);
    CGContextAddLineToPoint(c, frame().size.width, 0);
    CGContextStrokePath(c);
}

void PixPhotoCaptionView::setCaptionText_hidden(const NSString& text, bool hidden)
{
    // Only spaces and tabs count as blank; a text holding just a line break is shown.
    const bool blank = text.isNil() || text.str().find_first_not_of(" \t") == std::string::npos;
    if (blank) {
        textLabel_->setText(NSString());
        // A blank caption hides the strip whatever the caller asked for.
        setHidden(true);
        return;
    }
    setHidden(hidden);
    textLabel_->setText(text);
}

void PixPhotoCaptionView::setCaptionHidden(bool hidden)
{
    if (hidden == captionHidden_) return;
    if (UIDevice::currentDevice().userInterfaceIdiom == UIUserInterfaceIdiomPad) {
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(0.3);
        setAlpha(hidden ? 0 : 1);
        UIView::commitAnimations();
    } else {
        const UIInterfaceOrientation o = UIApplication::sharedApplication().statusBarOrientation();
        // The toolbar is taken as 32 points high in landscape and 44 otherwise.
        const CGFloat toolbarSize =
            o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight ? 32 : 44;
        const CGFloat superHeight = superview() ? superview()->frame().size.height : 0;
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(0.2);
        UIView::setAnimationCurve(hidden ? UIViewAnimationCurveEaseIn : UIViewAnimationCurveEaseOut);
        CGRect f = frame();
        // In a superview 480 high, a 40-point strip over a 44-point toolbar shows at 480 - (44 +
        // 40) = 396 and hides at 480, just below the bottom edge.
        f.origin.y = hidden ? superHeight : superHeight - (toolbarSize + f.size.height);
        setFrame(f);
        UIView::commitAnimations();
    }
    captionHidden_ = hidden;
}
