/*
 * Shows columns of rows as wheels, each with a selected row and a scroll offset in points, where
 * row r rests at r times the row height. Counts, heights and widths are asked of the data source
 * and delegate as needed, and syncWheels brings the wheels into line with them. Touches, scroll
 * notches and animated selections end in turn, which moves the offset frame by frame until settle
 * fixes the row. The delegate hears of a row from settle, when the selection changes, or from
 * pickRow.
 */
#include "platform/uikit/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIScrollEvent.h"

namespace {

// The frame's edges beside the outer wheels and the gaps between wheels.
constexpr CGFloat kEdge = 9;
constexpr CGFloat kGap = 4;
// A finger that moves less than this has tapped.
constexpr CGFloat kTapSlop = 6;
// A finger resting this long before it lifts gives the wheel no speed.
constexpr NSTimeInterval kRestBeforeLift = 0.1;
// A wheel flung runs on and slows as a scroll view flung at the same speed
// does: at the normal deceleration rate.
constexpr CGFloat kWheelRate = UIScrollViewDecelerationRateNormal;

}  // namespace

// Snaps the height to one of three values: 170 becomes 162, 200 becomes 180, and 216 or more, or
// zero or less, becomes 216.
CGRect NXPickerFrame(CGRect frame)
{
    const CGFloat h = frame.size.height;
    frame.size.height = h > 0 && h < 180 ? 162 : (h > 0 && h < 216 ? 180 : 216);
    if (frame.size.width <= 0) frame.size.width = 320;
    return frame;
}

// The origin passes through unchanged; the size is snapped as for a frame.
void UIPickerView::setBounds(CGRect bounds)
{
    const CGRect laidOut = NXPickerFrame(bounds);
    bounds.size = laidOut.size;
    UIView::setBounds(bounds);
}

NSInteger UIPickerView::numberOfComponents() const
{
    auto ds = dataSource.lock();
    return ds ? std::max<NSInteger>(ds->numberOfComponentsInPickerView(const_cast<UIPickerView*>(this)), 0) : 0;
}

// Accepts any component index, giving 0 for one out of range, so callers can use the count as
// their range check.
NSInteger UIPickerView::numberOfRowsInComponent(NSInteger component) const
{
    auto ds = dataSource.lock();
    if (!ds || component < 0 || component >= numberOfComponents()) return 0;
    return std::max<NSInteger>(ds->pickerView_numberOfRowsInComponent(const_cast<UIPickerView*>(this), component), 0);
}

CGFloat UIPickerView::rowHeightForComponent(NSInteger component) const
{
    auto d = delegate.lock();
    const auto h = d ? d->pickerView_rowHeightForComponent(const_cast<UIPickerView*>(this), component) : std::nullopt;
    // A delegate's height of zero or less is ignored, because offsets are divided by this value to
    // find rows.
    return h && *h > 0 ? *h : kRowHeight;
}

void UIPickerView::reloadAllComponents()
{
    syncWheels();
    setNeedsDisplay();
}

void UIPickerView::syncWheels()
{
    const NSInteger n = numberOfComponents();
    wheels_.resize(n);
    for (NSInteger c = 0; c < n; ++c) {
        Wheel& w = wheels_[c];
        const NSInteger rows = numberOfRowsInComponent(c);
        // With no rows the selection is -1; when rows appear it is clamped up to 0. A selection of
        // 4 in a wheel cut to 3 rows becomes 2.
        w.selected = rows == 0 ? -1 : std::clamp<NSInteger>(w.selected, 0, rows - 1);
        // A wheel that is turning or held by a finger keeps its offset, otherwise a reload would
        // make it jump.
        if (!w.spinning && finger_.component != c) w.offset = std::max<NSInteger>(w.selected, 0) * rowHeightForComponent(c);
    }
}

void UIPickerView::selectRow(NSInteger row, NSInteger component, bool animated)
{
    // Reloading first makes the checks below use the current counts rather than those of an
    // earlier layout.
    reloadAllComponents();
    if (component < 0 || component >= static_cast<NSInteger>(wheels_.size())) return;
    if (row < 0 || row >= numberOfRowsInComponent(component)) return;
    Wheel& w = wheels_[component];
    // Set before the turn starts, so settle finds the row already selected and does not notify the
    // delegate.
    w.selected = row;
    if (animated) {
        turnTo(row, component);
        return;
    }
    // Stopped before the offset is written, or the running motion could overwrite it on its next
    // frame.
    stop(component);
    w.offset = row * rowHeightForComponent(component);
    setNeedsDisplay();
}

