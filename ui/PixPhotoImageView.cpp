/*
 * Shows one photo as a zoomable page of the viewer and reports when its picture is ready or has
 * failed. setPhoto takes the picture from the photo, a file or the image loader; what is not there
 * at once comes later through the main thread to setupImageViewWithImage or handleFailedImage.
 * Each later result is matched with the current photo first, because pages are reused. The layout
 * shrinks the scroll view to the fitted picture while unzoomed, and separate paths resize it while
 * zoomed. Fades and rotations end in animationDidStop_finished, which restores the page's lasting
 * state.
 */
#include <algorithm>
#include <cmath>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/CoreGraphics.h"
#include "ui/PixPhotoViews.h"

const NSString PixPhotoDidFinishLoadingNotification = "PixPhotoDidFinishLoading";
const NSString PixPhotoViewToggleBarsNotification = "PixPhotoViewToggleBars";

namespace {
// The key under which an animation carries its type, so that animationDidStop_finished can tell
// the fade from the rotation.
const NSString kAnimationType = "AnimationType";

// The picture's rect fitted into a page of the given size; the whole page when
// there is no picture to fit.
CGRect fittedRect(const std::shared_ptr<UIImage>& image, CGSize page)
{
    const CGSize s = image ? image->size() : CGSizeZero;
    // Zero sizes leave here, before they could become divisors.
    if (s.width <= 0 || s.height <= 0 || page.width <= 0 || page.height <= 0) return CGRect{CGPointZero, page};
    // The larger ratio makes both sides fit. A 640 x 480 picture on a 320 x 480 page gives max(2,
    // 1) = 2, so 320 x 240 at (0, 120). Small pictures are enlarged: 100 x 100 gives 0.3125, so
    // 320 x 320 at (0, 80).
    const CGFloat factor = std::max(s.width / page.width, s.height / page.height);
    const CGFloat w = s.width / factor, h = s.height / factor;
    return CGRectMake((page.width - w) / 2, (page.height - h) / 2, w, h);
}

CGPoint middle(CGRect r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); }
}  // namespace

std::shared_ptr<PixPhotoImageView> PixPhotoImageView::initWithFrame(CGRect frame)
{
    auto page = UIView::initWithFrame<PixPhotoImageView>(frame);
    page->setBackgroundColor(UIColor::blackColor());
    // Touches stay off until a picture is ready; setPhoto and setupImageViewWithImage turn them
    // on.
    page->setUserInteractionEnabled(false);
    page->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    page->setOpaque(true);

    page->scrollView_ = PixPhotoScrollView::initWithFrame(page->bounds());
    page->scrollView_->setBackgroundColor(UIColor::blackColor());
    page->scrollView_->setOpaque(true);
    page->scrollView_->setDelegate(page);
    page->addSubview(page->scrollView_);

    page->imageView_ = UIImageView::initWithFrame(page->bounds());
    page->imageView_->setOpaque(true);
    page->imageView_->setContentMode(UIViewContentModeScaleAspectFit);
    // viewForZoomingInScrollView finds the picture by this tag.
    page->imageView_->setTag(kImageViewTag);
    page->scrollView_->addSubview(page->imageView_);

    page->activityView_ = UIActivityIndicatorView::initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleWhite);
    page->activityView_->setFrame(CGRectMake(frame.size.width / 2 - 11, frame.size.height - 100, 22, 22));
    page->activityView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                             UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    page->addSubview(page->activityView_);

    page->addGestureRecognizer(UIGestureRecognizer::initWithTarget<RotateGesture>(page, NX_SEL(PixPhotoImageView, rotate)));
    return page;
}

