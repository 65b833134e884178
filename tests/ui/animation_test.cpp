/*
 * Checks animation curves, and the values they drive, against known mathematics. A value is given
 * a target and a curve at a stated time, then asked for its position or velocity at later times,
 * so no clock is involved. A new target given on the way must carry on from the position and speed
 * reached.
 */
#include "ui/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tw::ui;

namespace {

TEST(Spring, CoefficientsFollowResponseAndDamping) {
    const auto a = Animation::spring(0.4, 0.75);
    // For a response of 0.4 and a fraction of 0.75 the stiffness is about 15.71 squared, or 246.7,
    // and the damping about 23.6.
    EXPECT_NEAR(a.stiffness(), std::pow(2 * std::numbers::pi / 0.4, 2), 1e-9);
    EXPECT_NEAR(a.damping(), 4 * std::numbers::pi * 0.75 / 0.4, 1e-9);
}

// Released from rest at 100 towards 0: the textbook solutions.
TEST(Spring, MatchesClosedForm) {
    struct Case {
        double response, fraction;
    };
    // One case each for damping below, at and above critical, as each has its own formula below.
    for (const Case c : {Case{0.4, 0.75}, Case{0.5, 1.0}, Case{0.3, 1.6}}) {
        const auto curve = Animation::spring(c.response, c.fraction);
        AnimatedValue v({100});
        v.retarget({0}, &curve, 0);
        const double w = 2 * std::numbers::pi / c.response, z = c.fraction;
        for (double t : {0.02, 0.1, 0.25, 0.5}) {
            double expected;
            if (z < 1) {
                const double wd = w * std::sqrt(1 - z * z);
                expected = 100 * std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t));
            } else if (z == 1) {
                expected = 100 * (1 + w * t) * std::exp(-w * t);
            } else {
                const double s = w * std::sqrt(z * z - 1);
                const double r1 = -z * w + s, r2 = -z * w - s;
                expected = 100 * (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
            }
            EXPECT_NEAR(v.value(t)[0], expected, 1e-6) << c.response << "/" << c.fraction << " at " << t;
        }
        EXPECT_FALSE(v.isMoving(5));
        // Exactly 0, not merely near it: a spring that has settled rests on its target.
        EXPECT_EQ(v.value(5)[0], 0);
    }
}

TEST(Spring, RetargetKeepsPositionAndVelocity) {
    const auto curve = Animation::spring(0.4, 0.75);
    AnimatedValue v({0});
    v.retarget({100}, &curve, 0);
    const double x = v.value(0.1)[0], dx = v.velocity(0.1)[0];
    // Retargeted at the same time as it was measured, so both readings must agree across the
    // change.
    v.retarget({-50}, &curve, 0.1);
    EXPECT_NEAR(v.value(0.1)[0], x, 1e-9);
    EXPECT_NEAR(v.velocity(0.1)[0], dx, 1e-9);
    // Still heading up for a moment (the old velocity), then turning back.
    EXPECT_GT(v.value(0.11)[0], x);
    EXPECT_LT(v.value(0.6)[0], 0);
}

TEST(Ease, BezierCurvesAndDuration) {
    const auto inOut = Animation::easeInOut(0.25);
    EXPECT_NEAR(inOut.easeProgress(0.5), 0.5, 1e-6);
    EXPECT_LT(inOut.easeProgress(0.25), 0.25);
    EXPECT_GT(Animation::easeOut(1).easeProgress(0.25), 0.25);
    AnimatedValue v({1, 0});
    v.retarget({0, 10}, &inOut, 0);
    EXPECT_TRUE(v.isMoving(0.2));
    EXPECT_NEAR(v.value(0.125)[0], 0.5, 1e-6);
    // At the full duration each component is exactly its target.
    EXPECT_EQ(v.value(0.25), (std::vector<double>{0, 10}));
    EXPECT_FALSE(v.isMoving(0.25));
}

TEST(AnimatedValueTest, NoCurveJumps) {
    AnimatedValue v({3});
    v.retarget({7}, nullptr, 1);
    EXPECT_EQ(v.value(1)[0], 7);
    EXPECT_FALSE(v.isMoving(1));
}

} // namespace
