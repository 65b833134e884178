#include "live_notches.h"
#include "support/child_services.h"
#include "support/x11_input.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QImage>
#include <QScreen>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace tw;

namespace {

const QRect panelFrame(595, 0, 730, 236);

// The whole notch system on the test's X server, as the start-up builds it.
class NotchWindowsX11Test : public ::testing::Test, protected test::LiveNotches {
protected:
    NotchWindowsX11Test()
        : LiveNotches({}, [this](const ClipboardSnapshot& content) {
              dropped.push_back(content);
              return true;
          }) {
        settings.set(key::idleWidgetsEnabled, false);  // a bare 185 × 32 notch
        below.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        below.setGeometry(0, 0, 1920, 600);
        below.setStyleSheet("background: white");
        below.show();
        x.moveTo({100, 500});
        manager.start();
        test::waitFor([&] { return !manager.viewModels().empty() && x.geometry(window()) == panelFrame; }, 5);
    }

    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    X11NotchPanel& panel() { return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()); }
    unsigned window() {
        return manager.controllers().empty() ? 0 : static_cast<unsigned>(panel().winId());
    }
    std::vector<QRect> inputShape() { return x.shape(window(), true); }
    // The extent of the dark pixels over the white window, in panel coordinates.
    QRect blackBody() {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QRect bounds;
        for (int py = 0; py < panelFrame.height(); ++py)
            for (int px = 0; px < panelFrame.width(); ++px)
                if (qGray(shot.pixel(panelFrame.x() + px, py)) < 40) bounds |= QRect(px, py, 1, 1);
        return bounds;
    }

    // The body's top corners curve in from the screen edge by a few points.
    static bool matches(const QRect& body, const QRectF& notch) {
        return body.top() == notch.top() && body.bottom() + 1 == notch.bottom() &&
               std::abs(body.left() - notch.left()) <= 3 && std::abs(body.right() + 1 - notch.right()) <= 3;
    }

    std::vector<ClipboardSnapshot> dropped;
    QWidget below;
    test::X11TestClient x;
};

TEST_F(NotchWindowsX11Test, OneUnmanagedPanelAtTheTopCentre) {
    ASSERT_EQ(manager.viewModels().size(), 1u);
    EXPECT_EQ(x.geometry(window()), panelFrame);
    EXPECT_TRUE(x.overrideRedirect(window()));
    EXPECT_EQ(inputShape(), (std::vector<QRect>{{272, 0, 186, 32}}));
}

TEST_F(NotchWindowsX11Test, HoverOpensTheNotchAndLeavingClosesIt) {
    // Timers never fire early, so the lower bounds hold however busy the machine.
    QElapsedTimer clock;
    clock.start();
    x.moveTo({960, 10});
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5));
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_EQ(inputShape(), (std::vector<QRect>{{20, 0, 690, 216}}));
    ASSERT_TRUE(test::waitFor([&] { return matches(blackBody(), {20, 0, 690, 216}); }, 5)) << blackBody().width();

    clock.restart();
    x.moveTo({960, 500});
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_EQ(inputShape(), (std::vector<QRect>{{272, 0, 186, 32}}));
    ASSERT_TRUE(test::waitFor([&] { return matches(blackBody(), {272.5, 0, 185, 32}); }, 5)) << blackBody().width();
}

TEST_F(NotchWindowsX11Test, AWheelScrollDownOverTheNotchOpensIt) {
    settings.set(key::openNotchOnHover, false);
    x.moveTo({960, 10});
    for (int notch = 0; notch < 3; ++notch) x.click(5);
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5));
}

TEST_F(NotchWindowsX11Test, ADragOffersTheDropStripUntilTheButtonIsReleased) {
    test::FakeDragSource source(x);
    x.moveTo({300, 500});
    x.press(1);
    source.begin({"text/uri-list", "text/plain", "UTF8_STRING", "STRING"}, true);
    ASSERT_TRUE(test::waitFor([&] { return vm().dragDetectorTargeting(); }, 5));
    EXPECT_EQ(inputShape(), (std::vector<QRect>{{0, 0, 730, 130}}));
    x.release(1);
    ASSERT_TRUE(test::waitFor([&] { return !vm().dragDetectorTargeting(); }, 5));
    EXPECT_EQ(inputShape(), (std::vector<QRect>{{272, 0, 186, 32}}));
}

