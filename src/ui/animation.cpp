/*
 * Describes timing curves and moves values along them. The modifiers of an Animation return
 * changed copies, and an AnimatedValue keeps start values, target, curve and start time, from
 * which it works out its position for whatever time is asked, with no stepping per frame.
 * retarget() begins a motion, and isMoving() decides when it is over. That query is const but ends
 * a finished motion for good, so times should not run backwards between calls.
 */
#include "ui/animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw::ui {

namespace {
// Both limits are fractions of the distance travelled; isMoving() scales them.
constexpr double settleDistance = 1e-3;
constexpr double settleSpeed = 1e-2;

double cubic(double a, double b, double t) {
    // One coordinate of a Bézier from 0 to 1 with control values a and b.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
} // namespace

Animation Animation::spring(double response, double dampingFraction, double blendDuration) {
    Animation a;
    a.spring_ = true;
    // The floor keeps stiffness() and damping() from dividing by zero.
    a.response_ = std::max(response, 1e-3);
    a.damping_ = std::max(dampingFraction, 0.0);
    a.blend_ = blendDuration;
    a.duration_ = 0;
    return a;
}

Animation Animation::bezier(double x1, double y1, double x2, double y2, Seconds duration) {
    Animation a;
    a.spring_ = false;
    // Control x values within 0…1 keep x(s) monotonic, which the bisection in easeProgress()
    // relies on. The y values stay free, so a curve may overshoot its target.
    a.x1_ = std::clamp(x1, 0.0, 1.0);
    a.y1_ = y1;
    a.x2_ = std::clamp(x2, 0.0, 1.0);
    a.y2_ = y2;
    a.duration_ = std::max(duration, 0.0);
    return a;
}

Animation Animation::delay(Seconds seconds) const {
    Animation a = *this;
    // Replaces an earlier delay rather than adding to it.
    a.delay_ = std::max(0.0, seconds);
    return a;
}

Animation Animation::repeatForever(bool autoreverses, Seconds pause) const {
    return repeatCount(-1, autoreverses, pause);
}

Animation Animation::repeatCount(int count, bool autoreverses, Seconds pause) const {
    Animation a = *this;
    // A spring has no fixed length to repeat, and easeAt() divides by the duration.
    if (a.spring_ || a.duration_ <= 0) return a;
    // Holds the runs after the first: a count of 3 stores 2, while 0 and 1 both store 0, a single
    // run.
    a.repeat_ = count < 0 ? -1 : std::max(0, count - 1);
    a.autoreverses_ = autoreverses;
    a.pause_ = std::max(0.0, pause);
    return a;
}

double Animation::stiffness() const {
    const double w = 2 * std::numbers::pi / response_;
    return w * w;
}

// Twice the damping fraction times the angular frequency. With response 0.5 and fraction 1 this is
// about 25.1, which is 2·√stiffness(), so springAt() gets the fraction 1 back.
double Animation::damping() const { return 4 * std::numbers::pi * damping_ / response_; }

double Animation::easeProgress(double t) const {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // Solve x(s) = t for s by bisection (x is monotonic for x1, x2 in 0…1).
    double lo = 0, hi = 1, s = t;
    // Forty halvings narrow s to about 1e-12. For linear() x and y are the same function of s, so
    // the result is t itself.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (cubic(x1_, x2_, s) < t) lo = s; else hi = s;
    }
    return cubic(y1_, y2_, s);
}

// Solves the motion around a rest position of 0, with one formula each for critical, under- and
// overdamping. Needs k above zero.
SpringState springAt(double k, double c, double x0, double v0, Seconds t) {
    const double w0 = std::sqrt(k);
    const double zeta = c / (2 * w0);
    // The other two formulas divide by a term that vanishes as zeta nears 1, so a narrow band
    // around it uses the critical form.
    if (std::abs(zeta - 1) < 1e-6) {
        const double b = v0 + w0 * x0;
        const double e = std::exp(-w0 * t);
        return {(x0 + b * t) * e, (b - w0 * (x0 + b * t)) * e};
    }
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double a = zeta * w0;
        // Chosen so that the speed at t = 0 comes out as v0.
        const double b = (v0 + a * x0) / wd;
        const double e = std::exp(-a * t);
        const double cs = std::cos(wd * t), sn = std::sin(wd * t);
        const double x = e * (x0 * cs + b * sn);
        const double v = e * ((-a) * (x0 * cs + b * sn) + (-x0 * wd * sn + b * wd * cs));
        return {x, v};
    }
    const double s = w0 * std::sqrt(zeta * zeta - 1);
    // Both rates are negative, so both terms decay; c1 and c2 split the motion to match x0 and v0
    // at the start.
    const double r1 = -zeta * w0 + s, r2 = -zeta * w0 - s;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

