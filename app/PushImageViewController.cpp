/*
 * Shows one image at a time and reads swipes from raw touches: the first and the last moved point
 * are recorded, and lifting the finger decides between forward, backward and nothing. A page turn
 * fades the view to half, then a delayed step swaps the image and fades it back in. A forward
 * swipe on the last image shows a closing alert instead, taken down a second later.
 */
#include "app/PushImageViewController.h"

#include <algorithm>
#include <cmath>

#include "app/ScreenFacts.h"
#include "exchange/Exchange.h"
#include "platform/uikit/UIImage.h"

void PushImageViewController::viewDidLoad()
{
    imageData = ImageDataView::init();
    const int last = static_cast<int>(imageData->imgArray.size()) - 1;
    // imageName() indexes the array with page_ directly, so a page set before loading is brought
    // into range first: with five images, 9 becomes 4 and -1 becomes 0.
    page_ = std::clamp(page_.load(), 0, last);
    view()->setBackgroundColor(UIColor::clearColor());
    imgView = UIImageView::initWithFrame(CGRectMake(0, 0, 320, 480));
    imgView->setTag(kImageTag);
    imgView->setImage(UIImage::imageNamed(imageName()));
    view()->addSubview(imgView);
    setTitle(NSString::stringWithFormat("image %@", imageName()));
}

void PushImageViewController::touchesBegan(const NSSetOfTouches& touches, UIEvent* event)
{
    if (touches.empty()) return;
    firstPoint_ = touches.front()->locationInView(view().get());
    // Cleared for each new touch, so a tap without movement is not judged by the second point of
    // an earlier swipe.
    touchMove_ = false;
}

void PushImageViewController::touchesMoved(const NSSetOfTouches& touches, UIEvent* event)
{
    if (touches.empty()) return;
    secondPoint_ = touches.front()->locationInView(view().get());
    touchMove_ = true;
}

void PushImageViewController::touchesEnded(const NSSetOfTouches& touches, UIEvent* event)
{
    if (!touchMove_ || ended_) return;
    const CGFloat dx = std::fabs(firstPoint_.x - secondPoint_.x);
    // Forward is leftward or upward across the middle. x from 250 to 120 crosses 160 with dx 130
    // and counts; 200 to 120 has only 80 and does not. The vertical test asks no least distance: y
    // from 250 to 230 is enough. A diagonal that meets both directions turns forward, which is
    // tested first.
    const bool forward = (firstPoint_.x >= kMiddleX && secondPoint_.x <= kMiddleX && dx > kSwipeDistance) ||
                         (firstPoint_.y >= kMiddleY && secondPoint_.y <= kMiddleY);
    const bool backward = (firstPoint_.x <= kMiddleX && secondPoint_.x >= kMiddleX && dx > kSwipeDistance) ||
                          (firstPoint_.y <= kMiddleY && secondPoint_.y >= kMiddleY);
    const int last = static_cast<int>(imageData->imgArray.size()) - 1;
    if (forward) {
        if (page_ < last) {
            ++page_;
            changePage();
        } else {
            // The guide ends once, however many swipes follow during its removal.
            ended_ = true;
            theEndAlert_ = endGuideScreen(this, "感谢您支持本产品!");
            Exchange(strong()).after(1.0, [](PushImageViewController& guide) { guide.endAlertViewDismiss(); });
        }
    } else if (backward && page_ >= 1) {
        --page_;
        changePage();
    }
}

void PushImageViewController::changePage()
{
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    UIView::setAnimationDuration(0.05);
    view()->setAlpha(0.5);
    UIView::commitAnimations();
    // The 0.1 s wait outlasts the 0.05 s fade, so the swap happens at half opacity. page_ is read
    // when ChangeImage runs, so after two quick swipes the latest page is shown.
    Exchange(strong()).after(0.1, [](PushImageViewController& guide) { guide.ChangeImage(); });
}

void PushImageViewController::ChangeImage()
{
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
    UIView::setAnimationDuration(0.75);
    view()->setAlpha(1.0);
    setTitle(NSString::stringWithFormat("image %@", imageName()));
    imgView->setImage(UIImage::imageNamed(imageName()));
    UIView::commitAnimations();
}

void PushImageViewController::endAlertViewDismiss()
{
    if (theEndAlert_) theEndAlert_->dismissWithClickedButtonIndex(0, true);
    theEndAlert_.reset();
}

NX_SCREEN_FACTS(PushImageViewController, {
    .stops = {"pc-capture-viewer", "pc-capture-bars-hidden", "guide", "guide-2"},
    .keeps = "the capture shown; its bars come back whenever it is left",
    .comesBackOtherwiseAt = {"pc-capture-bars-hidden"},
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