NSInteger UIPickerView::selectedRowInComponent(NSInteger component) const
{
    if (component >= 0 && component < static_cast<NSInteger>(wheels_.size())) return wheels_[component].selected;
    // Before the wheels have been built, a component with rows reports row 0, the one syncWheels
    // would give it.
    return numberOfRowsInComponent(component) > 0 ? 0 : -1;
}

NSString UIPickerView::titleForRow(NSInteger row, NSInteger component) const
{
    auto d = delegate.lock();
    return d ? d->pickerView_titleForRow_forComponent(const_cast<UIPickerView*>(this), row, component) : NSString();
}

// Centres the group of wheels in the bounds. At width 320 with two wheels of no set width, each
// gets (320 - 18 - 4) / 2 = 149, so they start at 9 and 162.
CGRect UIPickerView::rectForComponent(NSInteger component) const
{
    const NSInteger n = numberOfComponents();
    if (component < 0 || component >= n) return CGRectZero;
    const CGSize size = bounds().size;
    auto d = delegate.lock();
    auto* self = const_cast<UIPickerView*>(this);
    std::vector<CGFloat> widths(n);
    const CGFloat shared = std::max<CGFloat>((size.width - 2 * kEdge - kGap * (n - 1)) / n, 0);
    CGFloat total = kGap * (n - 1);
    for (NSInteger c = 0; c < n; ++c) {
        const auto w = d ? d->pickerView_widthForComponent(self, c) : std::nullopt;
        widths[c] = w ? std::max<CGFloat>(*w, 0) : shared;
        total += widths[c];
    }
    CGFloat x = bounds().origin.x + (size.width - total) / 2;
    for (NSInteger c = 0; c < component; ++c) x += widths[c] + kGap;
    return CGRectMake(x, bounds().origin.y, widths[component], size.height);
}

NSInteger UIPickerView::componentAtX(CGFloat x) const
{
    const NSInteger n = numberOfComponents();
    for (NSInteger c = 0; c < n; ++c) {
        const CGRect r = rectForComponent(c);
        // The right edge is excluded, and a point in a gap between wheels belongs to none.
        if (x >= CGRectGetMinX(r) && x < CGRectGetMaxX(r)) return c;
    }
    return -1;
}

NSInteger UIPickerView::rowAtPoint(CGPoint p, NSInteger* component) const
{
    const NSInteger c = componentAtX(p.x);
    if (component) *component = c;
    if (c < 0 || c >= static_cast<NSInteger>(wheels_.size())) return -1;
    const CGFloat rowHeight = rowHeightForComponent(c);
    const CGFloat middle = CGRectGetMidY(bounds());
    // The row at the offset is centred on the middle of the bounds. With middle 108, row height
    // 44, offset 88 and y 150, 130 / 44 + 0.5 is 3.45, giving row 3. Floor, unlike a plain cast,
    // keeps points above row 0 negative.
    const auto row = static_cast<NSInteger>(std::floor((currentOffset(wheels_[c]) + p.y - middle) / rowHeight + 0.5));
    return row >= 0 && row < numberOfRowsInComponent(c) ? row : -1;
}

bool UIPickerView::isSpinning(NSInteger component) const
{
    return component >= 0 && component < static_cast<NSInteger>(wheels_.size()) && wheels_[component].spinning;
}

// Leaves the offset where the motion had brought it. The index is not checked here, so callers do
// that first.
void UIPickerView::stop(NSInteger component)
{
    Wheel& w = wheels_[component];
    w.turning.reset();
    w.spinning = false;
}

void UIPickerView::turnTo(NSInteger row, NSInteger component)
{
    if (component < 0 || component >= static_cast<NSInteger>(wheels_.size())) return;
    const CGFloat offset = wheels_[component].offset;
    turn(row, component,
         NXMotion::ease(CGPointMake(0, offset), CGPointMake(0, row * rowHeightForComponent(component)), NXMotion::kScrollSeconds, NXEase::EaseOut));
}