void AnimatedValue::retarget(const std::vector<double>& target, const Animation* curve, Seconds now) {
    // An unchanged target leaves a running animation alone, whatever curve
    // this rebuild carries: unrelated rebuilds must not snap it to its end.
    if (target == target_) return;
    // Jumps at once when there is no curve, when an ease has no length, or when the dimensions
    // differ and the components cannot be paired. A spring's duration is 0 as well, hence the
    // isSpring() test.
    if (!curve || target.size() != target_.size() || (curve->isSpring() == false && curve->duration() <= 0)) {
        target_ = target;
        from_ = target;
        v0_.assign(target.size(), 0);
        animating_ = false;
        return;
    }
    // Position and speed must be read before any field below changes, since both are worked out
    // from the old start, target and curve.
    const bool moving = isMoving(now);
    auto position = moving ? raw(now) : target_;
    auto speed = moving ? velocity(now) : std::vector<double>(target.size(), 0.0);
    from_ = std::move(position);
    v0_ = std::move(speed);
    if (!curve->isSpring()) std::fill(v0_.begin(), v0_.end(), 0.0);
    target_ = target;
    curve_ = *curve;
    start_ = now;
    animating_ = true;
}

std::vector<double> AnimatedValue::value(Seconds now) const {
    if (!isMoving(now)) return target_;
    return raw(now);
}

// Progress of an ease, repeats included.
double AnimatedValue::easeAt(Seconds t) const {
    // t counts from the end of the delay.
    const Animation& c = curve_;
    if (!c.repeats()) return c.easeProgress(t / c.duration());
    const double cycle = c.pause_ + c.duration_;
    const double k = std::floor(t / cycle);
    if (!c.isForever() && k > c.repeat_) return 1;
    // Each cycle is the pause, then the run. With pause 2, duration 6 and t = 11, k is 1 and local
    // is (11 − 8 − 2) / 6 = 1/6; if reversing, this odd run plays back from 5/6. The clamp holds
    // still during the pause.
    const double local = std::clamp((t - k * cycle - c.pause_) / c.duration_, 0.0, 1.0);
    const bool back = c.autoreverses_ && std::fmod(k, 2.0) >= 1;
    return back ? c.easeProgress(1 - local) : c.easeProgress(local);
}

std::vector<double> AnimatedValue::raw(Seconds now) const {
    if (!animating_) return target_;
    const Seconds t = now - start_ - curve_.delay_;
    if (t < 0) return from_;
    std::vector<double> out(target_.size());
    const double p = curve_.isSpring() ? 0 : easeAt(t);
    for (size_t i = 0; i < out.size(); ++i) {
        if (curve_.isSpring()) {
            // The spring works on the displacement from the target, so each component is solved
            // around 0 and shifted back.
            const auto s = springAt(curve_.stiffness(), curve_.damping(), from_[i] - target_[i], v0_[i], t);
            out[i] = target_[i] + s.x;
        } else {
            out[i] = from_[i] + (target_[i] - from_[i]) * p;
        }
    }
    return out;
}

// An ease reports zero speed, so a spring that takes over from one starts at rest.
std::vector<double> AnimatedValue::velocity(Seconds now) const {
    std::vector<double> out(target_.size(), 0.0);
    if (!animating_) return out;
    const Seconds t = now - start_ - curve_.delay_;
    // A spring still waiting out its delay reports the speed it inherited, so another retarget
    // before it starts does not lose it.
    if (t < 0) return v0_.size() == out.size() && curve_.isSpring() ? v0_ : out;
    if (curve_.isSpring()) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = springAt(curve_.stiffness(), curve_.damping(), from_[i] - target_[i], v0_[i], t).v;
    }
    return out;
}

bool AnimatedValue::isMoving(Seconds now) const {
    if (!animating_) return false;
    const Seconds t = now - start_ - curve_.delay_;
    if (t < 0) return true;
    if (!curve_.isSpring()) {
        if (curve_.isForever()) return true;
        // For example, repeatCount(3) with duration 0.4 and pause 0.1 lasts 3 × 0.5 = 1.5 seconds.
        const double runs = 1 + curve_.repeat_;
        if (t < runs * (curve_.pause_ + curve_.duration_)) return true;
        finish();
        return false;
    }
    // The largest distance of any component, at least 1, sets the scale: a move of 200 settles
    // within 0.2 of the target at a speed of at most 2 per second.
    double span = 1;
    for (size_t i = 0; i < target_.size(); ++i) span = std::max(span, std::abs(from_[i] - target_[i]));
    const double k = curve_.stiffness(), c = curve_.damping();
    for (size_t i = 0; i < target_.size(); ++i) {
        const auto s = springAt(k, c, from_[i] - target_[i], v0_[i], t);
        // Position alone would not do: a bouncing spring passes its target at speed.
        if (std::abs(s.x) > settleDistance * span || std::abs(s.v) > settleSpeed * span) return true;
    }
    finish();
    return false;
}

} // namespace tw::ui
