/*
 * Checks that the properties each node kind is listed as animating really do animate on screen. A
 * shared table pairs a kind and a property with a view that can be built in its start or end
 * state. One test compares the table with animatedBy, so a listed property without a case fails;
 * the other runs each case through an animated change and compares images from before, midway and
 * after.
 */
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/kind_properties.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <set>

using namespace tw::ui;

namespace {

// The two colours differ in all three channels, so a blend matches neither: a plain RGB mix
// halfway would be about (128, 60, 128).
QColor ends(bool after) { return after ? QColor(255, 40, 0) : QColor(0, 80, 255); }

// The view is called with false for the start and true for the end, and the two should differ in
// the named property alone. The name only labels failures.
struct AnimatedCase {
    const char* name;
    NodeKind kind;
    Animated property;
    std::function<Node(bool after)> view;
};

const std::vector<AnimatedCase>& animatedCases() {
    // Built on first use and shared by both tests. Views that grow, move or turn sit in a larger
    // outer frame, which gives the change room: a 20 square scaled by 2 needs 40 of its 60.
    static const std::vector<AnimatedCase> cases = {
        {"a colour leaf's colour", NodeKind::color, Animated::fill, [](bool a) { return color(ends(a)).frame(40, 40); }},
        {"a text's colour", NodeKind::text, Animated::fill,
         [](bool a) { return text("HHHH", TextStyle{.size = 20}, ends(a)); }},
        {"a field's colour", NodeKind::textField, Animated::fill,
         [](bool a) { return textField("HHHH", {}, TextStyle{.size = 20}, {}).frame(80, 30).foreground(ends(a)); }},
        {"a symbol's colour", NodeKind::symbol, Animated::fill,
         [](bool a) { return symbol("media-playback-start", 32, QFont::Normal, ends(a)); }},
        {"a shape's fill", NodeKind::shape, Animated::fill,
         [](bool a) { return shape(ShapeSpec::rect(), Fill::solid(ends(a))).frame(40, 40); }},
        {"a shape's stroke", NodeKind::shape, Animated::stroke,
         [](bool a) { return strokedShape(ShapeSpec::rect(), Stroke{.color = ends(a), .width = 6}).frame(40, 40); }},
        {"a shape's radii", NodeKind::shape, Animated::shape,
         [](bool a) { return shape(ShapeSpec::roundedRect(a ? 20 : 0), Fill::solid(Qt::white)).frame(40, 40); }},
        {"a shape's trim", NodeKind::shape, Animated::trim,
         [](bool a) {
             // The stroke grows from a quarter of the circle to all of it; midway it covers 0.625.
             return strokedShape(ShapeSpec::circle(), Stroke{.color = Qt::white, .width = 6}).trim(0, a ? 1 : 0.25).frame(40, 40);
         }},
        {"a custom paint's values", NodeKind::customPaint, Animated::paint,
         [](bool a) {
             // The bar's width follows the first value: 4 of 40 at the start, 40 at the end and 22
             // midway.
             return customPaint([](QPainter& p, const QRectF& r, tw::Seconds,
                                   const std::vector<double>& v) { p.fillRect(QRectF(r.x(), r.y(), r.width() * v[0], r.height()), Qt::white); },
                                {a ? 1.0 : 0.1}, QVariant(1))
                 .frame(40, 40);
         }},
        {"an opacity", NodeKind::effect, Animated::opacity,
         [](bool a) { return color(Qt::white).frame(40, 40).opacity(a ? 1 : 0.2); }},
        {"a scale", NodeKind::effect, Animated::scale,
         [](bool a) { return color(Qt::white).frame(20, 20).scaleEffect(a ? 2 : 1).frame(60, 60); }},
        {"an offset", NodeKind::effect, Animated::offset,
         [](bool a) { return color(Qt::white).frame(20, 20).offset(a ? 40 : 0, 0).frame(80, 40); }},
        {"a rotation", NodeKind::effect, Animated::rotation,
         [](bool a) { return color(Qt::white).frame(40, 6).rotationEffect(a ? 90 : 0).frame(60, 60); }},
        {"a clip's radii", NodeKind::effect, Animated::clip,
         [](bool a) { return color(Qt::white).frame(40, 40).clipShape(ShapeSpec::roundedRect(a ? 20 : 0)); }},
        {"a shadow's colour", NodeKind::effect, Animated::shadow,
         [](bool a) { return color(Qt::white).frame(30, 30).shadow(ends(a), 6).frame(60, 60); }},
    };
    return cases;
}

// Every property a kind is said to animate has its case below.
TEST(KindProperties, EveryAnimatedPropertyHasACase) {
    std::set<std::pair<NodeKind, Animated>> covered;
    for (const auto& c : animatedCases()) covered.insert({c.kind, c.property});
    // Walks the kinds by number, so it relies on deferred being the last enumerator: a kind added
    // after it would go unchecked. Only missing cases fail here; a case for a property that
    // animatedBy does not list passes.
    for (int k = 0; k <= int(NodeKind::deferred); ++k)
        for (const Animated property : animatedBy(NodeKind(k)))
            EXPECT_TRUE(covered.count({NodeKind(k), property})) << "kind " << k << ", property " << int(property);
}

// Half-way through an animated change of each property, the host has asked
// for a repaint and the painter draws something between the two ends: a
// property described but not drawn, or drawn but never given its target,
// would stand still.
TEST(KindProperties, EachAnimatedPropertyRepaintsAndDrawsBetweenItsEnds) {
    tw::test::TempHome home;
    for (const auto& c : animatedCases()) {
        tw::ManualMainQueue queue;
        // The build function reads this flag by reference, so flipping it is the whole change of
        // state.
        bool after = false;
        TestHost host(queue, [&](BuildContext&) { return zstack({c.view(after)}).frame(100, 100); }, {100, 100});
        // Settles whatever the first build may have started, so that the first image is a steady
        // start.
        host.host().finishAnimations();
        const QImage before = host.render();
        host.host().withAnimation(Animation::linear(1), [&] { after = true; });
        // Connected after the change was made, so requests sent from within withAnimation do not
        // count. Either signal will do, for the whole view or for a part of it.
        int repaints = 0;
        QObject::connect(&host.host(), &ViewHost::needsDisplay, [&] { ++repaints; });
        QObject::connect(&host.host(), &ViewHost::needsDisplayIn, [&] { ++repaints; });
        // Half of the one-second linear animation, so the value is midway between its ends.
        host.advance(0.5);
        const QImage halfway = host.render();
        host.host().finishAnimations();
        const QImage end = host.render();
        EXPECT_GT(repaints, 0) << c.name;
        EXPECT_NE(halfway, before) << c.name;
        EXPECT_NE(halfway, end) << c.name;
        // Guards the case itself: ends that look alike could not show that anything was animated.
        EXPECT_NE(before, end) << c.name;
    }
}

} // namespace
