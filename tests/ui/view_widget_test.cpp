#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "ui/view_widget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

TEST(ViewWidgetTest, ForwardsClicksWheelAndKeys) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    QString typed;
    int taps = 0;
    ViewHost host(
        queue,
        [&](BuildContext&) {
            std::vector<Node> row;
            for (int i = 0; i < 4; ++i) row.push_back(color(Qt::white).frame(50, 20).testTag(QString::number(i)));
            return vstack({textField(typed, "Search", {}, [&](const QString& t) {
                                           typed = t;
                                           host.setNeedsRebuild();
                                       }).frame(100, 20),
                           scrollView(hstack(std::move(row), 10)).frame(100, 20).testTag("row"),
                           color(Qt::red).frame(100, 20).onTap([&] { ++taps; })},
                          0)
                .frame(100, 60);
        },
        QSizeF(100, 60));
    ViewWidget widget(host);
    EXPECT_EQ(widget.size(), QSize(100, 60));

    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(taps, 1);

    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(50, 10));
    queue.runPending();
    QTest::keyClicks(&widget, "ab");
    EXPECT_EQ(typed, "ab");

    QWheelEvent wheel(QPointF(50, 30), widget.mapToGlobal(QPointF(50, 30)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
    Element* first = nullptr;
    host.root()->forEach([&](Element& e) {
        if (e.data().tag == "0") first = &e;
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame.x(), -30);
}

// Paint events a widget was sent, synchronously or from the event loop.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A custom paint on a timeline (a playing spectrum) is painted in the turn
// its tick runs, with no posted update waking the loop again; any other
// change still waits for the event loop, coalesced with the rest.
TEST(ViewWidgetTest, ATimelineTickPaintsAtOnceOtherChangesWait) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    QColor fill = Qt::white;
    ViewHost host(
        queue,
        [&](BuildContext&) {
            return hstack({customPaint([](QPainter& p, const QRectF& r, tw::Seconds, const std::vector<double>&) {
                               p.fillRect(r, Qt::green);
                           }).timeline(1.0 / 30).frame(20, 20),
                           color(fill).frame(20, 20)},
                          0)
                .frame(40, 20);
        },
        QSizeF(40, 20));
    ViewWidget widget(host);
    PaintCounter counter;
    widget.installEventFilter(&counter);
    widget.show();
    queue.runPending();
    QApplication::processEvents();
    ASSERT_GT(counter.paints, 0);

    for (int tick = 0; tick < 3; ++tick) {
        const int before = counter.paints;
        queue.advance(1.0 / 30);
        EXPECT_EQ(counter.paints, before + 1) << "tick " << tick;
    }

    fill = Qt::red;
    const int before = counter.paints;
    host.rebuild();
    EXPECT_EQ(counter.paints, before);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, before + 1);
}

// What the open menu offers, and its top left on the screen; empty when
// none opened. Picks `pick` from it, or closes it.
struct OpenedMenu {
    QStringList titles;
    QPoint at;
};
OpenedMenu whileMenuOpens(const std::function<void()>& open, const QString& pick) {
    OpenedMenu seen;
    QTimer probe;
    probe.setSingleShot(true);
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        seen.at = menu->pos();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            seen.titles << a->text();
            if (a->text() == pick) chosen = a;
        }
        if (chosen) menu->setActiveAction(chosen), chosen->trigger();
        menu->close();
    });
    probe.start();
    open();
    QApplication::processEvents();
    return seen;
}

// The keyboard's menu (Menu key, Shift+F10) acts on the focused entry and
// opens under it, whatever lies under the pointer or at the widget's centre.
TEST(ViewWidgetTest, TheKeyboardsMenuIsTheFocusedControlsAndOpensAtIt) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    QStringList removed;
    ViewHost host(
        queue,
        [&](BuildContext&) {
            std::vector<Node> tiles;
            for (const QString name : {"alpha", "beta", "gamma"})
                tiles.push_back(color(Qt::white)
                                    .frame(40, 30)
                                    .button([] {})
                                    .accessible(AccessibleRole::listItem, name)
                                    .contextMenu({{"Remove", [&removed, name] { removed << name; }}})
                                    .id(name)
                                    .testTag(name));
            return hstack({color(Qt::gray).frame(20, 30).button([] {}).id("plain").testTag("plain"), hstack(std::move(tiles), 0)}, 0)
                .frame(140, 30, align::leading);
        },
        QSizeF(140, 30));
    ViewWidget widget(host);
    widget.show();
    queue.runPending();
    QApplication::processEvents();
    const auto focused = [&] {
        const Element* e = host.find(host.focusedControl());
        return e ? e->data().tag : QString();
    };

    const auto keyboardMenu = [&] {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(70, 15), widget.mapToGlobal(QPoint(70, 15)));
        QApplication::sendEvent(&widget, &menu);
    };
    // Without a focused control the keyboard opens nothing.
    EXPECT_TRUE(whileMenuOpens(keyboardMenu, "Remove").titles.isEmpty());

    host.beginKeyboardNavigation();
    QTest::keyClick(&widget, Qt::Key_Tab); // alpha, from "plain"
    ASSERT_EQ(focused(), "alpha");
    // The pointer rests on gamma.
    QTest::mouseMove(&widget, QPoint(110, 15));
    const OpenedMenu byMenuKey = whileMenuOpens(keyboardMenu, "Remove");
    EXPECT_EQ(byMenuKey.titles, QStringList{"Remove"});
    EXPECT_EQ(removed, QStringList{"alpha"});
    EXPECT_EQ(byMenuKey.at, widget.mapToGlobal(QPoint(20, 30)));

    QTest::keyClick(&widget, Qt::Key_Tab);
    whileMenuOpens([&] { QTest::keyClick(&widget, Qt::Key_F10, Qt::ShiftModifier); }, "Remove");
    EXPECT_EQ(removed, (QStringList{"alpha", "beta"}));

    // A control without a menu of its own or around it opens none.
    QTest::keyClick(&widget, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(&widget, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), "plain");
    EXPECT_TRUE(whileMenuOpens(keyboardMenu, "Remove").titles.isEmpty());

    // The pointer's menu stays the one under the pointer.
    whileMenuOpens(
        [&] {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(110, 15), widget.mapToGlobal(QPoint(110, 15)));
            QApplication::sendEvent(&widget, &menu);
        },
        "Remove");
    EXPECT_EQ(removed, (QStringList{"alpha", "beta", "gamma"}));
}

} // namespace
