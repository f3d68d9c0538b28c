#pragma once
// A control showing a title and pictures for each of its states.

#include <map>
#include <memory>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

enum UIButtonType : NSInteger {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
};

// Title, title colour, image and background per state; a state without a value
// shows the normal state's.
class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    static std::shared_ptr<UIButton> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIButton>(frame); }
    UIButtonType buttonType() const { return type_; }

    void setTitle(const NSString& title, UIControlState state);
    NSString titleForState(UIControlState state) const;
    void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
    std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;
    // What the button shows in its current state.
    NSString currentTitle() const { return titleForState(static_cast<UIControlState>(state())); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(static_cast<UIControlState>(state())); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(static_cast<UIControlState>(state())); }
    UILabel* titleLabel();
    UIImageView* imageView();

    UIEdgeInsets contentEdgeInsets, titleEdgeInsets, imageEdgeInsets;
    bool showsTouchWhenHighlighted = false;
    bool adjustsImageWhenHighlighted = true;

    void setEnabled(bool e) override { UIControl::setEnabled(e); refresh(); }
    void setSelected(bool s) override { UIControl::setSelected(s); refresh(); }
    void setHighlighted(bool h) override { UIControl::setHighlighted(h); refresh(); }

    // Image and title side by side, centred in the content rectangle.
    void layoutSubviews() override;
    // The rounded-rect type's white face, then the background image.
    void drawRect(CGRect rect) override;

private:
    template <class T>
    static T forState(const std::map<NSUInteger, T>& m, UIControlState state);
    void refresh();
    UIButtonType type_ = UIButtonTypeCustom;
    std::map<NSUInteger, NSString> titles_;
    std::map<NSUInteger, std::shared_ptr<UIColor>> titleColors_;
    std::map<NSUInteger, std::shared_ptr<UIImage>> images_;
    std::map<NSUInteger, std::shared_ptr<UIImage>> backgrounds_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
};
