/*
 * Holds the data of one tab. The factory fills in title, image and tag and leaves the badge unset;
 * the fields are public, and changing one notifies nothing here.
 */
#pragma once
// A screen's tab on a tab bar.

#include <memory>
#include <utility>

#include "platform/foundation/NSString.h"

class UIImage;

class UITabBarItem : public NSObject {
public:
    static std::shared_ptr<UITabBarItem> initWithTitle(const NSString& title, std::shared_ptr<UIImage> image, NSInteger tag)
    {
        auto item = std::make_shared<UITabBarItem>();
        item->title = title;
        item->image = std::move(image);
        item->tag = tag;
        return item;
    }
    NSString title;
    std::shared_ptr<UIImage> image;
    NSString badgeValue;
    NSInteger tag = 0;
};
