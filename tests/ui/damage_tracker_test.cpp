#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/damage_tracker.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// A tree built by a host, looked at by a tracker of the test's own.
class DamageTrackerTest : public ::testing::Test {
protected:
    DamageTracker::Damage look() {
        host.host().flush();
        QHash<QString, Element*> index;
        Element* root = host.host().root();
        root->forEach([&](Element& e) { index.insert(e.identity, &e); });
        tracker.treeChanged();
        return tracker.look(index, root, host.host().presentation().accumulatedBelow(root));
    }
    void rebuild() { host.host().rebuild(); }

    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    QColor corner = Qt::white;
    double markX = 100;
    bool markShown = true;
    QColor dot = Qt::red;
    QPointF dotAt{20, 20};
    TestHost host{queue,
                  [this](BuildContext&) {
                      std::vector<Node> layers{color(corner).frame(10, 10).testTag("corner")};
                      if (markShown) layers.push_back(color(Qt::gray).frame(10, 10).offset(markX, 0).id("mark"));
                      // A card casting a shade, a dot drawn on it.
                      layers.push_back(zstack({color(Qt::black).frame(100, 100),
                                               color(dot).frame(4, 4).offset(dotAt.x(), dotAt.y()).id("dot")},
                                              align::topLeading)
                                           .shadow(QColor(0, 0, 0, 128), 8)
                                           .offset(0, 50)
                                           .id("card"));
                      return zstack(layers, align::topLeading).frame(300, 200, align::topLeading);
                  },
                  {300, 200}};
    DamageTracker tracker{host.host().presentation()};
};

TEST_F(DamageTrackerTest, ALookFindsWhereThingsChangedMovedAndWent) {
    EXPECT_TRUE(look().whole); // nothing drawn yet
    DamageTracker::Damage d = look();
    EXPECT_FALSE(d.whole);
    EXPECT_TRUE(d.area.isEmpty());

    corner = Qt::red;
    rebuild();
    d = look();
    EXPECT_FALSE(d.whole);
    EXPECT_TRUE(d.area.contains(QRectF(0, 0, 10, 10)));
    EXPECT_LT(d.area.right(), 20);

    markX = 200;
    rebuild();
    d = look();
    EXPECT_TRUE(d.area.contains(QRectF(100, 0, 10, 10)) && d.area.contains(QRectF(200, 0, 10, 10)));
    EXPECT_LT(d.area.left(), 100);

    markShown = false;
    rebuild();
    d = look();
    EXPECT_FALSE(d.whole);
    EXPECT_TRUE(d.area.contains(QRectF(200, 0, 10, 10)));
    EXPECT_GT(d.area.left(), 190);

    tracker.damageAll();
    EXPECT_TRUE(look().whole);
}

// A change on the card's opaque fill leaves the outline of its shade as it
// was: the shade stays current. One past the fill's edge may change it.
TEST_F(DamageTrackerTest, AShadeStaysCurrentWhileItsOutlineCannotChange) {
    QString card;
    host.host().root()->forEach([&](Element& e) {
        if (e.data().shadow()) card = e.identity;
    });
    ASSERT_FALSE(card.isEmpty());
    look();
    tracker.shadowsCast({card});

    dot = Qt::blue;
    rebuild();
    DamageTracker::Damage d = look();
    EXPECT_FALSE(d.whole);
    EXPECT_TRUE(d.area.contains(QRectF(20, 70, 4, 4)));
    EXPECT_TRUE(tracker.currentShadows().contains(card));

    dotAt = {98, 20};
    rebuild();
    d = look();
    EXPECT_TRUE(d.whole);
    EXPECT_FALSE(tracker.currentShadows().contains(card));
    // Back from past the edge: where it was drawn may change the outline too.
    tracker.shadowsCast({card});
    dotAt = {20, 20};
    rebuild();
    EXPECT_TRUE(look().whole);
}

} // namespace
