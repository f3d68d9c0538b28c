#pragma once
// The screens' waiting box: a 280 x 200 transparent view that, once started,
// draws a dark rounded box with a white spinner, a bold title and a smaller
// message, centred. Stopping fades it out in steps of 0.1 alpha every 0.1 s
// and ends with a short flip transition that hides it.
//
// The screen places it; while the window's keyboard covers part of the
// screen, the box is raised from that place to the middle of the part the
// keys leave (as the HUD's box is), so that it is read whole while a field
// is edited, and it goes back once the keyboard has gone.

#include <optional>

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NXNotInScreens.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIStringDrawing.h"

// A screen places its loading box; its requests show it while they are out.
#define NX_SCREENS_LOADING_BOX \
    "a screen's loading box shows while its requests are out: Exchange(screen).waiting(&Screen::box), " \
    "or fading(&Screen::box) for one that fades as the request runs"

class LoadingBoxView : public UIView {
public:
    static std::shared_ptr<LoadingBoxView> initWithTitle(const NSString& title, const NSString& message);
    static std::shared_ptr<LoadingBoxView> initWithTitle(const NSString& title);
    ~LoadingBoxView() override;

    NSString title() const { return title_; }
    void setTitle(const NSString& title);
    NSString message() const { return message_; }
    void setMessage(const NSString& message);
    // Stored only: the box's corners are always rounded by 10.
    CGFloat radius() const { return radius_; }
    void setRadius(CGFloat radius);
    std::shared_ptr<NSTimer> loadingTimer() const { return loadingTimer_; }
    void setLoadingTimer(std::shared_ptr<NSTimer> timer) { loadingTimer_ = std::move(timer); }

    // Shows the box (above the keyboard when one is up) and starts the
    // spinner; does nothing while shown or fading.
    void startAnimating() NX_NOT_IN_SCREENS(NX_SCREENS_LOADING_BOX);
    // Starts the fade; does nothing while hidden or already fading.
    void stopAnimating() NX_NOT_IN_SCREENS(NX_SCREENS_LOADING_BOX);
    // One fade step (the fade timer's selector).
    void handleLoadingTimer(const id& timer);
    // The end of the closing transition.
    void animationDidStop(const id& stop);
    // The keyboard coming or going: the box is placed again.
    void keyboardWillMove(const id& notification);

    // The size of the text in the font within the width (nil or empty: zero).
    static CGSize calculateHeightOfTextFromWidth(const NSString& text, const UIFontRef& font, CGFloat width, UILineBreakMode mode);
    static CGSize heightWithString(const NSString& text, const UIFontRef& font, CGFloat width, UILineBreakMode mode)
    {
        return calculateHeightOfTextFromWidth(text, font, width, mode);
    }
    // The frame's height becomes title height + message height + 20.
    void adjustHeight();

    // Whether the box is in its hidden state (nothing drawn).
    bool boxHidden() const { return hidden_; }
    // The dark rounded box as drawn, in the view's coordinates.
    CGRect box() const;
    UIActivityIndicatorView* activity() const { return activity_.get(); }

    void drawRect(CGRect rect) override;
    // Only a box that shows or fades holds the touches on it: hidden, the
    // view draws nothing and whatever lies under it answers the finger.
    bool pointInside(CGPoint p, UIEvent* event) const override;
    // "LoadingBoxView" while its box shows or fades, when it takes the
    // touches on it, so that the window's frame trace tells a page loading.
    NSString description() const override;

private:
    // The title's and the message's sizes, measured once for the text they
    // hold: the spinner's every turn draws the box again.
    CGSize titleSize() const;
    CGSize messageSize() const;
    // Raised from the screen's place so that the box is centred above the
    // window's keyboard; at that place while no keyboard covers the screen.
    void placeAboveKeyboard();

    std::shared_ptr<UIActivityIndicatorView> activity_;
    bool hidden_ = true;
    NSString title_;
    NSString message_;
    mutable std::optional<CGSize> titleSize_;
    mutable std::optional<CGSize> messageSize_;
    CGFloat radius_ = 0;
    std::shared_ptr<NSTimer> loadingTimer_;
};
