#pragma once
// Controls: target/action pairs per control event, and the touch tracking
// that sends them.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIView.h"

enum UIControlEvents : NSUInteger {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : NSUInteger {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlContentHorizontalAlignment : NSInteger {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
};

class UIControl : public UIView {
public:
    void addTarget(const id& target, SEL action, NSUInteger events);
    // Removes the pairs of this target (all targets for nullptr) and action
    // (all actions for an empty one) on the events.
    void removeTarget(const NSObject* target, const SEL& action, NSUInteger events);
    // The action names registered for a target and event (tests).
    std::vector<std::string> actionsForTarget(const NSObject* target, UIControlEvents event) const;

    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool e) { changeState(enabled_, e); }
    bool selected() const { return selected_; }
    virtual void setSelected(bool s) { changeState(selected_, s); }
    bool highlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h) { changeState(highlighted_, h); }
    NSUInteger state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment = UIControlContentHorizontalAlignmentCenter;

    // A disabled control takes no touches.
    UIView* hitTest(CGPoint p, UIEvent* event) override;
    // Touch tracking: down, drag, up inside or outside, cancel.
    void touchesBegan(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesMoved(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesCancelled(const NSSetOfTouches& t, UIEvent* e) override;

    // How far (points) beyond its bounds a finger that went down on a control
    // still counts as inside it: the platform documents none; measured on the
    // device, about 70 points.
    static constexpr CGFloat kTouchInsideMargin = 70;

protected:
    // Sends each action registered for any of the events; targets gone are
    // skipped. The control's own step, taken for a finger or a key it
    // tracks: a test moves a control through the touch path.
    void sendActionsForControlEvents(NSUInteger events);
    // Whether the finger is within kTouchInsideMargin of the control.
    bool touchInside(const NSSetOfTouches& t) const;
    // A control draws its state.
    void changeState(bool& flag, bool value)
    {
        if (flag == value) return;
        flag = value;
        setNeedsDisplay();
    }

private:
    struct Action {
        std::weak_ptr<NSObject> target;
        bool hasTarget;
        SEL action;
        NSUInteger events;
    };
    std::vector<Action> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};
