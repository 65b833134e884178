#include "support/manual_main_queue.h"
#include "ui/view_widget.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

TEST(ViewWidgetTest, ForwardsClicksWheelAndKeys) {
    tw::test::TempHome home;
    tw::test::ManualMainQueue queue;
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

} // namespace