PixPhotoImageView::~PixPhotoImageView()
{
    if (photo_ && photo_->URL()) PixImageLoader::sharedImageLoader()->cancelLoadForURL(photo_->URL());
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

// ---- Loading -----------------------------------------------------------------

void PixPhotoImageView::setPhoto(const std::shared_ptr<PixPhoto>& photo)
{
    // Setting the same photo again does nothing, so it does not restart a load either.
    if (!photo || photo == photo_) return;
    auto loader = PixImageLoader::sharedImageLoader();
    // This must come before photo_ is replaced, since the old photo supplies the URL to cancel. A
    // file read already under way is not stopped; its result is dropped when it arrives.
    if (photo_ && photo_->URL()) {
        loader->cancelLoadForURL(photo_->URL());
        loader->removeObserver(this, photo_->URL());
    }
    photo_ = photo;
    imageView_->setImage(nullptr);  // a reused page must not show the last photo as this one's

    const auto url = photo->URL();
    // A picture already in memory wins over the URL, so nothing is read or downloaded for it.
    if (photo->image()) {
        imageView_->setImage(photo->image());
    } else if (url && url->scheme() == "file") {
        const NSString path = url->path();
        const auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(path);
        // A large file is read off the main thread and leaves the image view empty for now, which
        // leads to the loading branch below. A file without attributes goes the direct way, where
        // failing to read it ends in handleFailedImage.
        if (attributes && attributes->fileSize() >= kBackgroundReadSize) {
            readLargeFileInBackground(path);
        } else {
            const auto data = NSDataWithContentsOfFile(path);
            auto image = data ? UIImage::imageWithData(*data, PixImageLoader::kMaxImageSide) : nullptr;
            if (!image) return handleFailedImage();  // an unreadable file would spin for ever
            imageView_->setImage(image);
        }
    } else if (url) {
        // Nil here means the picture is not cached; the page then waits for imageLoaderDidLoad or
        // imageLoaderDidFailToLoad.
        imageView_->setImage(loader->imageForURL_shouldLoadWithObserver(url, this));
    } else {
        return handleFailedImage();  // nothing to show and nowhere to load it from
    }

    // The image view was emptied above, so a picture in it now can only be this photo's own.
    if (imageView_->image) {
        activityView_->stopAnimating();
        setUserInteractionEnabled(true);
        loading_ = false;
        postDidFinishLoading(false);
    } else {
        loading_ = true;
        activityView_->startAnimating();
        setUserInteractionEnabled(false);
        // Set only after the test above, which would otherwise take the placeholder for the photo.
        // From here on loading_, not the presence of an image, tells that the photo is still to
        // come.
        imageView_->setImage(UIImage::imageNamed("pixpv_photo_placeholder.png"));
    }
    layoutScrollViewAnimated(false);
}

void PixPhotoImageView::readLargeFileInBackground(const NSString& path)
{
    // The captured pointer keeps the page alive until the result is delivered, so the destructor
    // cannot run during the read. It also means the page must already be owned by a shared_ptr.
    auto page = std::static_pointer_cast<PixPhotoImageView>(shared_from_this());
    auto photo = photo_;
    NSThread::detachNewThreadWithBlock([page, photo, path] {
        const auto data = NSDataWithContentsOfFile(path);
        auto image = data ? UIImage::imageWithData(*data, PixImageLoader::kMaxImageSide) : nullptr;
        NSThread::performBlockOnMainThread(
            [page, photo, image] {
                // Comparing addresses is enough: the block holds the old photo, so no new photo
                // can take its address meanwhile.
                if (page->photo_ != photo) return;  // the page shows another photo by now
                if (image) page->setupImageViewWithImage(image);
                else page->handleFailedImage();
            },
            false);
    });
}

void PixPhotoImageView::setupImageViewWithImage(const std::shared_ptr<UIImage>& image)
{
    if (!image) return;
    loading_ = false;
    activityView_->stopAnimating();
    imageView_->setImage(image);
    // Laid out again because the fit depends on the size of the picture, which has just replaced
    // the placeholder.
    layoutScrollViewAnimated(false);
    layer()->addAnimation(fadeAnimation(), "opacity");
    setUserInteractionEnabled(true);
    postDidFinishLoading(false);
}

void PixPhotoImageView::handleFailedImage()
{
    // The error picture goes in before the layout below, which fits the page to its size. The
    // photo keeps the failed mark after this page moves on to another one.
    imageView_->setImage(UIImage::imageNamed("pixpv_error_placeholder.png"));
    if (photo_) photo_->setFailed(true);
    layoutScrollViewAnimated(false);
    setUserInteractionEnabled(false);
    activityView_->stopAnimating();
    loading_ = false;
    postDidFinishLoading(true);
}

void PixPhotoImageView::postDidFinishLoading(bool failed)
{
    // Observers get the photo along with the outcome, so they can tell which page's load has
    // ended.
    std::map<NSString, id> info{{"photo", photo_}, {"failed", NSBox<bool>::box(failed)}};
    NSNotificationCenter::defaultCenter()->postNotificationName(PixPhotoDidFinishLoadingNotification,
                                                                PixPhotoLoadInfo::box(std::move(info)));
}

bool PixPhotoImageView::isForCurrentPhoto(const id& notification) const
{
    auto* n = dynamic_cast<NSNotification*>(notification.get());
    if (!n || !photo_ || !photo_->URL()) return false;
    auto it = n->userInfo().find("imageURL");
    auto* url = it == n->userInfo().end() ? nullptr : dynamic_cast<NSURL*>(it->second.get());
    // Compared by value, and false for a photo without a URL, so a late answer for the previous
    // photo is ignored.
    return url && *url == *photo_->URL();
}

void PixPhotoImageView::imageLoaderDidLoad(const id& notification)
{
    if (!isForCurrentPhoto(notification)) return;
    const auto& info = static_cast<NSNotification*>(notification.get())->userInfo();
    auto it = info.find("image");
    setupImageViewWithImage(it == info.end() ? nullptr : std::dynamic_pointer_cast<UIImage>(it->second));
}

void PixPhotoImageView::imageLoaderDidFailToLoad(const id& notification)
{
    if (isForCurrentPhoto(notification)) handleFailedImage();
}

// ---- Fitting and zoom ------------------------------------------------------------

CGRect PixPhotoImageView::frameToFitCurrentView() const { return fittedRect(imageView_->image, frame().size); }

void PixPhotoImageView::layoutScrollViewAnimated(bool animated)
{
    if (animated) {
        UIView::beginAnimations(NSString(), nullptr);
        UIView::setAnimationDuration(0.0001);
    }
    // The order matters: the content size and the picture's frame are both taken from the bounds
    // that the new frame gives. With all three equal, an unzoomed picture has no margin to scroll
    // into.
    scrollView_->setFrame(frameToFitCurrentView());
    scrollView_->setCenter(middle(bounds()));
    scrollView_->setContentSize(scrollView_->bounds().size);
    scrollView_->setContentOffset(CGPointZero);
    imageView_->setFrame(scrollView_->bounds());
    if (animated) UIView::commitAnimations();
}

void PixPhotoImageView::layoutSubviews()
{
    UIView::layoutSubviews();
    // A zoomed page keeps its frame and offset here, since the full layout would reset both; the
    // zoom and rotation methods resize it instead.
    if (scrollView_->zoomScale() == 1.0) layoutScrollViewAnimated(true);
}

void PixPhotoImageView::killScrollViewZoom()
{
    if (scrollView_->zoomScale() <= 1.0) return;
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(0.3);
    UIView::setAnimationDelegate(shared_from_this());
    // Only the frames shrink during the animation. The zoom scale is still the old one until
    // killZoomAnimationDidStop sets it to 1.
    UIView::setAnimationDidStopSelector(NX_SEL(PixPhotoImageView, killZoomAnimationDidStop));
    scrollView_->setFrame(frameToFitCurrentView());
    imageView_->setFrame(scrollView_->bounds());
    UIView::commitAnimations();
}

void PixPhotoImageView::killZoomAnimationDidStop(const id& stop)
{
    auto* s = dynamic_cast<UIViewAnimationStop*>(stop.get());
    // An interrupted animation leaves the zoom scale as it was.
    if (!s || !s->finished) return;
    scrollView_->setZoomScale(1.0, false);
    // Changing the scale resizes the picture, so its frame is set once more to fill the scroll
    // view.
    imageView_->setFrame(scrollView_->bounds());
    layoutScrollViewAnimated(false);
}

void PixPhotoImageView::rotateToOrientation(UIInterfaceOrientation)
{
    // The orientation passed in is not used; the page's present bounds decide, so they must
    // already be those of the new orientation.
    if (scrollView_->zoomScale() <= 1.0) return layoutScrollViewAnimated(false);
    // Height goes with the x origin and width with the y origin, as the
    // viewer has always paired them.
    const CGRect f = imageView_->frame();
    const CGRect b = bounds();
    const CGFloat height = std::min(f.size.height + f.origin.x, b.size.height);
    const CGFloat width = std::min(f.size.width + f.origin.y, b.size.width);
    // Centred on the page. With a page of 480 x 320 and a picture of 400 x 600 at the origin, the
    // height is limited to 320 and the width stays 400, which gives the frame (40, 0, 400, 320).
    scrollView_->setFrame(CGRectMake(b.size.width / 2 - width / 2, b.size.height / 2 - height / 2, width, height));
}

std::shared_ptr<UIView> PixPhotoImageView::viewForZoomingInScrollView(UIScrollView* sv)
{
    // Nil, when no tagged view is found, means that nothing can be zoomed.
    UIView* v = scrollView_->viewWithTag(kImageViewTag);
    return v ? v->self() : nullptr;
}

void PixPhotoImageView::scrollViewDidEndZooming_withView_atScale(UIScrollView* sv, UIView*, CGFloat)
{
    // Back at normal size or below, the page is fitted afresh and its offset returns to zero.
    if (scrollView_->zoomScale() <= 1.0) return layoutScrollViewAnimated(true);
    // Keep a zoomed picture filling the page without black margins inside.
    const CGRect f = imageView_->frame();
    const CGRect b = bounds();
    const CGFloat width = std::min(CGRectGetMaxX(f), b.size.width);
    const CGFloat height = std::min(CGRectGetMaxY(f), b.size.height);
    const CGRect old = scrollView_->frame();
    // A 320 x 240 picture on a 320 x 480 page sits at y 120. Zoomed 1.5 times it is 480 x 360, so
    // the scroll view becomes 320 x 360 at (0, 60): it grows into the black margins, but not
    // beyond the page.
    scrollView_->setFrame(CGRectMake(b.size.width / 2 - width / 2, b.size.height / 2 - height / 2, width, height));
    scrollView_->setCenter(middle(b));
    const CGRect now = scrollView_->frame();
    if (now != old) {
        const CGPoint o = scrollView_->contentOffset();
        // The offset gives up what the frame moved, so the picture stays put on screen. In the
        // example the top went from 120 to 60, so an offset of 80 becomes 20. The floor of 0 keeps
        // it from scrolling before the picture's start.
        const CGFloat y = std::max<CGFloat>(o.y - std::fabs(now.origin.y - old.origin.y), 0);
        const CGFloat x = std::max<CGFloat>(o.x - std::fabs(now.origin.x - old.origin.x), 0);
        scrollView_->setContentOffset(CGPointMake(x, y));
    }
}

CGSize PixPhotoImageView::sizeForPopover() const
{
    constexpr CGFloat kLongest = 480, kShortest = 320;
    const auto& image = imageView_->image;
    if (!image) return CGSizeMake(kLongest, kLongest);
    CGSize s = image->size();
    // The longer side is brought down to 480 and the other follows, rounded down: 960 x 720
    // becomes 480 x 360.
    if (s.width > kLongest || s.height > kLongest) {
        s = s.height < s.width ? CGSizeMake(kLongest, std::floor(s.height * kLongest / s.width))
                               : CGSizeMake(std::floor(s.width * kLongest / s.height), kLongest);
    }
    if (s.width < kShortest || s.height < kShortest) {
        // When either side is below 320, the size is scaled until its longer side is 320: 100 x 50
        // has the divisor 0.3125 and becomes 320 x 160. The test for a positive divisor leaves an
        // empty size alone.
        const CGFloat divisor = std::max(s.width / kShortest, s.height / kShortest);
        if (divisor > 0) s = CGSizeMake(s.width / divisor, s.height / divisor);
    }
    return s;
}

// ---- Animations and the rotate gesture ----------------------------------------------

std::shared_ptr<CABasicAnimation> PixPhotoImageView::fadeAnimation() const
{
    // Only the animation moves the opacity; the layer's own value is left as it was.
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = 0.3;
    fade->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    return fade;
}

void PixPhotoImageView::fadeView()
{
    // All three backgrounds turn clear, but only this page's layer is animated back to black. The
    // other two turn black when the animation finishes and resetBackgroundColors runs.
    setBackgroundColors(UIColor::clearColor());
    auto fade = CABasicAnimation::animationWithKeyPath("backgroundColor");
    fade->fromValue = UIColor::clearColor();
    fade->toValue = UIColor::blackColor();
    fade->duration = 0.4;
    fade->delegate = std::static_pointer_cast<PixPhotoImageView>(shared_from_this());
    fade->setValue(NSBox<NSInteger>::box(kFadeAnimationType), kAnimationType);
    layer()->addAnimation(fade, "FadeAnimation");
}

void PixPhotoImageView::resetBackgroundColors() { setBackgroundColors(UIColor::blackColor()); }

// The page, the paging scroll view and the viewer's view.
void PixPhotoImageView::setBackgroundColors(const std::shared_ptr<UIColor>& color)
{
    setBackgroundColor(color);
    // A page without a superview, or one less deeply nested, colours just the views that exist.
    if (UIView* s = superview()) {
        s->setBackgroundColor(color);
        if (UIView* ss = s->superview()) ss->setBackgroundColor(color);
    }
}

void PixPhotoImageView::rotate(const id& gesture)
{
    auto* g = dynamic_cast<UIRotationGestureRecognizer*>(gesture.get());
    if (!g) return;
    switch (g->state()) {
    case UIGestureRecognizerStateBegan:
        // Removes a spring-back still in place, which would otherwise cover the transform set
        // here.
        layer()->removeAllAnimations();
        beginRadians_ = g->rotation;
        layer()->setTransform(CATransform3DMakeRotation(beginRadians_, 0, 0, 1));
        break;
    case UIGestureRecognizerStateChanged:
        layer()->setTransform(CATransform3DMakeRotation(beginRadians_ + g->rotation, 0, 0, 1));
        break;
    default: {
        // Every other state, such as ended or cancelled, turns the page back upright. No start
        // value is given, so the turn begins at the angle now shown.
        auto spring = CABasicAnimation::animationWithKeyPath("transform");
        spring->toValue = CATransform3DIdentity;
        spring->duration = 0.3;
        // Held at its end value until animationDidStop_finished resets the layer's own transform;
        // without this the page could jump back to the rotated angle for a moment.
        spring->removedOnCompletion = false;
        spring->fillMode = kCAFillModeForwards;
        spring->delegate = std::static_pointer_cast<PixPhotoImageView>(shared_from_this());
        spring->setValue(NSBox<NSInteger>::box(kRotateAnimationType), kAnimationType);
        layer()->addAnimation(spring, "RotateAnimation");
        break;
    }
    }
}

void PixPhotoImageView::animationDidStop_finished(CAAnimation* anim, bool finished)
{
    // An animation cut short changes nothing here, so a spring-back removed by a new gesture does
    // not undo the rotation that gesture has set.
    if (!finished || !anim) return;
    auto type = std::dynamic_pointer_cast<NSBox<NSInteger>>(anim->valueForKey(kAnimationType));
    if (!type) return;
    if (type->value == kFadeAnimationType) resetBackgroundColors();
    // The layer itself still has the last angle of the gesture; this makes the upright position
    // lasting.
    if (type->value == kRotateAnimationType) layer()->setTransform(CATransform3DIdentity);
}
