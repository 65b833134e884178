/*
 * Builds small node trees in a TestHost, feeds them wheel, pointer, key and menu input, and checks
 * where nodes end up and which handlers ran. A test passes a build function and a size, then
 * reaches its nodes by test tag or by points in the host. Handlers write to locals captured by
 * reference, or to the build context's state, which a later build reads back. Where a change takes
 * a pass of the host to show, advance(0) comes before the check.
 */
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <QMimeData>
#include <gtest/gtest.h>

#include <optional>

using namespace tw::ui;

namespace {

// Fresh for every test. The hosts are locals of the test bodies, so they are destroyed before the
// queue they were given and before the temporary home.
struct InteractionTest : ::testing::Test {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
};

// Tiles start 60 apart (50 wide, 10 between): five of them span 290, with tile2 at 120 and tile4
// at 240.
Node tiles(int count) {
    std::vector<Node> row;
    for (int i = 0; i < count; ++i) row.push_back(color(Qt::white).frame(50, 20).testTag(QString("tile%1").arg(i)));
    return hstack(std::move(row), 10);
}

TEST_F(InteractionTest, ScrollRowMovesClampsAndClips) {
    int builds = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      ++builds;
                      // The inner frame is the 100 by 20 viewport; the outer one pins it to the
                      // top left and leaves empty room around it for the scroll that must miss.
                      return scrollView(tiles(5)).frame(100, 20).testTag("row").frame(300, 100, align::topLeading);
                  },
                  {300, 100});
    EXPECT_EQ(host.frame("row"), QRectF(0, 0, 100, 20));
    EXPECT_EQ(host.frame("tile0").x(), 0);
    EXPECT_FALSE(host.isHittable("tile2")); // beyond the row's right edge
    host.scroll({50, 10}, {0, -30});       // a vertical wheel moves the row
    EXPECT_EQ(host.frame("tile0").x(), -30);
    // Far more than there is to scroll: 290 of content in a viewport of 100 leaves 190, so tile4
    // stops at 240 - 190 = 50 and tile0 is wholly out of view.
    host.scroll({50, 10}, {-1000, 0});
    EXPECT_EQ(host.frame("tile4").x(), 50); // the last tile ends at the right edge
    EXPECT_TRUE(host.isHittable("tile4"));
    EXPECT_FALSE(host.isHittable("tile0"));
    host.host().rebuild(); // the position survives rebuilds
    EXPECT_EQ(host.frame("tile4").x(), 50);
    host.scroll({200, 50}, {0, 50}); // outside the row: nothing moves
    EXPECT_EQ(host.frame("tile4").x(), 50);
}

TEST_F(InteractionTest, ScrollsToATaggedNode) {
    TestHost host(queue,
                  [](BuildContext&) {
                      std::vector<Node> rows;
                      for (int i = 0; i < 6; ++i) rows.push_back(color(Qt::white).frame(50, 20).testTag(QString("r%1").arg(i)));
                      return scrollView(vstack(std::move(rows), 4), false).frame(50, 50).frame(100, 100, align::top);
                  },
                  {100, 100});
    // Rows start 24 apart, so r2 lies at 48 and can be brought to the top. For r5, at 120, the
    // content of 140 allows an offset of only 90 in a viewport of 50, which leaves its bottom edge
    // at 50.
    host.host().scrollTo("r2");
    host.advance(0);
    EXPECT_EQ(host.frame("r2").top(), 0);
    host.host().scrollTo("r5"); // as far as the content goes
    host.advance(0);
    EXPECT_EQ(host.frame("r5").bottom(), 50);
}

// Copies of one node share its handlers until one of them is given its
// own: what a copy is given stays with the copy, what it did not replace
// still answers.
TEST_F(InteractionTest, AHandlerGivenToACopyStaysWithTheCopy) {
    int taps = 0, otherTaps = 0;
    std::optional<bool> hovered;
    // Built once, outside the build function, so the three nodes below are copies of the same tile
    // and start with the same tap handler.
    const Node tile = color(Qt::white).frame(40, 40).onTap([&] { ++taps; });
    TestHost host(queue,
                  [&](BuildContext&) {
                      return hstack({tile.testTag("tile"),
                                     tile.onHover([&](bool in) { hovered = in; }).testTag("hovers"),
                                     tile.onTap([&] { ++otherTaps; }).testTag("retapped")},
                                    10)
                          .frame(200, 60);
                  },
                  {200, 60});
    // The plain tile must not see the hover handler that was given to its sibling copy.
    host.hoverOver("tile");
    EXPECT_FALSE(hovered.has_value());
    host.clickOn("tile");
    // This copy was given only a hover handler, so the shared tap handler still counts: one tap
    // from each of the two copies.
    host.clickOn("hovers");
    EXPECT_EQ(taps, 2);
    host.hoverOver("hovers");
    EXPECT_EQ(hovered, true);
    host.clickOn("retapped");
    EXPECT_EQ(otherTaps, 1);
    EXPECT_EQ(taps, 2);
}

