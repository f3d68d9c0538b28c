#include "ui/UIImageCategories.h"

std::shared_ptr<UIImage> scaleToSize(const std::shared_ptr<UIImage>& image, CGSize size)
{
    if (!image) return nullptr;
    // A context of scale 1 given a plain picture of scale 1 at its own size
    // would hand back the same pixels, copied twice on the way.
    if (image->scale() == 1 && image->leftCapWidth() == 0 && image->topCapHeight() == 0 &&
        CGSizeEqualToSize(image->size(), size))
        return image;
    UIGraphicsBeginImageContext(size);
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    auto scaled = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return scaled;
}

std::shared_ptr<UIImage> createImageWithColor(const std::shared_ptr<UIColor>& color)
{
    const CGRect rect = CGRectMake(0, 0, 1, 1);
    UIGraphicsBeginImageContext(rect.size);
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (color) CGContextSetFillColorWithColor(c, color->CGColor());
    CGContextFillRect(c, rect);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
