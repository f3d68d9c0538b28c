/*
 * Builds an image view as large as its image in points, or zero-sized for a nil image.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/uikit/UIImage.h"

std::shared_ptr<UIImageView> UIImageView::initWithImage(std::shared_ptr<UIImage> image)
{
    auto v = UIImageView::initWithFrame(CGRectMake(0, 0, image ? image->size().width : 0, image ? image->size().height : 0));
    v->image = std::move(image);
    return v;
}
