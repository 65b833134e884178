#pragma once

#include "platform/main_queue.h"

#include <vector>

namespace tw::ui {

// A timing curve: a spring (response, damping fraction) or a cubic-Bézier
// ease over a fixed duration.
class Animation {
public:
    static Animation spring(double response, double dampingFraction, double blendDuration = 0);
    static Animation bezier(double x1, double y1, double x2, double y2, Seconds duration);
    static Animation linear(Seconds duration) { return bezier(0, 0, 1, 1, duration); }
    static Animation easeOut(Seconds duration) { return bezier(0, 0, 0.58, 1, duration); }
    static Animation easeInOut(Seconds duration) { return bezier(0.42, 0, 0.58, 1, duration); }

    // Starts `seconds` after the change that it animates:
    //   Animation::easeOut(0.3).delay(0.5)
    Animation delay(Seconds seconds) const;
    // Runs again and again while its view shows (an ease; a spring runs
    // once): back and forth, or from the start each time; `pause` holds
    // still before each run. It stops when the view disappears or the
    // animated value gets a new target. Spectrum bars, a marquee:
    //   .animation(Animation::easeInOut(0.4).repeatForever(), playing)
    //   .animation(Animation::linear(6).repeatForever(false, 2), titleWidth)
    Animation repeatForever(bool autoreverses = true, Seconds pause = 0) const;
    Animation repeatCount(int count, bool autoreverses = true, Seconds pause = 0) const;

    bool isSpring() const { return spring_; }
    bool repeats() const { return repeat_ != 0; }
    bool isForever() const { return repeat_ < 0; }
    double response() const { return response_; }
    double dampingFraction() const { return damping_; }
    double blendDuration() const { return blend_; }
    Seconds duration() const { return duration_; }
    bool operator==(const Animation&) const = default;

    // Spring coefficients for a unit mass.
    double stiffness() const;
    double damping() const;

    // Ease progress (0…1) at fraction t of the duration.
    double easeProgress(double t) const;

private:
    bool spring_ = true;
    double response_ = 0.55, damping_ = 0.825, blend_ = 0;
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
    Seconds duration_ = 0.35;
    Seconds delay_ = 0, pause_ = 0;
    int repeat_ = 0; // runs after the first; < 0: for ever
    bool autoreverses_ = false;
    friend class AnimatedValue;
};

// Displacement and velocity of a unit-mass spring released at displacement
// x0 with velocity v0, after t seconds (closed form).
struct SpringState {
    double x = 0, v = 0;
};
SpringState springAt(double stiffness, double damping, double x0, double v0, Seconds t);

// One animatable value of any dimension (a scalar, a point, a rect, a colour).
class AnimatedValue {
public:
    explicit AnimatedValue(std::vector<double> value = {}) : target_(std::move(value)), from_(target_) {}

    // Moves to `target`, with `curve` from the value presented at `now`
    // (keeping its velocity when the curve is a spring), or at once.
    void retarget(const std::vector<double>& target, const Animation* curve, Seconds now);
    std::vector<double> value(Seconds now) const;
    std::vector<double> velocity(Seconds now) const;
    const std::vector<double>& target() const { return target_; }
    bool isMoving(Seconds now) const;
    // Stands at its target from now on.
    void finish() const {
        from_ = target_;
        v0_.assign(target_.size(), 0);
        animating_ = false;
    }

private:
    std::vector<double> raw(Seconds now) const;
    double easeAt(Seconds t) const;

    std::vector<double> target_;
    // A motion found over stands at its target from then on: a settled
    // spring is not worked out again on every question.
    mutable std::vector<double> from_, v0_;
    mutable bool animating_ = false;
    Animation curve_;
    Seconds start_ = 0;
};

} // namespace tw::ui