// Takes the path as given and records the row's offset as the target that settle lands on. The
// component must already be in range.
void UIPickerView::turn(NSInteger row, NSInteger component, const NXMotion& path)
{
    stop(component);
    Wheel& w = wheels_[component];
    w.to = row * rowHeightForComponent(component);
    w.spinning = true;
    // A weak pointer, so a motion under way does not keep the picker alive.
    std::weak_ptr<UIView> weak = self();
    w.turning = NXFrameClock::run([weak, component, path](NSTimeInterval t) {
        auto v = std::static_pointer_cast<UIPickerView>(weak.lock());
        // Checked on each step, since a reload during the turn may have removed this wheel.
        if (!v || component >= static_cast<NSInteger>(v->wheels_.size())) return false;
        if (path.endsBy(t)) {
            v->settle(component);
            return false;
        }
        v->wheels_[component].offset = path.at(t).y;
        v->setNeedsDisplay();
        return true;
    });
    setNeedsDisplay();
}

void UIPickerView::settle(NSInteger component)
{
    Wheel& w = wheels_[component];
    w.spinning = false;
    // Lands exactly on the target, whatever the last step left.
    w.offset = w.to;
    setNeedsDisplay();
    const auto row = static_cast<NSInteger>(std::lround(w.offset / rowHeightForComponent(component)));
    // No notice goes out when the wheel returns to its selected row, or when the rows shrank
    // during the turn.
    if (row == w.selected || row < 0 || row >= numberOfRowsInComponent(component)) return;
    w.selected = row;
    // Holds the picker through the callback, in which the delegate may release it.
    auto keep = self();
    userDidSelectRow(row, component);
}

void UIPickerView::userDidSelectRow(NSInteger row, NSInteger component)
{
    if (auto d = delegate.lock()) d->pickerView_didSelectRow_inComponent(this, row, component);
}

void UIPickerView::scrollWheel(UIScrollEvent* e)
{
    // The sign is flipped, so a positive notch count turns towards earlier rows.
    turnWheelAt(e->locationInView(this), -static_cast<NSInteger>(e->notches().y));
}

void UIPickerView::turnWheelAt(CGPoint p, NSInteger rows)
{
    reloadAllComponents();
    const NSInteger c = componentAtX(p.x);
    if (rows == 0 || c < 0 || c >= static_cast<NSInteger>(wheels_.size()) || finger_.component == c) return;
    const NSInteger count = numberOfRowsInComponent(c);
    if (count == 0) return;
    const Wheel& w = wheels_[c];
    // Counts from the target of a turning wheel, so quick notches add up: one heading for row 3
    // goes on to row 4 even if it is still passing row 2.
    const auto from = static_cast<NSInteger>(std::lround((w.spinning ? w.to : w.offset) / rowHeightForComponent(c)));
    const NSInteger row = std::clamp<NSInteger>(from + rows, 0, count - 1);
    // At either end the clamp gives the same row, and a turn under way is left to finish.
    if (row != from) turnTo(row, c);
}

// Catching a turning wheel counts as a drag from the start, so lifting the finger settles it on a
// row instead of being taken as a tap.
void UIPickerView::touchesBegan(const NSSetOfTouches& t, UIEvent*)
{
    if (t.empty()) return;
    reloadAllComponents();
    const CGPoint p = t.front()->locationInView(this);
    finger_ = Finger();
    finger_.component = componentAtX(p.x);
    if (finger_.component < 0 || finger_.component >= static_cast<NSInteger>(wheels_.size())) {
        finger_.component = -1;
        return;
    }
    // A finger on a turning wheel holds it where it is.
    finger_.dragged = wheels_[finger_.component].spinning;
    stop(finger_.component);
    finger_.startY = finger_.lastY = finger_.previousY = p.y;
    finger_.startOffset = wheels_[finger_.component].offset;
    finger_.lastTime = finger_.previousTime = t.front()->timestamp();
}