TEST_F(NotchWindowsX11Test, AFileDroppedOnTheNotchGoesToTheShelf) {
    x.moveTo({300, 500});
    x.press(1);
    ASSERT_TRUE(test::waitFor([&] { return tracker.isPolling(); }, 5));

    // The drag runs its own loop; the pointer is carried along meanwhile.
    std::vector<QPoint> path{{400, 400}, {700, 200}, {900, 60}, {960, 30}, {960, 20}};
    bool opened = false, sawDropZone = false;
    QTimer steps;
    steps.setInterval(60);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        // The tracker noticed the drag before it reached the notch.
        sawDropZone = sawDropZone || vm().isShowingDropZone();
        if (!path.empty()) {
            x.moveTo(path.front());
            path.erase(path.begin());
        } else if (!opened && vm().notchState() == NotchState::open) {
            opened = true;
            EXPECT_TRUE(vm().pinnedOpen());
            EXPECT_EQ(vm().currentTab(), NotchTab::shelf);
            x.moveTo({960, 40});
            x.release(1);
        }
    });
    steps.start();
    // Bound to a context that ends with this test, so it never fires into a later one.
    QObject giveUp;
    QTimer::singleShot(8000, &giveUp, [&] { x.release(1); });

    // As a file manager offers a file: its URL and its path as text. Qt
    // lists the types on the source window only beyond three of them.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile("/home/me/notes.txt")});
    mime->setText("/home/me/notes.txt");
    QDrag drag(&below);
    drag.setMimeData(mime);
    drag.exec(Qt::CopyAction);
    steps.stop();

    EXPECT_TRUE(sawDropZone);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(test::waitFor([&] { return !dropped.empty(); }, 5));
    EXPECT_EQ(dropped[0].fileUrls, (QList<QUrl>{QUrl::fromLocalFile("/home/me/notes.txt")}));
    EXPECT_FALSE(vm().pinnedOpen());
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(vm().currentTab(), NotchTab::shelf);
}

// Counts presses on a widget and its children.
struct Presses : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++count;
        return false;
    }
    int count = 0;
};

// Saves what the screen shows where the run asks for pictures to look at.
void keepShot(const char* name) {
    const QString folder = qEnvironmentVariable("TARNWICK_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QLatin1String(name));
}

// A stand-in for GNOME's top bar: a dock that reserves the top edge, with
// its clock (the button of the calendar and notifications) at the centre.
TEST_F(NotchWindowsX11Test, HangsBelowTheDesktopsTopPanelAndFollowsIt) {
    QWidget bar;
    bar.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    bar.setGeometry(0, 0, 1920, 32);
    bar.setStyleSheet("background: #1e1e1e; color: white; font-weight: bold");
    auto* clock = new QLabel(QStringLiteral("Wed 16 Dec  00:42"), &bar);
    clock->setAlignment(Qt::AlignCenter);
    clock->setGeometry(895, 0, 130, 32);
    Presses onBar;
    bar.installEventFilter(&onBar);
    bar.show();
    ASSERT_TRUE(test::waitFor([&] { return x.viewable(unsigned(bar.winId())); }, 5));
    const auto reserve = [&](uint32_t top) {
        const uint32_t partial[12] = {0, 0, top, 0, 0, 0, 0, 0, 0, 1919, 0, 0};
        xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, unsigned(bar.winId()),
                            x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, partial);
        x.sync();
    };
    reserve(32);
    ASSERT_TRUE(test::waitFor([&] { return x.geometry(window()) == panelFrame.translated(0, 32); }, 5))
        << x.geometry(window()).y();
    EXPECT_EQ(vm().closedNotchSize().height(), 32) << "the non-notch height";

    // The clock is the bar's: hovering or clicking it leaves the notch closed.
    x.moveTo({960, 16});
    x.click(1);
    ASSERT_TRUE(test::waitFor([&] { return onBar.count == 1; }, 5));
    EXPECT_EQ(vm().notchState(), NotchState::closed);
    keepShot("top-bar-notch-below-clock.png");
    // Just below the bar the notch opens as anywhere.
    x.moveTo({960, 40});
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5));
    x.moveTo({960, 700});
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));

    // "Match menu bar height" takes the bar's height and hangs from it.
    settings.set(key::nonNotchHeightMode, WindowHeightMode::matchMenuBar);
    reserve(40);
    EXPECT_TRUE(test::waitFor(
        [&] { return x.geometry(window()) == panelFrame.translated(0, 40) && vm().closedNotchSize().height() == 40; }, 5))
        << x.geometry(window()).y() << " " << vm().closedNotchSize().height();
    // The bar goes: back to the top of the screen.
    bar.hide();
    EXPECT_TRUE(test::waitFor([&] { return x.geometry(window()) == panelFrame; }, 5)) << x.geometry(window()).y();
}

} // namespace
