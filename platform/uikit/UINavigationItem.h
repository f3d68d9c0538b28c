#pragma once
// What a screen shows on a navigation bar: its title and bar button items.

#include <memory>
#include <utility>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIBarButtonItem.h"

class UIView;

class UINavigationItem : public NSObject {
public:
    NSString title;
    // A line above the title; a bar showing it is 30 points taller.
    NSString prompt;
    std::shared_ptr<UIView> titleView;
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem;
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem;
    std::shared_ptr<UIBarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false) { leftBarButtonItem = std::move(item); }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false) { rightBarButtonItem = std::move(item); }
    void setHidesBackButton(bool h, bool animated = false) { hidesBackButton = h; }
};
