#pragma once
// How things move on their own on the phone, with the platform's figures
// held once: a glide that slows by the deceleration rate, a spring back onto
// a place, the rubber band past an edge and an eased move over a set time.
// A motion is a path over the seconds since it began; what moves reads its
// place at each frame of NXFrameClock.

#include "platform/uikit/UIGeometry.h"

// The share of its speed a flung scroll view keeps per millisecond (docs:
// UIScrollView.DecelerationRate, normal 0.998, fast 0.99).
constexpr CGFloat UIScrollViewDecelerationRateNormal = 0.998;
constexpr CGFloat UIScrollViewDecelerationRateFast = 0.99;

// The pace of an eased move, as the platform's named timing functions
// (docs: CAMediaTimingFunction, the cubic Bézier curves from (0, 0) to
// (1, 1) with control points ease in (0.42, 0) (1, 1), ease out (0, 0)
// (0.58, 1), ease in and out (0.42, 0) (0.58, 1)).
enum class NXEase { Linear, EaseIn, EaseOut, EaseInOut };

class NXMotion {
public:
    // A glide ends when it moves slower than the eye follows (points per
    // second; measured on the device).
    static constexpr double kSlowestSpeed = 20;
    // The rubber band: a pull x past an edge over the dimension d shows
    // b = (1 - 1 / (x * c / d + 1)) * d, about half the pull near the edge
    // and less further on (docs: UIScrollView.bounces; the formula and c
    // measured on the device).
    static constexpr CGFloat kRubberBandCoefficient = 0.55;
    // How quickly content past an edge springs back (per second): critically
    // damped, content let go 40 points past an edge resting within about
    // half a second, as on the device.
    static constexpr double kSpringRate = 12;
    // A scrolling animation (docs: setContentOffset:animated: and paging
    // animate; about 0.3 s measured on the device).
    static constexpr double kScrollSeconds = 0.3;

    // From `from` at `velocity` (points per second), the speed falling as
    // rate^milliseconds, until it falls under kSlowestSpeed.
    static NXMotion decay(CGPoint from, CGPoint velocity, CGFloat rate);
    // The same fall of speed from `speed`, scaled to end on `to`: a glide
    // that comes to rest on a place near where a free one would (a wheel's row).
    static NXMotion decayOnto(CGPoint from, CGPoint to, double speed, CGFloat rate);
    // From `from` at `velocity` back onto `to`, critically damped.
    static NXMotion spring(CGPoint from, CGPoint to, CGPoint velocity);
    static NXMotion ease(CGPoint from, CGPoint to, double seconds, NXEase pace);

    CGPoint at(double t) const;
    CGPoint velocityAt(double t) const;
    CGPoint to() const { return to_; }
    // Whether the motion has come to rest by t: a glide or an ease at its
    // end, a spring past its farthest point and within half a point of its place.
    bool endsBy(double t) const;
    // Whether a spring is past its farthest point (a glide or an ease always is).
    bool turnedBy(double t) const;

    // How far content shows past an edge for a pull past it over a
    // dimension, and the pull that shows it.
    static CGFloat band(CGFloat pull, CGFloat dimension);
    static CGFloat unband(CGFloat shown, CGFloat dimension);
    // How far along an eased move is at a share of its time.
    static double eased(double share, NXEase pace);

private:
    enum class Kind { Decay, Spring, Ease };
    NXMotion(Kind kind, CGPoint from, CGPoint to) : kind_(kind), from_(from), to_(to) {}
    // Along the way from `from` to `to` at t, 0 to 1 (a spring's is its share left).
    double share(double t) const;

    Kind kind_;
    CGPoint from_, to_;
    CGPoint velocity_{};
    double rate_ = 0;  // a glide's fall of speed per second, a spring's rate
    double seconds_ = 0;
    NXEase pace_ = NXEase::Linear;
};
