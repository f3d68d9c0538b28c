/*
 * Keeps a button's titles, colours and pictures in a map for each kind, keyed by control state,
 * and copies the current state's values to a label and an image view. The setters change a map and
 * then call refresh, as do the header's enabled, selected and highlighted setters. The two
 * subviews are made on first need, either by refresh or by a caller asking for them.
 */
#include "platform/uikit/UIButton.h"

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    auto b = UIButton::initWithFrame(CGRectZero);
    // Set before anything asks for the label, whose first text colour depends on the type.
    b->type_ = type;
    return b;
}

namespace {

bool isNil(const NSString& value) { return value.isNil(); }
template <class T>
bool isNil(const std::shared_ptr<T>& value) { return !value; }

// A nil value takes the state's own back, so that it shows the normal
// state's again, as the phone's buttons do: a button made with no pressed
// face keeps its face while pressed.
template <class T>
void setForState(std::map<NSUInteger, T>& m, T value, UIControlState state)
{
    // Erasing the normal state's entry removes the fallback: states without their own value then
    // get an empty one.
    if (isNil(value)) m.erase(state);
    else m[state] = std::move(value);
}

}  // namespace

// The state is matched whole, not flag by flag. With values for normal and selected only, a button
// both selected and highlighted shows the normal one.
template <class T>
T UIButton::forState(const std::map<NSUInteger, T>& m, UIControlState state)
{
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(UIControlStateNormal);
    return it != m.end() ? it->second : T();
}

void UIButton::setTitle(const NSString& title, UIControlState state) { setForState(titles_, title, state); refresh(); }
NSString UIButton::titleForState(UIControlState state) const { return forState(titles_, state); }
void UIButton::setTitleColor(std::shared_ptr<UIColor> color, UIControlState state) { setForState(titleColors_, std::move(color), state); refresh(); }
std::shared_ptr<UIColor> UIButton::titleColorForState(UIControlState state) const { return forState(titleColors_, state); }
void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) { setForState(images_, std::move(image), state); refresh(); }
std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const { return forState(images_, state); }
void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) { setForState(backgrounds_, std::move(image), state); refresh(); }
std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const { return forState(backgrounds_, state); }

UILabel* UIButton::titleLabel()
{
    if (!titleLabel_) {
        // Stored before the refresh below, which would otherwise find no label and call back here
        // without end.
        titleLabel_ = UILabel::initWithFrame(bounds());
        titleLabel_->textAlignment = UITextAlignmentCenter;
        titleLabel_->font = UIFont::boldSystemFontOfSize(15);
        titleLabel_->textColor = type_ == UIButtonTypeCustom ? UIColor::whiteColor() : UIColor::colorWithRed(0.22, 0.33, 0.53, 1);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_.get();
}

UIImageView* UIButton::imageView()
{
    if (!imageView_) {
        // As with the label, the member must be set before refresh runs.
        imageView_ = UIImageView::initWithFrame(bounds());
        addSubview(imageView_);
        refresh();
    }
    return imageView_.get();
}

// The label and image view show the current state's values.
void UIButton::refresh()
{
    setNeedsDisplay();
    setNeedsLayout();
    // Subviews are made only when there is something to show; an empty title that is not nil still
    // makes a label.
    if (!titleLabel_ && !currentTitle().isNil()) titleLabel();
    if (!imageView_ && currentImage()) imageView();
    if (titleLabel_) {
        titleLabel_->setText(currentTitle());
        // With no colour for this state or the normal one, the label keeps the colour it has.
        if (auto c = titleColorForState(static_cast<UIControlState>(state()))) titleLabel_->textColor = c;
    }
    // A null image is copied too, which clears the picture of an earlier state.
    if (imageView_) imageView_->image = currentImage();
}
