#pragma once
// The window's picture as the desktop window keeps it in its texture: drawn
// whole once, then only the parts the views marked as changed, wherever the
// window would show a frame. Wherever it is looked at, it must be the picture
// a full drawing of the window gives: a view that changed what it shows
// without marking it leaves old pixels here, as it would on the screen.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/uikit/NXFrame.h"

namespace tour {

class KeptFrame {
public:
    // Pixels per point: the desktop window's own.
    static constexpr CGFloat kScale = 2;

    // The window's marked part drawn into the kept picture, as at a frame
    // shown (the whole window the first time, or when another window is
    // driven).
    void present(UIWindow* window);
    // A frame shown, then the kept picture held against a full drawing of
    // the window: "" when they are alike (each pixel's components within the
    // few units cairo's clipped drawing may give); else the rectangle of the
    // differing pixels in window points, with a picture of the difference
    // written to the path (those pixels magenta over the full drawing,
    // dimmed). The kept picture is then the full one, so that one missed
    // change is named once.
    std::string differenceFromFullDrawing(UIWindow* window, const std::filesystem::path& picture);

private:
    UIWindow* window_ = nullptr;
    std::unique_ptr<NXFrame> frame_;
};

}  // namespace tour