void UIPickerView::touchesMoved(const NSSetOfTouches& t, UIEvent*)
{
    if (t.empty() || finger_.component < 0) return;
    const CGPoint p = t.front()->locationInView(this);
    // Once set it stays set, so a finger that returns to its starting point has still dragged.
    // Exactly 6 points is still a tap.
    if (std::fabs(p.y - finger_.startY) > kTapSlop) finger_.dragged = true;
    finger_.previousY = finger_.lastY;
    finger_.previousTime = finger_.lastTime;
    finger_.lastY = p.y;
    finger_.lastTime = t.front()->timestamp();
    // Past the first or last row the wheel follows the finger half way.
    const NSInteger c = finger_.component;
    // The offset at which the last row is centred; 0 when there are no rows.
    const CGFloat last = std::max<NSInteger>(numberOfRowsInComponent(c) - 1, 0) * rowHeightForComponent(c);
    // Moving the finger down lowers the offset, towards earlier rows. From offset 0, 40 points
    // down gives -40, halved to -20.
    CGFloat offset = finger_.startOffset - (p.y - finger_.startY);
    if (offset < 0) offset /= 2;
    if (offset > last) offset = last + (offset - last) / 2;
    wheels_[c].offset = offset;
    setNeedsDisplay();
}

void UIPickerView::touchesEnded(const NSSetOfTouches& t, UIEvent* e)
{
    const NSInteger c = finger_.component;
    if (t.empty() || c < 0) return;
    // A lift at a new height counts as one more move. At an unchanged height it is skipped, since
    // a repeated sample would make the last move zero and lose the speed.
    if (t.front()->locationInView(this).y != finger_.lastY) touchesMoved(t, e);
    // Cleared after the final move, which needs it, and before any turn, so the wheel no longer
    // counts as held.
    finger_.component = -1;
    const NSInteger rows = numberOfRowsInComponent(c);
    if (rows == 0) return;
    const CGFloat rowHeight = rowHeightForComponent(c);
    if (!finger_.dragged) {
        // A tap turns the row tapped into the band.
        const NSInteger row = rowAtPoint(t.front()->locationInView(this), nullptr);
        if (row >= 0 && row != wheels_[c].selected && rowEnabled(row, c)) turnTo(row, c);
        return;
    }
    // The finger's speed over its last move, none when it rested before
    // lifting; the wheel runs on as far as that speed carries it. The times
    // are the touches' own, not when they were handled: moves handled late
    // in a burst keep the pace the finger had.
    const NSTimeInterval liftedAt = t.front()->timestamp();
    const NSTimeInterval dt = finger_.lastTime - finger_.previousTime;
    double speed = 0;
    // A finger moving up 20 points in 0.02 seconds gives 1000 points a second towards later rows.
    // The check on dt avoids dividing by zero when two samples share a time.
    if (dt > 0 && liftedAt - finger_.lastTime < kRestBeforeLift) speed = -(finger_.lastY - finger_.previousY) / dt;
    // Where a free glide would rest, then the row nearest it, reached by the
    // same fall of speed; a wheel let go slowly turns into the nearest row.
    const CGFloat from = wheels_[c].offset;
    const NXMotion free = NXMotion::decay(CGPointMake(0, from), CGPointMake(0, static_cast<CGFloat>(speed)), kWheelRate);
    // A glide that would rest at 150 with rows of 44 rounds to row 3, so the wheel is aimed at
    // 132. The clamp keeps a hard fling within the rows.
    const auto row = std::clamp<NSInteger>(static_cast<NSInteger>(std::lround(free.to().y / rowHeight)), 0, rows - 1);
    const NXMotion onto = NXMotion::decayOnto(CGPointMake(0, from), CGPointMake(0, row * rowHeight), std::fabs(speed), kWheelRate);
    // A glide that would be over within the usual scroll time is replaced by the eased turn.
    if (onto.endsBy(NXMotion::kScrollSeconds)) turnTo(row, c);
    else turn(row, c, onto);
}

void UIPickerView::touchesCancelled(const NSSetOfTouches&, UIEvent*)
{
    const NSInteger c = finger_.component;
    finger_.component = -1;
    if (c < 0 || c >= static_cast<NSInteger>(wheels_.size())) return;
    // Dragging does not change the selection, so the wheel goes back to where it was and settle
    // stays silent. With no rows, -1 becomes 0 and the offset returns to the top.
    turnTo(std::max<NSInteger>(wheels_[c].selected, 0), c);
}

// Selects without animation and then notifies the delegate as a turn by hand would, even if the
// row was already selected.
void UIPickerView::pickRow(NSInteger row, NSInteger component)
{
    selectRow(row, component, false);
    // Reads the selection back, because selectRow ignores an out-of-range request without
    // reporting it.
    if (selectedRowInComponent(component) != row) return;
    auto keep = self();
    userDidSelectRow(row, component);
}
