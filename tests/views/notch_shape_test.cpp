#include "views/notch_shape.h"

#include <gtest/gtest.h>

#include <cmath>

using tw::NotchOutline;
using tw::NotchShape;

namespace {

// A path as readable segments: "M x,y", "L x,y", "Q cx,cy x,y" (quadratic
// controls recovered from Qt's cubic form); zero-length pieces dropped.
QStringList segments(const QPainterPath& p) {
    QStringList out;
    auto pt = [](QPointF q) {
        return QString("%1,%2").arg(std::round(q.x() * 100) / 100).arg(std::round(q.y() * 100) / 100);
    };
    QPointF last;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        const QPointF here(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            out << "M " + pt(here);
        } else if (e.type == QPainterPath::LineToElement) {
            if (here != last) out << "L " + pt(here);
        } else if (e.type == QPainterPath::CurveToElement) {
            const auto endEl = p.elementAt(i + 2);
            const QPointF end(endEl.x, endEl.y);
            const QPointF control = last + 1.5 * (here - last);
            if (end != last) out << "Q " + pt(control) + " " + pt(end);
            i += 2;
            last = end;
            continue;
        }
        last = here;
    }
    return out;
}

struct Case {
    const char* name;
    QRectF rect;
    double top, bottom, inset;
    bool closed;
    QStringList expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NotchPathTest : public ::testing::TestWithParam<Case> {};

TEST_P(NotchPathTest, BuildsExactElements) {
    const Case& c = GetParam();
    const QPainterPath path = c.closed ? NotchShape{c.top, c.bottom, c.inset}.path(c.rect)
                                       : NotchOutline{c.top, c.bottom, c.inset}.path(c.rect);
    EXPECT_EQ(segments(path), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotchPathTest,
    ::testing::Values(
        Case{"closed_shape", QRectF(0, 0, 100, 40), 6, 14, 0, true,
             {"M 0,0", "Q 6,0 6,6", "L 6,26", "Q 6,40 20,40", "L 80,40", "Q 94,40 94,26", "L 94,6", "Q 94,0 100,0",
              "L 0,0"}},
        Case{"open_outline", QRectF(0, 0, 100, 40), 6, 14, 0, false,
             {"M 0,0", "Q 6,0 6,6", "L 6,26", "Q 6,40 20,40", "L 80,40", "Q 94,40 94,26", "L 94,6", "Q 94,0 100,0"}},
        // A 3-point border: inset 1.5, flares 6 + 1.5, bottom corners 14 − 1.5.
        Case{"inset_outline", QRectF(10, 0, 100, 40), 6, 14, 1.5, false,
             {"M 11.5,1.5", "Q 19,1.5 19,9", "L 19,26", "Q 19,38.5 31.5,38.5", "L 88.5,38.5", "Q 101,38.5 101,26",
              "L 101,9", "Q 101,1.5 108.5,1.5"}},
        // An inset beyond the bottom radius squares the corners; the flares still follow.
        Case{"square_corners", QRectF(0, 0, 100, 40), 5, 2, 3, true,
             {"M 3,3", "Q 11,3 11,11", "L 11,37", "L 89,37", "L 89,11", "Q 89,3 97,3", "L 3,3"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NotchOutlineTest, NeverHasATopEdge) {
    for (double top : {0.0, 5.0, 11.0})
        for (double bottom : {0.0, 14.0, 24.0})
            for (double inset : {0.0, 0.5, 1.5, 30.0}) {
                const QRectF rect(0, 0, 200, 80);
                const auto path = NotchOutline{top, bottom, inset}.path(rect);
                const double minY = rect.top() + inset;
                const auto last = path.elementAt(path.elementCount() - 1);
                EXPECT_DOUBLE_EQ(last.x, rect.right() - inset);
                EXPECT_DOUBLE_EQ(last.y, minY);
                for (int i = 1; i < path.elementCount(); ++i) {
                    const auto a = path.elementAt(i - 1), b = path.elementAt(i);
                    const bool alongTop = b.isLineTo() && a.y == minY && b.y == minY && a.x != b.x;
                    EXPECT_FALSE(alongTop) << top << "/" << bottom << "/" << inset;
                }
            }
}

TEST(NotchShapeTest, InsetByAddsAndKeepsRadii) {
    const NotchShape s = NotchShape{11, 24, 1}.insetBy(2);
    EXPECT_EQ(s.inset, 3);
    EXPECT_EQ(s.animatableData(), std::make_pair(11.0, 24.0));
    // The view-layer form animates the radii pair and keeps the inset.
    const auto spec = s.spec();
    EXPECT_EQ(spec.params, (std::vector<double>{11, 24}));
    EXPECT_EQ(spec.path(QRectF(0, 0, 100, 40), {5, 14}), (NotchShape{5, 14, 3}.path(QRectF(0, 0, 100, 40))));
}

} // namespace

namespace {

// What a clip by the body leaves as it is (painted in place, no edge to
// smooth) must lie inside the body: a point of it outside would show
// content past the curve.
TEST(NotchShapeTest, ItsInteriorLiesInsideIt) {
    struct Body {
        double top, bottom, inset;
        QRectF rect;
    };
    for (const Body& b : {Body{11, 24, 0, QRectF(20, 0, 690, 216)}, Body{5, 14, 0, QRectF(272.5, 0, 185, 32)},
                          Body{11, 24, 1.5, QRectF(20, 0, 690, 216)}, Body{5, 2, 3, QRectF(0, 0, 100, 40)},
                          Body{11, 24, 0, QRectF(20, 0, 20, 30)}}) {
        const auto spec = NotchShape{b.top, b.bottom, b.inset}.spec();
        const QPainterPath path = spec.path(b.rect);
        const QRectF inner = spec.interior(b.rect, spec.params);
        SCOPED_TRACE(::testing::Message() << b.top << "/" << b.bottom << "/" << b.inset << " in " << b.rect.width());
        if (inner.isEmpty()) {
            // Only a body too narrow for its flares has none.
            EXPECT_LT(b.rect.width() - 2 * b.inset, 2 * (b.top + b.inset));
            continue;
        }
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                const QPointF p(inner.left() + 0.01 + (inner.width() - 0.02) * i / 20,
                                inner.top() + 0.01 + (inner.height() - 0.02) * j / 20);
                EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
            }
        // It reaches the screen edge and the feet of the bottom corners.
        EXPECT_DOUBLE_EQ(inner.top(), b.rect.top() + b.inset);
        EXPECT_DOUBLE_EQ(inner.bottom(), b.rect.bottom() - b.inset - std::max(0.0, b.bottom - b.inset));
    }
}

} // namespace
