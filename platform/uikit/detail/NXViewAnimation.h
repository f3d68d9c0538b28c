#pragma once
// How a view animation holds the views whose values change in its block and
// moves what is drawn of them (UIView's presentation) on the frame clock,
// and lays its transition's curl in place of its view.

#include <memory>

class NXPageCurl;
class UIView;

class NXViewAnimation {
public:
    // Before a change of a value an animation moves: inside an open
    // animation block, with animations on, the view is held where it is
    // drawn now, to move from there to its new values once the block is
    // committed. False outside a block: the change is drawn at once.
    static bool capture(UIView& view);
    // The view drawn `share` of the way, or let go at its values, when the
    // animation `by` still moves it (a later one may have taken it over).
    static void show(UIView& view, unsigned long long by, double share);
    static void end(UIView& view, unsigned long long by);
    // Whether the animation `by` moves the view.
    static bool holds(const UIView& view, unsigned long long by);
    // The curl drawn in place of the view from now on; shown at a share of
    // its way, and taken away, while it is still the view's (a later
    // transition of the view may have taken its place).
    static void beginCurl(UIView& view, std::shared_ptr<NXPageCurl> curl);
    static void showCurl(UIView& view, NXPageCurl& curl, double share);
    static void endCurl(UIView& view, const NXPageCurl* curl);
};
