#include "platform/manual_main_queue.h"
#include "support/test_host.h"
#include "ui/marquee.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::ui;

namespace {

TEST(MarqueeOffset, RestsThenMovesOnePassAndStartsAgain) {
    MarqueeStyle s; // 30 points a second, 1.6 s of rest, 40 points apart
    const double width = 300; // one pass moves 340 points in 11.33 s
    struct Point {
        Seconds at;
        double offset;
    };
    const Point points[] = {{0, 0},          {1.0, 0},           {1.6, 0},
                            {1.6 + 5, -150}, {1.6 + 340.0 / 30 - 1e-9, -340}, {1.6 + 340.0 / 30 + 0.5, 0},
                            {2 * (1.6 + 340.0 / 30) + 1.0, 0}, {2 * (1.6 + 340.0 / 30) + 2.6, -30}};
    for (const Point& p : points) EXPECT_NEAR(marqueeOffset(p.at, width, s), p.offset, 1e-6) << p.at;
    EXPECT_EQ(marqueeOffset(std::numeric_limits<double>::quiet_NaN(), width, s), 0);
    s.speed = 0;
    EXPECT_EQ(marqueeOffset(5, width, s), 0);
}

struct MarqueeTest : ::testing::Test {
    ManualMainQueue queue;
    QString text;
    double boxWidth = 100;
    int builds = 0;

    std::unique_ptr<TestHost> host() {
        // Fixed measurer: each character of a 10-point text is 5 points wide.
        MarqueeStyle style;
        style.text.size = 10;
        auto h = std::make_unique<TestHost>(
            queue,
            [this, style](BuildContext& c) {
                ++builds;
                return marquee(c, "m", text, style).frame(boxWidth, std::nullopt);
            },
            QSizeF(200, 30));
        h->advance(0);
        return h;
    }
};

TEST_F(MarqueeTest, TextThatFitsStandsStillAndAsksForNoFrames) {
    for (int chars : {10, 20}) { // 50 points, and 100 points in a 100-point box
        text = QString(chars, QChar('a'));
        auto h = host();
        EXPECT_TRUE(h->exists("m.still"));
        EXPECT_FALSE(h->exists("m.scrolling"));
        EXPECT_EQ(h->frame("m.still").left(), h->frame("m").left());
        EXPECT_EQ(h->frame("m").height(), 18);
        EXPECT_FALSE(h->host().isAnimating());
        const int before = builds;
        h->advance(5);
        EXPECT_EQ(builds, before);
        EXPECT_EQ(queue.pendingCount(), 0);
    }
}

TEST_F(MarqueeTest, ScrollsOnlyWhenMoreThanAPointWiderThanItsBox) {
    struct Case {
        int chars;
        double size; // characters are half their size wide
        bool scrolls;
    };
    for (const Case& c : {Case{101, 2, false}, Case{203, 1, true}}) { // 101 and 101.5 points in 100
        text = QString(c.chars, QChar('b'));
        MarqueeStyle style;
        style.text.size = c.size;
        TestHost h(queue, [&](BuildContext& ctx) { return marquee(ctx, "m", text, style).frame(100, std::nullopt); },
                   QSizeF(200, 30));
        h.advance(0);
        EXPECT_EQ(h.exists("m.scrolling"), c.scrolls) << c.chars;
    }
}

TEST_F(MarqueeTest, LongTextScrollsAPixelARepaintAndRestartsWhenItChanges) {
    text = QString(40, QChar('c')); // 200 points in a 100-point box
    auto h = host();
    ASSERT_TRUE(h->exists("m.scrolling"));
    EXPECT_LE(h->frame("m").width(), 100);
    // 30 points a second: a repaint a device pixel, nothing rebuilt.
    int repaints = 0;
    QObject::connect(&h->host(), &ViewHost::needsDisplayIn, [&] { ++repaints; });
    for (double ratio : {1.0, 2.0}) {
        h->host().setDevicePixelRatio(ratio);
        h->advance(0);
        repaints = 0;
        const int rebuilt = builds;
        h->advance(1);
        EXPECT_NEAR(repaints, 30 * ratio, 1) << ratio;
        EXPECT_EQ(builds, rebuilt);
    }
    const Seconds start = h->host().state("m.start", -1).toDouble();
    EXPECT_GE(start, 0);

    // Later the passes run on from the same start; a new text starts them again.
    h->advance(3);
    EXPECT_EQ(h->host().state("m.start", -1).toDouble(), start);
    text = QString(40, QChar('d'));
    h->host().setNeedsRebuild();
    h->advance(0);
    h->advance(0);
    EXPECT_NEAR(h->host().state("m.start", -1).toDouble(), queue.clock().monotonic(), 1e-9);

    // Back to a short text: it stands still and the repaints stop.
    text = "short";
    h->host().setNeedsRebuild();
    h->advance(0);
    h->advance(0);
    EXPECT_TRUE(h->exists("m.still"));
    h->advance(0.1);
    repaints = 0;
    h->advance(1);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(queue.pendingCount(), 0);
}

} // namespace
