#include "live_notches.h"
#include "platform/manual_main_queue.h"
#include "support/child_services.h"
#include "support/closed_fixture.h"
#include "support/x11_input.h"
#include "views/closed/closed_notch_view.h"
#include "views/notch_content_widget.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace tw;

namespace {

const QPoint panelOrigin(595, 0);

// What the readouts show; made before the panels and gone after them.
struct ReadoutFakes {
    ManualMainQueue pollQueue;
    test::FakeClosedSources sources{pollQueue};
};

// The collapsed notch with the weather and Wi-Fi readouts left of the
// camera and the moon right of it, on the test's X server. The notch does
// not open on hover, so the pointer can rest on a readout.
class NotchToolTipsX11Test : public ::testing::Test, protected ReadoutFakes, protected test::LiveNotches {
protected:
    NotchToolTipsX11Test()
        : LiveNotches([this](NotchViewModel& viewModel) -> QWidget* {
              auto* widget = new NotchContentWidget(viewModel, settings, queue);
              widget->setClosedContent(ClosedNotchView::builder(sources, settings, queue));
              return widget;
          }) {
        settings.set(key::openNotchOnHover, false);
        settings.set(key::idleWidgetsEnabled, true);
        settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::weather, NotchWidget::wifi});
        settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::moonPhase});
        sources.fakeReadouts.weatherState.lastError = "Weather unavailable";
        sources.fakeReadouts.weatherState.isLocationAuthorized = true;
        sources.fakeReadouts.weatherState.wifiNetwork = QStringLiteral("Harbour");
        x.moveTo({100, 500});
        manager.start();
        test::waitFor([&] { return content() && !content()->host().isAnimating(); }, 5);
    }

    NotchContentWidget* content() {
        if (manager.controllers().empty()) return nullptr;
        return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()).findChild<NotchContentWidget*>();
    }
    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    unsigned panelWindow() {
        return static_cast<unsigned>(dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()).winId());
    }
    // Each tool tip the view gives along the notch's row, with the middle
    // of its widest stretch (a readout's text) in screen coordinates. A
    // readout under the pointer grows a little: the middle stays on it.
    std::map<QString, QPoint> toolTipsAlongTheRow() {
        std::map<QString, std::pair<int, int>> widest; // tip → first x, length
        QString previous;
        int start = 0;
        for (int px = 0; px <= 730; ++px) {
            const QString tip = px < 730 ? content()->host().toolTipAt(QPointF(px, 16)) : QString();
            if (tip == previous) continue;
            if (!previous.isEmpty() && px - start > widest[previous].second) widest[previous] = {start, px - start};
            previous = tip;
            start = px;
        }
        std::map<QString, QPoint> middles;
        for (const auto& [tip, stretch] : widest)
            middles[tip] = panelOrigin + QPoint(stretch.first + stretch.second / 2, 16);
        return middles;
    }
    // Qt's tool-tip window while it shows; null otherwise.
    static QLabel* shownTip() {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return qobject_cast<QLabel*>(w);
        return nullptr;
    }
    long stackingIndex(unsigned window) {
        const std::vector<unsigned> order = x.stacking();
        const auto at = std::find(order.begin(), order.end(), window);
        return at == order.end() ? -1 : long(at - order.begin());
    }

    test::X11TestClient x;
};

// The panel is never the active window: Qt shows tool tips only for the
// active one unless the window asks to have them always.
TEST_F(NotchToolTipsX11Test, AReadoutThePointerRestsOnShowsItsToolTipAboveThePanel) {
    ASSERT_NE(content(), nullptr);
    // The pointer on the notch first: hovered, the notch takes its hover
    // layout, where the readouts then stay.
    x.moveTo(panelOrigin + QPoint(365, 16));
    ASSERT_TRUE(test::waitFor([&] { return vm().isHovering(); }, 5));
    test::waitFor([&] { return !content()->host().isAnimating(); }, 5);
    const std::map<QString, QPoint> tips = toolTipsAlongTheRow();
    ASSERT_EQ(tips.size(), 3u);
    // The moon's is the phase the view named when it was built.
    QString moon;
    for (const auto& [tip, at] : tips)
        if (tip != "Weather unavailable" && tip != "Wi-Fi network") moon = tip;
    EXPECT_TRUE(moon.startsWith("New") || moon.contains("crescent") || moon.contains("quarter") ||
                moon.contains("gibbous") || moon == "Full")
        << moon.toStdString();
    for (const QString& tip : {QStringLiteral("Weather unavailable"), QStringLiteral("Wi-Fi network"), moon}) {
        ASSERT_TRUE(tips.count(tip)) << tip.toStdString();
        x.moveTo(tips.at(tip));
        ASSERT_TRUE(test::waitFor([&] { return shownTip() && shownTip()->text() == tip; }, 5)) << tip.toStdString();
        // The platform window as it is now (the tip may have been made anew).
        const unsigned window = static_cast<unsigned>(shownTip()->windowHandle()->winId());
        // The server maps it, above the panel, so it is not hidden behind the notch.
        EXPECT_TRUE(test::waitFor([&] { return x.viewable(window); }, 5)) << tip.toStdString();
        EXPECT_GT(stackingIndex(window), stackingIndex(panelWindow())) << tip.toStdString();
    }

    x.moveTo({960, 500});
    EXPECT_TRUE(test::waitFor([&] { return !shownTip(); }, 5));
}

} // namespace
