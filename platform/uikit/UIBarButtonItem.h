#pragma once
// A button on a toolbar or a navigation bar.

#include <memory>
#include <optional>

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIGeometry.h"

class UIImage;
class UIView;

enum UIBarButtonItemStyle : NSInteger { UIBarButtonItemStylePlain = 0, UIBarButtonItemStyleBordered = 1, UIBarButtonItemStyleDone = 2 };
enum UIBarButtonSystemItem : NSInteger {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemEdit = 2,
    UIBarButtonSystemItemSave = 3,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemRefresh = 13,
};

class UIBarButtonItem : public NSObject {
public:
    static std::shared_ptr<UIBarButtonItem> initWithTitle(const NSString& title, UIBarButtonItemStyle style,
                                                          const id& target, SEL action);
    static std::shared_ptr<UIBarButtonItem> initWithImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                          const id& target, SEL action);
    static std::shared_ptr<UIBarButtonItem> initWithBarButtonSystemItem(UIBarButtonSystemItem item, const id& target,
                                                                        SEL action);
    static std::shared_ptr<UIBarButtonItem> initWithCustomView(std::shared_ptr<UIView> view);

    NSString title;
    std::shared_ptr<UIImage> image;
    UIBarButtonItemStyle style = UIBarButtonItemStylePlain;
    std::optional<UIBarButtonSystemItem> systemItem;
    std::shared_ptr<UIView> customView;
    CGFloat width = 0;
    bool enabled = true;
    NSInteger tag = 0;
    std::weak_ptr<NSObject> target;
    SEL action;

    // What a tap does: the action goes to the target with the item as argument.
    void sendAction();
    // The view a bar shows for the item: the custom view, else a button that
    // sends the action.
    std::shared_ptr<UIView> barView();

private:
    std::shared_ptr<UIView> button_;
};
