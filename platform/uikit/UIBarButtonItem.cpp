/*
 * Builds bar items and turns each into the view a bar shows. The factories only fill in fields;
 * barView makes a button when first asked and keeps it in button_, so title, image, style and
 * width are read at that moment. A tap on the button comes back to sendAction, which reads enabled
 * and the target afresh.
 */
#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIView.h"

// The common start of the factories that take a target. The item refers to the target weakly, so
// someone else must keep it alive.
static std::shared_ptr<UIBarButtonItem> makeItem(const id& target, SEL action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->target = target;
    item->action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithTitle(const NSString& title, UIBarButtonItemStyle style,
                                                                const id& target, SEL action)
{
    auto item = makeItem(target, std::move(action));
    item->title = title;
    item->style = style;
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                                const id& target, SEL action)
{
    auto item = makeItem(target, std::move(action));
    item->image = std::move(image);
    item->style = style;
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem system,
                                                                              const id& target, SEL action)
{
    auto item = makeItem(target, std::move(action));
    item->systemItem = system;
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::initWithCustomView(std::shared_ptr<UIView> view)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView = std::move(view);
    return item;
}

void UIBarButtonItem::sendAction()
{
    if (!enabled) return;
    // Locking keeps the target alive during the call; if it has already gone, the tap does
    // nothing. The item must itself be owned by a shared_ptr, as the factories arrange.
    if (auto t = target.lock()) action.perform(t.get(), shared_from_this());
}

// The platform's own titles of its system items.
static NSString systemItemTitle(UIBarButtonSystemItem item)
{
    switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    // Add and Refresh have no words here, so their buttons carry no title of the system's.
    default: return NSString();
    }
}

std::shared_ptr<UIView> UIBarButtonItem::barView()
{
    if (customView) return customView;
    // Spaces have nothing to show, so callers must be ready for null. A custom view has already
    // won over this test.
    if (systemItem == UIBarButtonSystemItemFlexibleSpace || systemItem == UIBarButtonSystemItemFixedSpace) return nullptr;
    if (!button_) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        // A title set on the item wins over the system item's own. The system item is read only
        // when there is no title and the optional holds a value.
        const NSString shown = !title.isNil() || !systemItem ? title : systemItemTitle(*systemItem);
        // At least 50 points, wider for a longer title.
        const CGFloat fit = shown.isNil() ? 0 : sizeWithFont(shown, b->titleLabel()->font).width + 20;
        // A width above zero is used as given, even if the title needs more. Otherwise a title 20
        // points wide gives 40 and is raised to 50, while one of 70 gives 90.
        b->setFrame(CGRectMake(0, 0, width > 0 ? width : std::max<CGFloat>(50, fit), 30));
        b->setTitle(shown, UIControlStateNormal);
        // Bordered and done items sit on a rounded face; plain ones are bare text.
        if (style != UIBarButtonItemStylePlain || systemItem) {
            // The colour follows style alone, whichever system item it is.
            b->setBackgroundColor(style == UIBarButtonItemStyleDone ? UIColor::colorWithRed(0.16, 0.36, 0.75, 1)
                                                                    : UIColor::colorWithRed(0.33, 0.42, 0.55, 1));
            b->layer()->cornerRadius = 5;
        }
        b->setImage(image, UIControlStateNormal);
        // The button calls the item, not the target, so that enabled and the target's life are
        // checked at each tap.
        b->addTarget(shared_from_this(), NX_SEL0(UIBarButtonItem, sendAction), UIControlEventTouchUpInside);
        button_ = b;
    }
    return button_;
}
