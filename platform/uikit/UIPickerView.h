#pragma once
// The picker view with its data source and delegate, drawn and touched as
// on the device: a wheel per component, rows 44 points apart, a
// selection band across the middle, 216 points high.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NXNotByHand.h"
#include "platform/uikit/NXFrameClock.h"
#include "platform/uikit/NXMotion.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual NSInteger numberOfComponentsInPickerView(UIPickerView* pv) = 0;
    virtual NSInteger pickerView_numberOfRowsInComponent(UIPickerView* pv, NSInteger component) = 0;
};

class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual NSString pickerView_titleForRow_forComponent(UIPickerView* pv, NSInteger row, NSInteger component) { return NSString(); }
    virtual std::optional<CGFloat> pickerView_widthForComponent(UIPickerView* pv, NSInteger component) { return std::nullopt; }
    virtual std::optional<CGFloat> pickerView_rowHeightForComponent(UIPickerView* pv, NSInteger component) { return std::nullopt; }

protected:
    // A wheel come to rest on a row a finger turned it to: the picker's step.
    friend class UIPickerView;
    virtual void pickerView_didSelectRow_inComponent(UIPickerView* pv, NSInteger row, NSInteger component) {}
};

// The picker's height on the phone: any frame is laid out at 162, 180 or 216
// points (216 from 216 up, and for a frame without height), as the device
// does; a frame without width is 320 wide.
CGRect NXPickerFrame(CGRect frame);

class UIPickerView : public UIView {
public:
    static std::shared_ptr<UIPickerView> initWithFrame(CGRect frame) { return UIView::initWithFrame<UIPickerView>(frame); }
    static constexpr CGFloat kRowHeight = 44;
    std::weak_ptr<UIPickerViewDataSource> dataSource;
    std::weak_ptr<UIPickerViewDelegate> delegate;
    NXShown<UIPickerView, bool> showsSelectionIndicator{this, false};

    void setFrame(CGRect frame) override { UIView::setFrame(NXPickerFrame(frame)); }
    void setBounds(CGRect bounds) override;

    NSInteger numberOfComponents() const;
    NSInteger numberOfRowsInComponent(NSInteger component) const;
    // In code: no delegate call; the row is selected at once and the wheel
    // shows it at once or, animated, turns there. Rows outside the component
    // are ignored.
    void selectRow(NSInteger row, NSInteger component, bool animated);
    // -1 when nothing is selected there. A wheel the user set turning keeps
    // the row it last came to rest on until it rests again.
    NSInteger selectedRowInComponent(NSInteger component) const;
    // The title the delegate gives for a row.
    NSString titleForRow(NSInteger row, NSInteger component) const;
    void reloadAllComponents();
    void reloadComponent(NSInteger component) { reloadAllComponents(); }
    CGFloat rowHeightForComponent(NSInteger component) const;
    // Where a component's wheel lies in the bounds: the delegate's widths, or
    // the width shared out, side by side and centred between the picker's
    // edges.
    CGRect rectForComponent(NSInteger component) const;
    // The row at a point of the bounds as the wheels stand now; -1 outside
    // the wheels or their rows.
    NSInteger rowAtPoint(CGPoint p, NSInteger* component) const;
    // Whether a wheel is still turning after the finger let go.
    bool isSpinning(NSInteger component) const;

    // A finger drags the wheel under it; let go, the wheel turns on with the
    // finger's speed, slows down and comes to rest on the row nearest to where
    // it would stop (on the run loop's clock). A tap on a row turns it into
    // the band. A wheel that comes to rest on another row sends
    // didSelectRow.
    void touchesBegan(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesMoved(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesEnded(const NSSetOfTouches& t, UIEvent* e) override;
    void touchesCancelled(const NSSetOfTouches& t, UIEvent* e) override;
    // The dark frame, white wheels shaded towards their edges, the titles of
    // the rows in sight and the band over the middle row.
    void drawRect(CGRect rect) override;

    // The desktop's mouse wheel over a point of the bounds: the wheel there
    // turns by the rows (positive: later rows come into the band) from the
    // row it rests on or is turning to, so that notches add up, and comes to
    // rest as after the user's own turn.
    void turnWheelAt(CGPoint p, NSInteger rows);
    // A notch of the mouse wheel away from the person turns a row back.
    void scrollWheel(UIScrollEvent* e) override;

    // The wheel turned to the row at once and come to rest there, telling
    // the delegate as a turn by a finger does: the picker's own tests call
    // it; a screen's test or the tour turns the wheel with a finger.
    void pickRow(NSInteger row, NSInteger component)
        NX_NOT_BY_HAND("a test turns a wheel as a finger does, through the touch path: driver.tapAt a row of the wheel, or driver.flick");

protected:
    // Hooks for pickers built on these wheels (the date picker).
    virtual UITextAlignment alignmentForComponent(NSInteger component) const { return UITextAlignmentLeft; }
    // Where the titles of a wheel's rows are placed across it.
    virtual CGRect titleFrameInWheel(CGRect wheel, NSInteger component) const { return CGRectInset(wheel, 10, 0); }
    // Rows that cannot be chosen now are drawn grey.
    virtual bool rowEnabled(NSInteger row, NSInteger component) const { return true; }
    // A wheel the user turned came to rest on another row.
    virtual void userDidSelectRow(NSInteger row, NSInteger component);
    // Drawn last, over the band (fixed texts in the band).
    virtual void drawOverWheels() {}

private:
    struct Wheel {
        NSInteger selected = -1;
        CGFloat offset = 0;  // scrolled points: row r rests at r * row height
        // The turn under way, when the finger has let go: where it ends.
        CGFloat to = 0;
        std::shared_ptr<NXFrameClock::Frames> turning;
        bool spinning = false;
    };
    struct Finger {
        NSInteger component = -1;
        CGFloat startY = 0, startOffset = 0;
        CGFloat lastY = 0, previousY = 0;
        NSTimeInterval lastTime = 0, previousTime = 0;
        bool dragged = false;
    };
    CGFloat currentOffset(const Wheel& w) const { return w.offset; }
    // The wheels as many as the data source's components, their rows within
    // its counts (what a reload does, without marking the picker for drawing).
    void syncWheels();
    void stop(NSInteger component);
    // The wheel turns the row into the band in a short eased turn; the
    // selection follows at rest.
    void turnTo(NSInteger row, NSInteger component);
    // The wheel turns along the motion (offsets as y) and rests on the row.
    void turn(NSInteger row, NSInteger component, const NXMotion& path);
    void settle(NSInteger component);
    NSInteger componentAtX(CGFloat x) const;
    std::vector<Wheel> wheels_;
    Finger finger_;
};