TEST_F(InteractionTest, ContextMenuOfTheInnermostNode) {
    QStringList chosen;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // Both the tile and the stack around it carry a menu; the tile's own
                      // replaces the outer one and is not merged with it.
                      return zstack({color(Qt::white)
                                         .frame(40, 40)
                                         .testTag("tile")
                                         .contextMenu({{"Copy", [&] { chosen << "Copy"; }}, MenuItem::divider(),
                                                       {"Remove", [&] { chosen << "Remove"; }, false}})})
                          .contextMenu({{"Outer", [&] { chosen << "Outer"; }}})
                          .frame(100, 100);
                  },
                  {100, 100});
    // The list shows a divider as "-" and keeps disabled items, so being listed does not mean an
    // item can be chosen.
    EXPECT_EQ(host.contextMenu("tile"), (QStringList{"Copy", "-", "Remove"}));
    EXPECT_TRUE(host.chooseMenuItem("tile", "Copy"));
    EXPECT_FALSE(host.chooseMenuItem("tile", "Remove")); // disabled
    EXPECT_EQ(chosen, QStringList{"Copy"});
}

TEST_F(InteractionTest, DragSourceStartsPastTheDragDistance) {
    int taps = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return color(Qt::white)
                          .frame(40, 40)
                          .onTap([&] { ++taps; })
                          .dragSource([] {
                              auto* data = new QMimeData;
                              data->setText("item");
                              return data;
                          })
                          .frame(200, 200, align::topLeading);
                  },
                  {200, 200});
    // The press alone decides nothing: moving 3 keeps it a possible tap, moving 40 makes it a
    // drag. The further move to 90 must not start a second drag.
    host.press({20, 20});
    host.move({23, 20});
    EXPECT_TRUE(host.drags().empty());
    host.move({60, 20});
    host.move({90, 20});
    ASSERT_EQ(host.drags().size(), 1u);
    EXPECT_EQ(host.drags().front()->text(), "item");
    // A press that became a drag no longer counts as a tap when released; the plain click
    // afterwards shows that the tap handler still works.
    host.release({90, 20});
    EXPECT_EQ(taps, 0);
    host.click({20, 20});
    EXPECT_EQ(taps, 1);
}

TEST_F(InteractionTest, TextFieldTakesKeysWhileFocused) {
    int submits = 0;
    TestHost host(queue,
                  [&](BuildContext& ctx) {
                      // The text makes a round trip: the field's change handler stores it in this
                      // state, and the next build hands it back to the field. The handler holds
                      // its own copy of ctx because it runs after the build function has returned.
                      const QString query = ctx.state("query", QString()).toString();
                      TextStyle style;
                      style.size = 10;
                      return vstack({textField(query, "Search", style,
                                               [ctx](const QString& t) { ctx.setState("query", t); },
                                               [&] { ++submits; })
                                         .frame(150, 14)
                                         .testTag("field"),
                                     color(Qt::gray).frame(150, 40).testTag("below")},
                                    0)
                          .frame(200, 100, align::top);
                  },
                  {200, 100});
    // Nothing has the focus yet, so these keys must not reach the field.
    host.type("ignored");
    EXPECT_EQ(host.findKind(NodeKind::textField).front()->data().text(), "");
    host.clickOn("field");
    host.type("caf");
    host.advance(0);
    // An e followed by a combining accent: two code units that read as one character. Backspace
    // then takes only the s and leaves the accent in place.
    host.type("e\u0301s");
    host.advance(0);
    host.pressKey(Qt::Key_Backspace);
    host.advance(0);
    EXPECT_EQ(host.findKind(NodeKind::textField).front()->data().text(), QString("cafe\u0301"));
    host.pressKey(Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    // A click outside the field ends its focus, so the x typed next leaves the text as it was.
    host.clickOn("below");
    host.advance(0);
    host.type("x");
    host.advance(0);
    EXPECT_EQ(host.findKind(NodeKind::textField).front()->data().text(), QString("cafe\u0301"));
}

} // namespace
