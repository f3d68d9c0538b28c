#include "platform/uikit/NXMotion.h"

#include <algorithm>
#include <cmath>

namespace {

// The fall of speed per second for a share kept per millisecond.
double perSecond(CGFloat rate) { return rate > 0 && rate < 1 ? -1000 * std::log(rate) : 0; }

// A cubic Bézier from 0 to 1 with inner control values a and b, at s.
double bezier(double a, double b, double s)
{
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

}  // namespace

NXMotion NXMotion::decay(CGPoint from, CGPoint velocity, CGFloat rate)
{
    const double speed = std::hypot(velocity.x, velocity.y), k = perSecond(rate);
    NXMotion m(Kind::Decay, from, from);
    m.rate_ = k;
    m.seconds_ = k > 0 && speed > kSlowestSpeed ? std::log(speed / kSlowestSpeed) / k : 0;
    if (m.seconds_ > 0) {
        const double travelled = (1 - std::exp(-k * m.seconds_)) / k;
        m.to_ = CGPointMake(from.x + velocity.x * travelled, from.y + velocity.y * travelled);
    }
    return m;
}

NXMotion NXMotion::decayOnto(CGPoint from, CGPoint to, double speed, CGFloat rate)
{
    NXMotion m(Kind::Decay, from, to);
    m.rate_ = perSecond(rate);
    m.seconds_ = m.rate_ > 0 && speed > kSlowestSpeed ? std::log(speed / kSlowestSpeed) / m.rate_ : 0;
    return m;
}

NXMotion NXMotion::spring(CGPoint from, CGPoint to, CGPoint velocity)
{
    NXMotion m(Kind::Spring, from, to);
    m.velocity_ = velocity;
    m.rate_ = kSpringRate;
    return m;
}

NXMotion NXMotion::ease(CGPoint from, CGPoint to, double seconds, NXEase pace)
{
    NXMotion m(Kind::Ease, from, to);
    m.seconds_ = seconds;
    m.pace_ = pace;
    return m;
}

double NXMotion::share(double t) const
{
    if (t >= seconds_) return 1;
    if (t <= 0) return 0;
    if (kind_ == Kind::Ease) return eased(t / seconds_, pace_);
    return (1 - std::exp(-rate_ * t)) / (1 - std::exp(-rate_ * seconds_));
}

CGPoint NXMotion::at(double t) const
{
    if (kind_ == Kind::Spring) {
        const double fade = std::exp(-rate_ * t);
        const auto axis = [&](CGFloat x0, CGFloat v0) { return static_cast<CGFloat>((x0 + (v0 + rate_ * x0) * t) * fade); };
        return CGPointMake(to_.x + axis(from_.x - to_.x, velocity_.x), to_.y + axis(from_.y - to_.y, velocity_.y));
    }
    const auto s = static_cast<CGFloat>(share(t));
    return CGPointMake(from_.x + (to_.x - from_.x) * s, from_.y + (to_.y - from_.y) * s);
}

CGPoint NXMotion::velocityAt(double t) const
{
    if (kind_ == Kind::Decay && t < seconds_) {
        const auto k = static_cast<CGFloat>(rate_ * std::exp(-rate_ * t) / (1 - std::exp(-rate_ * seconds_)));
        return CGPointMake((to_.x - from_.x) * k, (to_.y - from_.y) * k);
    }
    if (kind_ == Kind::Spring) {
        // d/dt of (x0 + (v0 + k x0) t) e^(-kt): (v0 - k (v0 + k x0) t) e^(-kt).
        const double fade = std::exp(-rate_ * t);
        const auto axis = [&](CGFloat x0, CGFloat v0) { return static_cast<CGFloat>((v0 - rate_ * (v0 + rate_ * x0) * t) * fade); };
        return CGPointMake(axis(from_.x - to_.x, velocity_.x), axis(from_.y - to_.y, velocity_.y));
    }
    return CGPointZero;
}

bool NXMotion::turnedBy(double t) const { return kind_ != Kind::Spring || rate_ * t >= 1; }

bool NXMotion::endsBy(double t) const
{
    if (kind_ != Kind::Spring) return t >= seconds_ - 1e-9;
    const CGPoint p = at(t);
    return turnedBy(t) && std::fabs(p.x - to_.x) < 0.5 && std::fabs(p.y - to_.y) < 0.5;
}

CGFloat NXMotion::band(CGFloat pull, CGFloat dimension)
{
    if (dimension <= 0) return 0;
    const CGFloat x = std::fabs(pull);
    return std::copysign((1 - 1 / (x * kRubberBandCoefficient / dimension + 1)) * dimension, pull);
}

CGFloat NXMotion::unband(CGFloat shown, CGFloat dimension)
{
    if (dimension <= 0) return 0;
    const CGFloat b = std::min<CGFloat>(std::fabs(shown), dimension * 0.99);
    return std::copysign(b / (kRubberBandCoefficient * (1 - b / dimension)), shown);
}

double NXMotion::eased(double share, NXEase pace)
{
    share = std::clamp(share, 0.0, 1.0);
    double x1 = 0, x2 = 1;  // the control points' times; their values are 0 and 1 in every curve
    switch (pace) {
    case NXEase::Linear: return share;
    case NXEase::EaseIn: x1 = 0.42, x2 = 1; break;
    case NXEase::EaseOut: x1 = 0, x2 = 0.58; break;
    case NXEase::EaseInOut: x1 = 0.42, x2 = 0.58; break;
    }
    // The curve's parameter whose time is the share, by halving: the time rises with it.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(x1, x2, mid) < share ? lo : hi) = mid;
    }
    return bezier(0, 1, (lo + hi) / 2);
}
