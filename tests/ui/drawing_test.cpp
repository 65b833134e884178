#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/tree_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

struct DrawingTest : ::testing::Test {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
};

bool inked(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 128; }

// Paints `part` of the host's view anew over a picture of it.
void paintPart(ViewHost& host, QImage& shown, const QRectF& part) {
    QPainter p(&shown);
    p.setClipRect(part.toAlignedRect());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(part, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    host.render(p, part);
}

// The largest difference of red or alpha between two pictures of one size.
int worstDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST_F(DrawingTest, DashesTrimsRotationAndTheNonZeroRule) {
    Stroke dashed;
    dashed.width = 2;
    dashed.dashes = {4, 4};
    Stroke ring;
    ring.width = 4;
    // Two rectangles drawn the same way round overlap in the middle: filled
    // by the non-zero rule, a hole by the even-odd one.
    const auto overlap = ShapeSpec::custom([](const QRectF& r, const std::vector<double>&) {
        QPainterPath p;
        p.addRect(r.adjusted(0, 0, -r.width() / 3, 0));
        p.addRect(r.adjusted(r.width() / 3, 0, 0, 0));
        return p;
    });
    TestHost host(queue,
                  [&](BuildContext&) {
                      return vstack({strokedShape(ShapeSpec::custom([](const QRectF& r, const std::vector<double>&) {
                                                      QPainterPath p;
                                                      p.moveTo(r.left(), r.center().y());
                                                      p.lineTo(r.right(), r.center().y());
                                                      return p;
                                                  }),
                                                  dashed)
                                         .frame(80, 4),
                                     // A quarter ring from the top, clockwise (turned by -90°).
                                     strokedShape(ShapeSpec::circle(), ring).trim(0, 0.25).rotationEffect(-90).frame(40, 40),
                                     color(Qt::white).frame(40, 6).rotationEffect(90).frame(40, 40),
                                     shape(overlap, Fill::solid(Qt::white)).frame(60, 10),
                                     shape(overlap.withFillRule(Qt::OddEvenFill), Fill::solid(Qt::white)).frame(60, 10)},
                                    0)
                          .frame(100, 200, align::top);
                  },
                  {100, 200});
    const QImage img = host.render();
    // Dashes: 4 on, 4 off along the line at y = 2 from x = 10.
    EXPECT_TRUE(inked(img, 12, 2));
    EXPECT_FALSE(inked(img, 16, 2));
    EXPECT_TRUE(inked(img, 20, 2));
    // The ring: drawn from 12 o'clock to 3 o'clock only.
    const QPoint c(50, 4 + 20);
    EXPECT_TRUE(inked(img, c.x() + 13, c.y() - 13));  // between 12 and 3
    EXPECT_FALSE(inked(img, c.x() - 13, c.y() + 13)); // between 6 and 9
    EXPECT_FALSE(inked(img, c.x() - 13, c.y() - 13)); // between 9 and 12
    // The bar turned upright.
    EXPECT_TRUE(inked(img, 50, 44 + 5));
    EXPECT_FALSE(inked(img, 35, 44 + 20));
    // Non-zero fills the overlap; even-odd leaves it open.
    EXPECT_TRUE(inked(img, 50, 84 + 5));
    EXPECT_FALSE(inked(img, 50, 94 + 5));
    EXPECT_TRUE(inked(img, 25, 94 + 5));
}

// A struck-through text that wraps is struck on each of its lines.
TEST_F(DrawingTest, StruckTextIsStruckOnEveryLine) {
    TextStyle struck;
    struck.size = 10;
    struck.wraps = true;
    struck.lineLimit = 3;
    struck.strikeOut = true;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return text("Fill in the insurance forms and post them", struck, Qt::white)
                          .testTag("struck")
                          .frame(70, 60, align::topLeading);
                  },
                  {70, 60}, std::make_shared<QtTextMeasurer>());
    Element* e = host.find("struck");
    ASSERT_EQ(e->lines.size(), 3u);
    const QImage img = host.render(2.0);
    const QRectF r = host.frame("struck");
    const double line = r.height() / 3;
    for (int i = 0; i < 3; ++i) {
        // In each line's band one row of pixels is lit along the whole first
        // word: glyphs alone never are.
        int struckRows = 0;
        for (double y = r.top() + i * line; y < r.top() + (i + 1) * line; y += 0.5) {
            bool lit = true;
            for (double x = r.left() + 0.5; x < r.left() + 14 && lit; x += 0.5)
                lit = qAlpha(img.pixel((QPointF(x, y) * 2).toPoint())) > 60;
            if (lit) ++struckRows;
        }
        EXPECT_GE(struckRows, 1) << "line " << i;
    }
}

