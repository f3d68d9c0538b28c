#pragma once
// One frame's pixels of a window, kept as the desktop window keeps its
// texture: the part of the window its views marked as changed drawn again
// into the buffer (views wholly outside it are skipped). Apart from the
// desktop window so that the window, its benchmark, the tests and the tour
// share one drawing.
//
// A scroll view whose content moves over what lies under it (a content
// layer, NXContentIsLayer) is composed as a phone's compositor does: the
// frame keeps two pictures for it, what lies under its region (the
// backdrop) and its content on transparent (all of it when it is small,
// else the part in view and around it), each drawn again only where its own
// views marked a change, and a frame of its scroll copies the backdrop and
// lays the content over it at the new offset. A memory warning drops them.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

class NXFrame {
public:
    // Pixels of `scale` per point for a window of the size in points.
    NXFrame(CGSize points, CGFloat scale);
    ~NXFrame();
    NXFrame(const NXFrame&) = delete;
    NXFrame& operator=(const NXFrame&) = delete;

    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0 || h <= 0; }
        bool operator==(const Rect&) const = default;
    };
    // Lays the window out, then moves the pixels of a content that moved
    // where they lie whole, draws what changed since the previous frame
    // (everything the first time) and returns the rectangle of pixels that
    // changed (empty, with nothing drawn: nothing changed).
    Rect draw(UIWindow* window);
    // The pixels the last frame drew into the window (a part of those that
    // changed).
    Rect drawnPart() const { return drawn_; }
    // How many pixels the last frame drew, into the window and into the
    // pictures it keeps (not those it copied or laid over others).
    int64_t pixelsDrawn() const { return pixelsDrawn_; }
    // The pixels, 32-bit native-endian ARGB (premultiplied, opaque here).
    const uint32_t* pixels() const;
    int stride() const;  // bytes per row
    int width() const { return width_; }
    int height() const { return height_; }

private:
    // Moves the region's pixels; the pixels moved, or none when the move
    // does not fall on whole pixels.
    Rect moveContent(const UIWindow::ContentMove& move, CGRect bounds);
    // Lays a content layer moved over its backdrop; the pixels laid, or none
    // when it cannot be composed exactly.
    Rect composeLayer(UIWindow& window, const UIWindow::ContentMove& move);
    // Draws again what changed of the kept pictures: the content's marked
    // part, the backdrop within the window's marked part.
    void refreshLayer(UIWindow& window, const UIWindow::LayerMarks& marks, CGRect part);

    int width_, height_;
    CGFloat scale_;
    Rect drawn_;
    int64_t pixelsDrawn_ = 0;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// When a window shows its frames: on the display's refresh, a timeline of
// slots origin + k/hz seconds, each computed from its index in whole
// nanoseconds, so the timeline never drifts however long it runs; at most
// one frame a slot. A frame waiting for no slot is shown at once (a tap
// after a rest answers in the same pass); one shown late in its slot leaves
// the next slot where it was, so a steady drag keeps the display's rate
// however late each wake-up comes. Where the renderer waits for vsync, the
// present itself waits for the refresh, and this timeline at the display's
// rate still gives one frame each.
class NXFramePacer {
public:
    using Nanoseconds = int64_t;
    NXFramePacer(int hz, Nanoseconds origin);

    // Whether a frame may be shown at `now`.
    bool frameDue(Nanoseconds now) const { return now >= next_; }
    // A frame was shown at `now`: the next waits for the slot after the one
    // `now` lies in.
    void frameShown(Nanoseconds now);
    // The start of slot k.
    Nanoseconds slot(int64_t k) const;
    // The time from `now` until a frame is due again (0: due).
    Nanoseconds untilDue(Nanoseconds now) const { return now >= next_ ? 0 : next_ - now; }

    // How long the window's loop may sleep after a frame, besides its events
    // and timers, before the window needs a look: until the next slot while
    // views have marks waiting (a view that moves on the clock marks itself
    // as it draws), else until the status bar's clock shows its next minute
    // (infinity without a status bar).
    NSTimeInterval restBound(UIWindow& window, Nanoseconds now) const;

    // One look at the key window before its loop sleeps at most `seconds`,
    // as the desktop window takes it: when a frame is due, `show` draws and
    // presents the window's marked part (whether anything was drawn) and the
    // sleep ends by the rest bound; when none is due, by the next slot, since
    // something may change meanwhile. The seconds the loop may sleep.
    NSTimeInterval lookBeforeSleep(UIWindow* window, Nanoseconds now, NSTimeInterval seconds,
                                   const std::function<bool(UIWindow&)>& show);

private:
    int64_t hz_;
    Nanoseconds origin_;
    Nanoseconds next_;
};
