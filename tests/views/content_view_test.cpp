/*
 * Builds the notch panel from inputs and settings in a 730 by 236 host, then checks its layers,
 * sizes, clicks, animations and rendered pixels. The fixture owns the inputs, and the host's build
 * closure reads them again at each build. A test therefore changes the inputs, calls rebuild, and
 * advances the manual queue before it looks at frames or opacities. Spring tests compare the
 * body's width with a separate AnimatedValue driven by the same curve, so no expected widths are
 * written by hand.
 */
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "views/content_view.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::ui;

namespace {

// Both sizes are centred in the 730 point panel. The closed body starts at (730 - 200) / 2 = 265
// and the open one at (730 - 690) / 2 = 20, which also leaves 236 - 216 = 20 points below it.
constexpr QSizeF closedSize{200, 32};
constexpr QSizeF openSize{690, 216};

// Settings is built from the store and the notification center, so both must stay declared before
// it: members are initialised in declaration order.
struct ContentViewTest : ::testing::Test {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    ContentView::Inputs in;
    int opens = 0;

    ContentViewTest() {
        in.contentSize = closedSize;
        in.topCornerRadius = 5;
        in.bottomCornerRadius = 14;
        in.artworkColor = QColor(200, 40, 40);
        in.open = [this] { ++opens; };
    }
    // Changes the inputs only. A host that already exists shows the new state after its next
    // rebuild, and that rebuild is what starts the animations.
    void setOpen(bool open) {
        in.notchState = open ? NotchState::open : NotchState::closed;
        in.contentSize = open ? openSize : closedSize;
        in.topCornerRadius = open ? 11 : 5;
        in.bottomCornerRadius = open ? 24 : 14;
    }
    // The closure holds the fixture's pointer rather than a copy of the inputs, so later edits to
    // them reach the next build. It also means a host must not outlive the fixture; the tests keep
    // theirs in local variables.
    std::unique_ptr<TestHost> makeHost(std::shared_ptr<TextMeasurer> measurer = std::make_shared<FixedTextMeasurer>()) {
        return std::make_unique<TestHost>(
            queue, [this](BuildContext& ctx) { return ContentView::body(in, settings, ctx); }, QSizeF(730, 236),
            std::move(measurer));
    }
};

// One row of the table: the fields up to hidden are set before the build, the rest are what the
// built tree must show. Rows are filled by position, so a new field has to be added to each of
// them in the same place.
struct Conditions {
    const char* name;
    double tint;
    bool borderEnabled, borderWhenClosed, shadow, open, hidden;
    double tintOpacity;   // < 0: no tint layer
    bool border;
    double shadowAlpha;
    double notchOpacity;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Conditions& c, std::ostream* os) { *os << c.name; }

// Each row runs on a fixture of its own, so settings written for one row can't reach the next.
class ContentViewConditions : public ContentViewTest, public ::testing::WithParamInterface<Conditions> {};

TEST_P(ContentViewConditions, ShowsLayersByTheSettingsAndState) {
    const Conditions& c = GetParam();
    settings.set(key::notchTintIntensity, c.tint);
    settings.set(key::notchBorderEnabled, c.borderEnabled);
    settings.set(key::notchBorderWhenClosed, c.borderWhenClosed);
    settings.set(key::enableShadow, c.shadow);
    setOpen(c.open);
    in.hiddenForFullscreen = c.hidden;
    // Settings and inputs are in place before the first build, so the values below are read at
    // rest, without advancing the clock.
    auto host = makeHost();

    EXPECT_EQ(host->exists("notch.tint"), c.tintOpacity >= 0) << c.name;
    // Without a tint layer find has no element to dereference, so the opacity is read only for
    // rows that expect one.
    if (c.tintOpacity >= 0) {
        EXPECT_NEAR(host->host().presentation().opacity(*host->find("notch.tint")), c.tintOpacity, 1e-9) << c.name;
    }
    EXPECT_EQ(host->exists("notch.border"), c.border) << c.name;
    const auto& p = host->host().presentation();
    Element* shadow = host->find("notch.shadow");
    // The shadow element is expected in every row, even with the setting off; what varies is the
    // alpha of its colour, 0 or 0.55.
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(p.color(*shadow, ui::Animated::shadow, Qt::red).alphaF(), c.shadowAlpha, 0.01) << c.name;
    EXPECT_EQ(shadow->data().shadow()->radius, 14);
    EXPECT_EQ(shadow->data().shadow()->offset, QPointF(0, 6));
    EXPECT_DOUBLE_EQ(host->opacity("notch"), c.notchOpacity) << c.name;
    // Hidden or not, the body keeps its size at the top centre of the panel.
    const QSizeF size = c.open ? openSize : closedSize;
    EXPECT_EQ(host->frame("notch.body"), QRectF(QPointF((730 - size.width()) / 2, 0), size)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContentViewConditions,
    ::testing::Values(
        Conditions{"defaults", 0, false, false, false, false, false, -1, false, 0, 1},
        Conditions{"negative_tint", -0.5, false, false, false, false, false, -1, false, 0, 1},
        Conditions{"full_tint", 1, false, false, false, false, false, 0.5, false, 0, 1},
        Conditions{"border_closed_not_when_closed", 0, true, false, false, false, false, -1, false, 0, 1},
        Conditions{"border_closed_when_closed", 0, true, true, false, false, false, -1, true, 0, 1},
        Conditions{"border_open", 0, true, false, false, true, false, -1, true, 0, 1},
        Conditions{"border_off_when_closed_only", 0, false, true, false, false, false, -1, false, 0, 1},
        Conditions{"shadow_closed", 0, false, false, true, false, false, -1, false, 0, 1},
        Conditions{"shadow_open", 0, false, false, true, true, false, -1, false, 0.55, 1},
        Conditions{"hidden", 0.4, true, true, true, true, true, 0.2, true, 0.55, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ContentViewTest, BorderStrokeFollowsItsSettings) {
    settings.set(key::notchBorderEnabled, true);
    settings.set(key::notchBorderWidth, 3.0);
    settings.set(key::notchBorderOpacity, 0.5);
    settings.set(key::notchBorderColorSource, BorderColorSource::albumArt);
    setOpen(true);
    auto host = makeHost();
    Element* border = host->find("notch.border");
    ASSERT_NE(border, nullptr);
    const auto& stroke = *border->data().stroke();
    EXPECT_EQ(stroke.width, 3);
    EXPECT_EQ(stroke.cap, Qt::FlatCap);
    EXPECT_EQ(stroke.join, Qt::MiterJoin);
    EXPECT_EQ(stroke.miterLimit, 10);
    // Album art as the source takes artworkColor from the fixture's inputs. rgb() leaves out the
    // alpha, which comes from the opacity setting and is checked by itself.
    EXPECT_EQ(stroke.color.rgb(), QColor(200, 40, 40).rgb());
    EXPECT_NEAR(stroke.color.alphaF(), 0.5, 0.01);
    // Inset by 1.5: the outline starts 1.5 inside the body's corner.
    const QRectF body = host->frame("notch.body");
    // The shape is resolved against the body's frame, so its first path element can be compared
    // with the body's corner. The inset is half the stroke width, 3 / 2 = 1.5, which keeps the
    // whole stroke inside the body.
    const auto path = border->data().shape().path(body);
    EXPECT_EQ(QPointF(path.elementAt(0).x, path.elementAt(0).y), body.topLeft() + QPointF(1.5, 1.5));
    // Clicks fall through the border to the notch.
    EXPECT_FALSE(host->isHittable("notch.border"));
}

TEST_F(ContentViewTest, ClickOpensOnlyTheCollapsedNotch) {
    auto host = makeHost();
    // The middle of the closed body, which spans x 265 to 465 and y 0 to 32.
    host->click({365, 16});
    EXPECT_EQ(opens, 1);
    host->click({365, 60}); // below the body, in the shadow room
    host->click({266, 1});  // in the flare, outside the curved body
    EXPECT_EQ(opens, 1);
    setOpen(true);
    host->host().rebuild();
    // Lets the open spring run first, so that y 100 falls inside the grown body and the unchanged
    // count is due to the open state, not to a miss.
    host->advance(1);
    host->click({365, 100});
    EXPECT_EQ(opens, 1);
}

TEST_F(ContentViewTest, OpensWithTheOpenSpringAndClosesWithTheCloseSpring) {
    settings.set(key::notchBorderEnabled, true);
    auto host = makeHost();
    setOpen(true);
    host->host().rebuild();
    // The border comes in with the open animation.
    EXPECT_LT(host->opacity("notch.border"), 0.01);
    host->advance(0.1);
    const double w = host->frame("notch.body").width();
    EXPECT_GT(w, closedSize.width());
    EXPECT_LT(w, openSize.width());
    // The open spring (response 0.4, damping 0.75) from rest at 0.1 s.
    const auto open = Animation::spring(0.4, 0.75);
    // The same spring run by itself from 200 to 690, started at time 0 and sampled at 0.1 s, the
    // time the host has advanced since its rebuild.
    AnimatedValue reference({closedSize.width()});
    reference.retarget({openSize.width()}, &open, 0);
    EXPECT_NEAR(w, reference.value(0.1)[0], 0.5);
    EXPECT_GT(host->opacity("notch.border"), 0.1);
    host->advance(2);
    EXPECT_EQ(host->frame("notch.body").size(), openSize);

    setOpen(false);
    host->host().rebuild();
    host->advance(0.1);
    const auto close = Animation::spring(0.32, 0.85);
    // A fresh value rather than another retarget, so the reference starts at rest at 690 as the
    // body does after its two seconds.
    reference = AnimatedValue({openSize.width()});
    reference.retarget({closedSize.width()}, &close, 0);
    EXPECT_NEAR(host->frame("notch.body").width(), reference.value(0.1)[0], 0.5);
    host->advance(2);
    EXPECT_FALSE(host->exists("notch.border"));
}

// A rebuild that changes nothing the animations follow (the playback owner
// publishes every 0.2 s while a track plays) leaves them where they are.
TEST_F(ContentViewTest, UnrelatedRebuildsLeaveRunningAnimationsWhereTheyAre) {
    struct Case {
        const char* name;
        std::function<void(ContentViewTest&)> change;
        std::function<double(TestHost&)> probe;
    };
    const Case cases[] = {
        {"open spring", [](ContentViewTest& t) { t.setOpen(true); },
         [](TestHost& h) { return h.frame("notch.body").width(); }},
        {"fullscreen ease", [](ContentViewTest& t) { t.in.hiddenForFullscreen = true; },
         [](TestHost& h) { return h.opacity("notch"); }},
    };
    // Both hosts share the fixture's inputs and its one queue, so advancing through alone moves
    // the clock for disturbed too. The two differ only in the extra rebuilds.
    for (const Case& c : cases) {
        // The inputs outlive each case, so they go back to closed and visible before new hosts are
        // built.
        setOpen(false);
        in.hiddenForFullscreen = false;
        auto alone = makeHost();
        auto disturbed = makeHost();
        c.change(*this);
        alone->host().rebuild();
        disturbed->host().rebuild();
        alone->advance(0.1);
        const double before = c.probe(*alone);
        disturbed->host().rebuild(); // nothing changed
        EXPECT_NEAR(c.probe(*disturbed), before, 1e-6) << c.name;
        alone->advance(0.05);
        // A second rebuild, at 0.15 s. Had the first one restarted the animation, disturbed would
        // now lag behind alone.
        disturbed->host().rebuild();
        EXPECT_NEAR(c.probe(*disturbed), c.probe(*alone), 1e-6) << c.name;
        // Guards the comparison itself: two finished animations would agree whatever the rebuilds
        // did.
        EXPECT_TRUE(disturbed->host().isAnimating()) << c.name;
    }
}

TEST_F(ContentViewTest, SizeOnlyChangesUseTheContentSpring) {
    auto host = makeHost();
    // The notch state stays closed and only the size changes, which selects the content spring
    // instead of the open or close one.
    in.contentSize = QSizeF(300, 32);
    host->host().rebuild();
    host->advance(0.1);
    const auto content = Animation::spring(0.35, 0.8);
    AnimatedValue reference({200});
    reference.retarget({300}, &content, 0);
    EXPECT_NEAR(host->frame("notch.body").width(), reference.value(0.1)[0], 0.5);
}

TEST_F(ContentViewTest, CollapsedContentWiderThanThePanelIsClamped) {
    in.contentSize = QSizeF(900, 32);
    auto host = makeHost();
    // The width is cut from 900 to the panel's 730, which puts the left edge at (730 - 730) / 2 =
    // 0; the height is untouched.
    EXPECT_EQ(host->frame("notch.body"), QRectF(0, 0, 730, 32));
}

TEST_F(ContentViewTest, HiddenForFullscreenFadesOverAQuarterSecond) {
    auto host = makeHost();
    in.hiddenForFullscreen = true;
    host->host().rebuild();
    host->advance(0.125);
    // Half of the 0.25 s has passed, and the fade is at its midpoint there.
    EXPECT_NEAR(host->opacity("notch"), 0.5, 0.01);
    host->advance(0.125);
    EXPECT_EQ(host->opacity("notch"), 0);
    EXPECT_EQ(host->frame("notch.body").size(), closedSize);
    in.hiddenForFullscreen = false;
    host->host().rebuild();
    host->advance(0.25);
    EXPECT_EQ(host->opacity("notch"), 1);
}

TEST_F(ContentViewTest, SwapsContentWithItsTransitions) {
    in.environment.settings = &settings;
    in.closedContent = [this](BuildContext&, const NotchEnvironment& env) {
        EXPECT_EQ(env.settings, &settings);
        return text("Row").testTag("closed.row");
    };
    in.openContent = [](BuildContext&, const NotchEnvironment&) {
        return color(Qt::white).frame(100, 50).testTag("open.panel");
    };
    auto host = makeHost();
    EXPECT_EQ(host->texts(), QStringList{"Row"});
    setOpen(true);
    host->host().rebuild();
    // Both show during the cross-fade; the leaving row takes no clicks.
    Element* row = host->find("closed.row");
    ASSERT_NE(row, nullptr);
    // The leaving row can still be found in the tree, so being present doesn't tell it from live
    // content; the exiting flag does.
    EXPECT_TRUE(host->isExiting(*row));
    EXPECT_FALSE(host->isHittable("closed.row"));
    ASSERT_TRUE(host->exists("open.panel"));
    EXPECT_NEAR(host->frame("open.panel").width(), 96, 0.01); // grows from 96 %
    host->advance(2);
    EXPECT_FALSE(host->exists("closed.row"));
    EXPECT_EQ(host->frame("open.panel").width(), 100);
    EXPECT_EQ(host->opacity("open.panel"), 1);
}

// Counts the opaque pixels' bounding box of a rendered panel.
QRect opaqueBounds(const QImage& img) {
    // A null QRect united with a pixel's rect becomes that rect, so the first opaque pixel starts
    // the box. An image without one returns the null rect.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ContentViewTest, RendersTheBlackBodyAtTheTopCentre) {
    auto host = makeHost(std::make_shared<QtTextMeasurer>());
    const QImage img = host->render();
    ASSERT_EQ(img.size(), QSize(730, 236));
    // The body spans 265…465 at the top; the flares take a few points of it.
    const QRect closed = opaqueBounds(img);
    EXPECT_EQ(closed.top(), 0);
    // QRect edges are inclusive: 32 rows from 0 end at 31. For the same reason a centred box has
    // left + right = 729, as with 265 + 464.
    EXPECT_EQ(closed.bottom(), 31);
    EXPECT_GE(closed.left(), 265);
    EXPECT_LE(closed.left(), 270);
    EXPECT_EQ(closed.left() + closed.right(), 729);
    EXPECT_EQ(img.pixelColor(365, 16), QColor(Qt::black));
    EXPECT_EQ(qAlpha(img.pixel(365, 100)), 0);
    // Below the flares the body is narrower than its box.
    EXPECT_EQ(qAlpha(img.pixel(266, 20)), 0);

    settings.set(key::enableShadow, true);
    setOpen(true);
    host->host().rebuild();
    host->advance(2);
    const QImage open = host->render();
    const QRect body = opaqueBounds(open);
    EXPECT_EQ(body.top(), 0);
    EXPECT_GE(body.left(), 20);
    // The allowance of 11 is the open state's top corner radius, the room the flare may take at
    // the edge.
    EXPECT_LE(body.left(), 20 + 11);
    EXPECT_EQ(body.left() + body.right(), 729);
    // The open body covers rows 0 to 215, so row 210 is inside it and row 222 lies in the 20 rows
    // below, where only the shadow can give alpha.
    EXPECT_EQ(qAlpha(open.pixel(365, 210)), 255);
    // The shadow darkens the room below the body.
    EXPECT_GT(qAlpha(open.pixel(365, 222)), 20);
}

} // namespace