TEST_F(DrawingTest, AnUnchangedRebuildPaintsNothingAndAChangeOnlyItsArea) {
    QColor corner = Qt::white;
    QString label = "idle";
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({vstack({text(label).testTag("label"), color(Qt::gray).frame(100, 20)}),
                                     color(corner).frame(10, 10).testTag("corner")},
                                    align::topLeading)
                          .frame(300, 200, align::topLeading);
                  },
                  {300, 200});
    int whole = 0;
    std::vector<QRectF> parts;
    QObject::connect(&host.host(), &ViewHost::needsDisplay, [&] { ++whole; });
    QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [&](const QRectF& r) { parts.push_back(r); });
    host.host().rebuild();
    host.host().rebuild();
    EXPECT_EQ(whole, 0);
    EXPECT_TRUE(parts.empty());

    corner = Qt::red;
    host.host().rebuild();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(parts[0].contains(QRectF(0, 0, 10, 10)));
    EXPECT_LT(parts[0].width(), 20);
    EXPECT_FALSE(parts[0].contains(host.frame("label").center() + QPointF(0, 10)) && parts[0].height() > 40);

    label = "playing";
    host.host().rebuild();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[1].contains(host.frame("label")));
    EXPECT_LT(parts[1].width(), 300);
    EXPECT_EQ(whole, 0);
}

// A paint of only what changed, over the picture before, gives the picture
// a whole paint gives: inside a shadowed body with curved corners, with
// parts of the tree passed over and the shade drawn again from before. The
// bar reaches past the body: what the clip cuts off cannot change the
// shadow's outline, so it too repaints only its area.
TEST_F(DrawingTest, APaintOfWhatChangedGivesWhatAWholePaintGives) {
    double level = 0.3;
    const auto body = [](const QRectF& r, const std::vector<double>& v) {
        QPainterPath p;
        p.addRoundedRect(r, v[0], v[0]);
        return p;
    };
    TestHost host(queue,
                  [&](BuildContext&) {
                      Node bar = customPaint(
                                     [](QPainter& p, const QRectF& r, tw::Seconds, const std::vector<double>& v) {
                                         p.fillRect(QRectF(r.left(), r.top(), r.width() * v[0], r.height()), Qt::white);
                                     },
                                     {level}, level)
                                     .frame(60, 70);
                      Node content = vstack({text("Label", 10).testTag("label"), color(Qt::red).frame(30, 8), bar}, 6);
                      return zstack({zstack({color(Qt::black), content})
                                         .frame(160, 80)
                                         .clipShape(ShapeSpec::custom(body, {18}))
                                         .shadow(QColor(0, 0, 0, 140), 10, 0, 4)},
                                    align::top)
                          .frame(200, 120, align::top);
                  },
                  {200, 120}, std::make_shared<QtTextMeasurer>());
    std::vector<QRectF> parts;
    int wholes = 0;
    QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [&](const QRectF& r) { parts.push_back(r); });
    QObject::connect(&host.host(), &ViewHost::needsDisplay, [&] { ++wholes; });
    for (double ratio : {1.0, 2.0}) {
        QImage shown = host.render(ratio);
        host.render(ratio); // the shade is cast
        for (double next : {0.8, 0.5}) {
            level = next;
            parts.clear();
            wholes = 0;
            host.host().rebuild();
            ASSERT_EQ(wholes, 0);
            ASSERT_EQ(parts.size(), 1u);
            paintPart(host.host(), shown, parts[0]);
            EXPECT_LE(worstDifference(shown, host.render(ratio)), 2) << ratio << " " << next;
        }
    }
}

