#pragma once
// A view animation's curl transition as it is drawn in place of the view:
// two pictures of the view, as it looked before the block changed it and as
// it looks after. Curling up, the picture before is a page that lifts away
// from its lower edge, its bottom right corner first, rolling round a
// cylinder until it has left the view, and shows the picture after beneath
// it; curling down, the picture after comes down from above and unrolls
// over the one before, the same motion played back. The rolled part shows
// the paper's back, pale and shaded by how it turns, with the page's content
// faint and mirrored through it, and casts a shadow on what it uncovers.

#include <memory>

#include "platform/uikit/CoreGraphics.h"

class UIImage;

class NXPageCurl {
public:
    enum class Way { Up, Down };
    NXPageCurl(Way way, std::shared_ptr<UIImage> before, std::shared_ptr<UIImage> after);

    // How far the transition has come: 0 shows the view before, 1 after.
    double share() const { return share_; }
    void setShare(double share) { share_ = share; }
    // The curl at its share over the bounds, which the pictures fill; nothing
    // is drawn outside them.
    void draw(CGContextRef context, CGRect bounds) const;

private:
    Way way_;
    std::shared_ptr<UIImage> before_, after_;
    double share_ = 0;
};
