/*
 * Builds the styled buttons, labels and header strips that screens share, and moves or removes
 * views already on show. The builders return new views for the caller to place. KeyboardShift
 * alone keeps state between calls: up() must come first, because down() restores the size it
 * remembered.
 */
#include "app/ScreenParts.h"

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

CGRect overlayFrame()
{
    // Only the size is taken, since the origin is counted in the view beneath: an area of 320 x
    // 460 starting at y 20 gives (0, 0, 320, 460).
    const CGRect app = UIScreen::mainScreen().applicationFrame();
    return CGRectMake(0, 0, app.size.width, app.size.height);
}

std::shared_ptr<UIButton> veskButton(CGRect frame)
{
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setFrame(frame);
    if (auto art = UIImage::imageNamed("button_vesk"))
        b->setBackgroundImage(art->stretchableImageWithLeftCapWidth(30, 14), UIControlStateNormal);
    b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return b;
}

std::shared_ptr<UILabel> whiteLabel(CGRect frame, CGFloat fontSize)
{
    auto l = UILabel::initWithFrame(frame);
    l->setBackgroundColor(UIColor::clearColor());
    l->textColor = UIColor::whiteColor();
    l->font = UIFont::systemFontOfSize(fontSize);
    return l;
}

std::shared_ptr<UILabel> wrappingWhiteLabel(CGRect frame, CGFloat fontSize, bool bold)
{
    auto l = whiteLabel(frame, fontSize);
    if (bold) l->font = UIFont::boldSystemFontOfSize(fontSize);
    // Zero means no limit on lines; the label's default is one.
    l->numberOfLines = 0;
    return l;
}

std::shared_ptr<UIView> cellHeadView(const NSString& text, CGFloat fontSize, std::shared_ptr<UIColor> color)
{
    auto strip = UIView::initWithFrame(CGRectMake(0, 0, 320, 22));
    if (auto image = UIImage::imageNamed("cell_head.png")) strip->setBackgroundColor(UIColor::colorWithPatternImage(image));
    auto label = UILabel::initWithFrame(CGRectMake(10, 0, 320, 22));
    label->font = UIFont::systemFontOfSize(fontSize);
    label->textColor = std::move(color);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(text);
    strip->addSubview(label);
    return strip;
}

// The length is that before the change: at 16 one more typed character is taken, making 17, and
// then an insertion (range.length 0) is refused while a deletion passes.
bool acceptsTyping(const UITextField* field, NSRange range) { return field->text().length() <= 16 || range.length != 0; }

void removeWithCurlDown(UIView* view, NSTimeInterval duration, const id& delegate)
{
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(duration);
    if (delegate) UIView::setAnimationDelegate(delegate);
    // The superview is what curls, and it must be read before the removal, after which the view
    // has none.
    UIView::setAnimationTransition(UIViewAnimationTransitionCurlDown, view->superview(), true);
    view->removeFromSuperview();
    UIView::commitAnimations();
}

void moveButtonsTo(const std::vector<std::shared_ptr<UIView>>& buttons, CGFloat y)
{
    if (buttons.empty()) return;
    // The first button sets the shift for all: with it at 60 and y 100, one at 110 goes to 150.
    const CGFloat shift = y - buttons.front()->frame().origin.y;
    for (const auto& b : buttons) {
        const CGRect f = b->frame();
        b->setFrame(CGRectMake(f.origin.x, f.origin.y + shift, f.size.width, f.size.height));
    }
}

void KeyboardShift::up(UIView* view, NSTimeInterval duration)
{
    if (up_) return;
    UIView::beginAnimations("ResizeForKeyBoard", nullptr);
    UIView::setAnimationDuration(duration);
    size_ = view->frame().size;
    view->setFrame(CGRectMake(0, -50, size_.width, size_.height));
    UIView::commitAnimations();
    up_ = true;
}

void KeyboardShift::down(UIView* view, NSTimeInterval delay)
{
    // Without a prior up() the size is still 0 x 0, and the view would collapse.
    if (!up_) return;
    UIView::beginAnimations("ResizeForKeyboard", nullptr);
    UIView::setAnimationDelay(delay);
    // The origin returns to (0, 0) whatever it was before up(), so the view must be one that sits
    // at its superview's corner.
    view->setFrame(CGRectMake(0, 0, size_.width, size_.height));
    UIView::commitAnimations();
    up_ = false;
}