// What a node draws without animating counts in what the host compares:
// after each change, a paint of only the parts the host asked for gives the
// picture a whole paint gives, though no frame moved.
TEST_F(DrawingTest, EveryChangeOfWhatANodeDrawsIsRepainted) {
    // A sharp corner, cut off by a low miter limit.
    const ShapeSpec vee = ShapeSpec::custom([](const QRectF& r, const std::vector<double>&) {
        QPainterPath p;
        p.moveTo(r.center().x() - 10, r.top() + 5);
        p.lineTo(r.center().x(), r.top() + 30);
        p.lineTo(r.center().x() + 10, r.top() + 5);
        return p;
    });
    const auto ramp = [](QPointF start) { return Fill::linear({{0, Qt::white}, {1, Qt::black}}, start, {0, 1}); };
    struct Case {
        const char* name;
        std::function<Node(bool after)> view;
    };
    const std::vector<Case> cases = {
        {"a gradient moved vertically", [&](bool a) { return shape(ShapeSpec::rect(), ramp({0, a ? 0.5 : 0})).frame(60, 60); }},
        {"a stroke's miter limit",
         [&](bool a) { return strokedShape(vee, Stroke{.width = 8, .miterLimit = a ? 1.0 : 10.0}).frame(60, 60); }},
        {"a shape's outline",
         [](bool a) { return shape(a ? ShapeSpec::circle() : ShapeSpec::rect(), Fill::solid(Qt::white)).frame(60, 60); }},
        {"a clip's outline",
         [](bool a) { return color(Qt::white).frame(60, 60).clipShape(a ? ShapeSpec::circle() : ShapeSpec::rect()); }},
        {"a shadow's offset",
         [](bool a) { return color(Qt::white).frame(40, 40).shadow(Qt::red, 4, a ? 10 : 0, 0).frame(80, 80); }},
    };
    for (const auto& c : cases) {
        const auto view = [&](const bool& after) {
            return [&](BuildContext&) { return zstack({c.view(after)}).frame(100, 100); };
        };
        const bool changed = true;
        const QImage want = TestHost(queue, view(changed), {100, 100}).render();
        bool after = false;
        TestHost host(queue, view(after), {100, 100});
        QImage shown = host.render();
        EXPECT_GT(worstDifference(shown, want), 60) << c.name;
        std::vector<QRectF> parts;
        int wholes = 0;
        QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [&](const QRectF& r) { parts.push_back(r); });
        QObject::connect(&host.host(), &ViewHost::needsDisplay, [&] { ++wholes; });
        after = true;
        host.host().rebuild();
        if (wholes) shown = host.render();
        for (const QRectF& part : parts) paintPart(host.host(), shown, part);
        EXPECT_LE(worstDifference(shown, want), 2) << c.name;
    }
}

