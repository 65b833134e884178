#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "ui/view_widget.h"

#include <QApplication>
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

} // namespace
