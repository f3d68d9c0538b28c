/*
 * Gives screens their back buttons, zoom effects, table jump and network checks as static helpers.
 * Both zooms go through one function that animates the layer and leaves the view's own properties
 * alone. The only state kept here is a weak reference to a reachability monitor, which
 * watchNetworkWith() stores and isExistenceNetwork() reads on the main thread alone, so it has no
 * lock.
 */
#include "app/Ulvo.h"

#include "http/Reachability.h"
#include "platform/foundation/NSThread.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIStringDrawing.h"
#include "protocol/Constant.h"
#include "protocol/ServiceConfig.h"
#include "ui/NetworkActivity.h"

namespace {

// The main thread's.
std::weak_ptr<Reachability> gWatchedNetwork;

// A nil name and an image that can't be found both give null, so callers can pass optional names
// straight in.
std::shared_ptr<UIImage> stretchable(const NSString& name, NSInteger leftCap, NSInteger topCap)
{
    if (name.isNil()) return nullptr;
    auto image = UIImage::imageNamed(name);
    return image ? image->stretchableImageWithLeftCapWidth(leftCap, topCap) : nullptr;
}

void addZoom(UIView* view, std::vector<CAValue> values, const std::shared_ptr<CAAnimationDelegate>& delegate)
{
    auto zoom = CAKeyframeAnimation::animationWithKeyPath("transform");
    zoom->duration = 0.5;
    zoom->delegate = delegate;
    // Once the animation is removed, the layer's own transform shows again. A view zoomed out to
    // nothing therefore reappears unless the caller hides or removes it, for which the delegate
    // learns of the end.
    zoom->removedOnCompletion = true;
    zoom->fillMode = kCAFillModeBoth;
    zoom->values = std::move(values);
    view->layer()->addAnimation(zoom, NSString());
}

}  // namespace

std::shared_ptr<UIButton> Ulvo::customBackButton(const NSString& title, const NSString& normalImage,
                                                 const NSString& highLightedImage, const NSString& selectedImage)
{
    const CGSize size = title.isNil() ? CGSizeMake(0, 0)
                                      : sizeWithFont(title, UIFont::systemFontOfSize(14), CGSizeMake(300, 1000),
                                                     UILineBreakModeCharacterWrap);
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    // A nil title measures zero and gives a width of 15, a title 40 wide gives 55, and the
    // measuring limit of 300 keeps the width to 315.
    button->setFrame(CGRectMake(0, 0, size.width + 15, 30));
    button->titleLabel()->font = UIFont::boldSystemFontOfSize(14);
    button->setTitle(title, UIControlStateNormal);
    button->setBackgroundImage(stretchable(normalImage, 30, 14), UIControlStateNormal);
    button->setBackgroundImage(stretchable(highLightedImage, 21, 14), UIControlStateHighlighted);
    button->setBackgroundImage(stretchable(selectedImage, 21, 14), UIControlStateSelected);
    return button;
}

std::shared_ptr<UIButton> Ulvo::customBackButton(const NSString& title, const NSString& backgroundImageName)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 46, 30));
    button->titleLabel()->font = UIFont::boldSystemFontOfSize(14);
    button->setTitle(title, UIControlStateNormal);
    button->setBackgroundImage(stretchable(backgroundImageName, 21, 14), UIControlStateNormal);
    return button;
}

void Ulvo::addViewWithZoomInTo(UIView* view, const std::shared_ptr<CAAnimationDelegate>& delegate)
{
    addZoom(view,
            {CATransform3DMakeScale(0, 0, 1), CATransform3DMakeScale(0.5, 0.5, 0.5), CATransform3DMakeScale(1, 1, 1)},
            delegate);
}

void Ulvo::hideViewWithZoomOutFrom(UIView* view, const std::shared_ptr<CAAnimationDelegate>& delegate)
{
    std::vector<CAValue> values;
    // A thousand keyframes run from 0.999 down; counting in whole numbers makes the last scale
    // exactly 0.
    for (int k = 999; k >= 0; --k) values.emplace_back(CATransform3DMakeScale(k * 0.001, k * 0.001, k * 0.001));
    addZoom(view, std::move(values), delegate);
}

void Ulvo::scrollToTableViewTop(UITableView* tableView)
{
    // The path names row 0 of section 0, so the table must have at least that row.
    tableView->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionTop, false);
}

void Ulvo::setNetworkActivityIndicatorVisible(bool visible)
{
    if (visible) UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(true);
    else networkActivityIndicatorOff();
}

NSString Ulvo::probeHost() { return ServiceConfig::host(); }

bool Ulvo::isExistenceNetwork()
{
    if (!NSThread::isMainThread()) return Constant::testConnection();
    const auto watched = gWatchedNetwork.lock();
    const std::optional<NetworkStatus> status = watched ? watched->knownStatus() : std::nullopt;
    // A monitor that was never set or has been destroyed counts like one without a reading and
    // gives true; only a known NotReachable gives false.
    return !status || *status != NotReachable;
}

// The caller must keep the monitor alive, since this reference doesn't.
void Ulvo::watchNetworkWith(const std::shared_ptr<Reachability>& monitor) { gWatchedNetwork = monitor; }