// A shadowed group inside a shadowed one, as the artwork's in the open
// notch: when music starts the inner group casts its first shade while the
// outer one, grown meanwhile, is painted. The outer's new shade is the one
// kept, whatever the inner did to the kept shades, and a paint after gives
// the same picture. The kept shades start with no room to spare.
TEST_F(DrawingTest, AShadowCastInsideAShadowedGroupKeepsTheOuterShade) {
    bool playing = false;
    TestHost host(queue,
                  [&](BuildContext&) {
                      const Node art = playing ? color(Qt::red).frame(30, 30).shadow(QColor(0, 0, 0, 220), 4, 0, 6)
                                               : Node();
                      return zstack({zstack({color(Qt::white), art})
                                         .frame(120, playing ? 60 : 30)
                                         .shadow(QColor(0, 0, 255, 255), 4, 0, 8)},
                                    align::top)
                          .frame(160, 100, align::top);
                  },
                  {160, 100});
    for (double ratio : {1.0, 2.0}) {
        TreePainter::releaseFrameCaches();
        playing = false;
        host.host().rebuild();
        host.render(ratio);
        playing = true;
        host.host().rebuild();
        const QImage first = host.render(ratio);
        const QImage again = host.render(ratio);
        const auto at = [ratio](const QImage& img, double x, double y) {
            return img.pixel(QPointF(x * ratio, y * ratio).toPoint());
        };
        for (const QImage* img : {&first, &again}) {
            // The outer shade below the grown body, the inner one on it.
            EXPECT_GT(qAlpha(at(*img, 80, 64)), 60) << ratio;
            EXPECT_GT(qBlue(at(*img, 80, 64)), 60) << ratio;
            EXPECT_LT(qRed(at(*img, 80, 48)), 200) << ratio;
            EXPECT_EQ(at(*img, 80, 30), qRgb(255, 0, 0)) << ratio;
        }
        int worst = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                const QRgb a = first.pixel(x, y), b = again.pixel(x, y);
                worst = std::max({worst, std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 2) << ratio;
    }
}

// A clip by a shape that knows its inside paints that part in place and only
// the parts along its edge through layers: the picture is the one a clip
// through a single layer gives, corners smoothed, nothing past the edge.
TEST_F(DrawingTest, AClipPaintsItsInsideInPlaceAndItsEdgeSmoothed) {
    const auto rounded = [](const QRectF& r, const std::vector<double>& v) {
        QPainterPath p;
        p.addRoundedRect(r, v[0], v[0]);
        return p;
    };
    const auto picture = [&](const ShapeSpec& shape, double ratio) {
        TestHost host(queue,
                      [&](BuildContext&) {
                          // A bar that crosses the right edge and the corners.
                          return zstack({zstack({color(QColor(20, 20, 20)),
                                                 color(QColor(255, 255, 255, 180)).frame(200, 24).offset(90, 30),
                                                 text("Label", 12)},
                                                align::topLeading)
                                             .frame(160, 80)
                                             .clipShape(shape)})
                              .frame(200, 120);
                      },
                      {200, 120}, std::make_shared<QtTextMeasurer>());
        return host.render(ratio);
    };
    for (double ratio : {1.0, 2.0}) {
        const QImage inPlace = picture(ShapeSpec::roundedRect(16), ratio);
        const QImage layered = picture(ShapeSpec::custom(rounded, {16}), ratio);
        int worst = 0;
        for (int y = 0; y < inPlace.height(); ++y)
            for (int x = 0; x < inPlace.width(); ++x) {
                const QRgb a = inPlace.pixel(x, y), b = layered.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 2) << ratio;
        // Past the edge nothing, in a corner's curve part of a pixel.
        EXPECT_EQ(qAlpha(inPlace.pixel(int(182 * ratio), int(45 * ratio))), 0) << ratio;
        const int corner = qAlpha(inPlace.pixel(int(24.5 * ratio), int(24.5 * ratio)));
        EXPECT_GT(corner, 0) << ratio;
        EXPECT_LT(corner, 255) << ratio;
    }
}

// Text in a group whose scale is on its way somewhere is drawn from pictures
// of itself (its glyphs are not laid out again for every frame's scale):
// where the glyphs of that scale would be, and sharp again once it rests.
TEST_F(DrawingTest, TextOfAGroupThatScalesIsDrawnWhereItsGlyphsWouldBe) {
    double scale = 1;
    bool animated = true;
    const auto view = [&](BuildContext&) {
        Node label = text("Scaled label", 14).foreground(Qt::white).padding(10).scaleEffect(scale, {0, 0});
        if (animated) label = label.animation(Animation::linear(1), scale);
        return zstack({label}, align::topLeading).frame(200, 60, align::topLeading);
    };
    TestHost moving(queue, view, {200, 60}, std::make_shared<QtTextMeasurer>());
    const auto inkedBounds = [](const QImage& img) {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 100) r |= QRect(x, y, 1, 1);
        return r;
    };
    for (double ratio : {1.0, 2.0}) {
        scale = 1;
        moving.host().rebuild();
        moving.advance(2);
        scale = 0.7;
        moving.host().rebuild();
        moving.advance(0.5);
        ASSERT_TRUE(moving.host().isAnimating());
        const QImage middle = moving.render(ratio);
        // The glyphs of the same scale, drawn still.
        animated = false;
        scale = 0.85;
        TestHost still(queue, view, {200, 60}, std::make_shared<QtTextMeasurer>());
        const QRect want = inkedBounds(still.render(ratio)), got = inkedBounds(middle);
        EXPECT_LE(std::abs(got.left() - want.left()), 1) << ratio;
        EXPECT_LE(std::abs(got.top() - want.top()), 1) << ratio;
        EXPECT_LE(std::abs(got.right() - want.right()), 2) << ratio;
        EXPECT_LE(std::abs(got.bottom() - want.bottom()), 2) << ratio;
        animated = true;
        moving.advance(1);
        ASSERT_FALSE(moving.host().isAnimating());
        animated = false;
        scale = 0.7;
        TestHost rest(queue, view, {200, 60}, std::make_shared<QtTextMeasurer>());
        animated = true;
        EXPECT_EQ(moving.render(ratio), rest.render(ratio)) << ratio;
    }
}

