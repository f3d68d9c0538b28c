#include "app/NavigationBarImage.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "protocol/Constant.h"

void UINavigationBar_CustomImage_drawRect(UINavigationBar& bar, CGRect)
{
    // The style is part of the bar's state, set before drawing and never
    // while the image is drawn.
    if (Constant::isImageView()) {
        bar.barStyle = UIBarStyleBlack;
        return;
    }
    if (auto image = UIImage::imageNamed("dingtu1_vesk.png")) image->drawInRect(CGRectMake(0, 0, 320, 44));
}

namespace {

void redrawBars(UIView& view)
{
    if (auto* bar = dynamic_cast<UINavigationBar*>(&view)) bar->setNeedsDisplay();
    for (const auto& sub : view.subviews()) redrawBars(*sub);
}

}  // namespace

void UINavigationBar_CustomImage_setPhotoViewerShown(bool shown)
{
    if (Constant::isImageView() == shown) return;
    Constant::setImageView(shown);
    if (auto window = UIApplication::sharedApplication().keyWindow()) redrawBars(*window);
}