// Layer images are kept while frames follow each other and given back once
// a second has passed without one: an idle notch holds no scratch images.
TEST_F(DrawingTest, LayerScratchImagesAreHeldOnlyWhileFramesFollow) {
    bool faded = false;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({color(Qt::white).frame(80, 80), color(Qt::red).frame(40, 40)})
                          .opacity(faded ? 0.2 : 0.6)
                          .animation(Animation::linear(1), faded)
                          .frame(200, 100);
                  },
                  {200, 100});
    host.host().renderImage();
    host.advance(1.5);
    EXPECT_EQ(TreePainter::frameCacheBytes(), 0);

    faded = true;
    host.host().rebuild();
    host.advance(0.5);
    ASSERT_TRUE(host.host().isAnimating());
    const QImage middle = host.host().renderImage();
    EXPECT_GT(TreePainter::frameCacheBytes(), 0);
    EXPECT_NEAR(qAlpha(middle.pixel(100, 50)), 0.4 * 255, 4);

    host.advance(1);
    ASSERT_FALSE(host.host().isAnimating());
    const QImage still = host.host().renderImage();
    EXPECT_NEAR(qAlpha(still.pixel(100, 50)), 0.2 * 255, 4);
    // Frames close together share the images; a quiet second gives them back.
    host.advance(0.5);
    host.host().renderImage();
    host.advance(0.9);
    EXPECT_GT(TreePainter::frameCacheBytes(), 0);
    host.advance(0.2);
    EXPECT_EQ(TreePainter::frameCacheBytes(), 0);
    EXPECT_EQ(queue.pendingCount(), 0);
}

// Repaints that need no scratch images (a spectrum's bars) arm nothing to
// give them back: while it plays, the spectrum's timer is the only one.
TEST_F(DrawingTest, RepaintsWithoutScratchImagesArmNoReleaseTimer) {
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({color(Qt::black),
                                     customPaint([](QPainter& p, const QRectF& r, tw::Seconds, const std::vector<double>&) {
                                         p.fillRect(r, Qt::white);
                                     }).timeline(1.0 / 30).frame(20, 20)})
                          .frame(200, 100);
                  },
                  {200, 100});
    host.host().renderImage();
    host.advance(1.5);
    ASSERT_EQ(TreePainter::frameCacheBytes(), 0);
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    for (int tick = 0; tick < 5; ++tick) {
        host.advance(1.0 / 30);
        QPainter p(&image);
        host.host().render(p, QRectF(90, 40, 20, 20));
        EXPECT_EQ(queue.pendingCount(), 1) << "tick " << tick;
    }
}

} // namespace
