#include "core/diagnostic_log.h"
#include "feeds/reporting_workspace.h"
#include "live_notches.h"
#include "platform/gio_module.h"
#include "platform/qt/lazy_desktop_adapters.h"
#include "presented_frame.h"
#include "support/child_services.h"
#include "support/fake_closed_sources.h"
#include "support/fake_pointer_events.h"
#include "support/x11_input.h"
#include "views/closed/closed_notch_view.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointingDevice>
#include <gtest/gtest.h>

using namespace tw;

namespace {

const QPointF panelOrigin(595, 0);

// The collapsed notch with the focus timer and the clock left of the
// housing, and the open notch with every tab chip, with "openNotchOnHover"
// off: the one setting in which a collapsed widget can be clicked.
template <class Pointer>
struct ClickableNotches : test::LiveNotchesWith<Pointer> {
    ClickableNotches()
        : test::LiveNotchesWith<Pointer>([this](NotchViewModel& viewModel) -> QWidget* {
              auto* widget = new NotchContentWidget(viewModel, this->settings, this->queue);
              widget->follow(&sources.fakeReadouts);
              widget->setClosedContent(ClosedNotchView::builder(sources, this->settings, this->queue));
              OpenNotchParts parts;
              for (NotchTab tab : {NotchTab::shelf, NotchTab::clipboard, NotchTab::focus, NotchTab::game})
                  parts.pages[tab] = [](ui::BuildContext&, const NotchEnvironment&) { return ui::Node(); };
              widget->setOpenContent(OpenNotchView::builder(parts));
              return widget;
          }) {
        Settings& s = this->settings;
        s.set(key::openNotchOnHover, false);
        s.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::focusTimer, NotchWidget::clock});
        s.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::moonPhase});
        this->manager.start();
        // The rows report their widths and the body grows to them.
        EXPECT_TRUE(test::waitFor(
            [&] {
                return !this->manager.viewModels().empty() && !frameOf("widget.Clock").isEmpty() &&
                       vm().contentSize().width() > 300 && !content().host().isAnimating();
            },
            5));
    }

    NotchViewModel& vm() { return *this->manager.viewModels().at(0); }
    NotchContentWidget& content() {
        auto& panel = dynamic_cast<X11NotchPanel&>(this->manager.controllers().at(0)->panel());
        return *panel.template findChild<NotchContentWidget*>();
    }
    QRect frameOf(const QString& tag) {
        return this->manager.controllers().empty() ? QRect() : test::presentedFrame(content().host(), tag);
    }
    // A point of the collapsed body that the open notch covers with a tab
    // chip: the body's left end, beside the outer widget.
    QPointF bodyOverAChip() { return {frameOf("widget.Focus timer").left() - 6.0, 16}; }
    void closeAgain() {
        vm().close();
        EXPECT_TRUE(
            test::waitFor([&] { return !frameOf("widget.Clock").isEmpty() && !content().host().isAnimating(); }, 5));
    }

    test::FakeClosedSources sources{this->queue};
};

// The window layer with a made-up pointer: the pointer monitor and the
// panel's window hear of one press, in either order, as they can on X.
class WidgetClickTest : public ::testing::Test, protected ClickableNotches<test::FakePointerEvents> {
protected:
    // Tells the panel's window of a press or release at `point` (panel coordinates).
    void windowGets(QEvent::Type type, QPointF point, EventTime time) {
        QMouseEvent event(type, point, point + panelOrigin, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&content(), &event);
        QCoreApplication::processEvents();
    }
    void click(QPointF point, bool monitorFirst) {
        pointer.position = point + panelOrigin;
        const EventTime time = pointer.time + 1;
        if (!monitorFirst) windowGets(QEvent::MouseButtonPress, point, time);
        pointer.pressLeft();
        QCoreApplication::processEvents();
        if (monitorFirst) windowGets(QEvent::MouseButtonPress, point, time);
        pointer.releaseLeft();
        windowGets(QEvent::MouseButtonRelease, point, time + 80);
    }
};

TEST_F(WidgetClickTest, APressAndItsReleaseBelongToWhatWasUnderThePress) {
    struct Case {
        const char* name;
        QString widget; // empty: the body beside the widgets
        NotchState state;
        NotchTab tab;
        size_t launches;
    };
    const Case cases[] = {
        {"clock: the calendar, the notch stays collapsed", "widget.Clock", NotchState::closed, NotchTab::home, 1},
        {"focus timer: the open notch on the focus tab", "widget.Focus timer", NotchState::open, NotchTab::focus, 0},
        {"body: the open notch as it was, no chip pressed", {}, NotchState::open, NotchTab::home, 0},
    };
    for (bool monitorFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (monitorFirst ? ", monitor first" : ", window first"));
            sources.launched.clear();
            const QPointF at = c.widget.isEmpty() ? bodyOverAChip() : QPointF(frameOf(c.widget).center());
            click(at, monitorFirst);
            EXPECT_EQ(vm().notchState(), c.state);
            EXPECT_EQ(rawValue(vm().currentTab()), rawValue(c.tab));
            EXPECT_EQ(sources.launched.size(), c.launches);
            if (c.widget.isEmpty()) {
                // The press was over a chip of the open notch: a tab would have changed.
                EXPECT_TRUE(test::waitFor([&] { return !content().host().isAnimating(); }, 5));
                EXPECT_TRUE(QRectF(frameOf("header.chips")).contains(at));
            }
            closeAgain();
        }
    }
}

// The desktop behind the clicks: GIO's module opens what the running
// desktop (XDG_CURRENT_DESKTOP) has, here stand-ins of the test's own for
// its tools, each recording that it started.
class DesktopToolClickTest : public WidgetClickTest {
protected:
    DesktopToolClickTest() {
        sources.workspace = &workspace;
        sources.fakeReadouts.reporting = &workspace;
        settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::cpu, NotchWidget::clock});
        EXPECT_TRUE(test::waitFor([&] { return !frameOf("widget.CPU").isEmpty() && !content().host().isAnimating(); }, 5));
    }
    ~DesktopToolClickTest() override {
        if (desktop_) qputenv("XDG_CURRENT_DESKTOP", *desktop_);
        else qunsetenv("XDG_CURRENT_DESKTOP");
    }
    // A desktop entry named like the tool, whose program touches a file.
    static QString standIn(const QString& id) {
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
        QDir().mkpath(folder);
        const QString started = folder + "/" + id + ".started";
        QFile entry(folder + "/" + id + ".desktop");
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=touch '" + started.toUtf8() + "'\n");
        return started;
    }

    std::optional<QByteArray> desktop_ =
        qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP") ? std::optional(qgetenv("XDG_CURRENT_DESKTOP")) : std::nullopt;
    LazyWorkspace gio{[] {
        QString error;
        return loadGioWorkspace(QStringLiteral(TW_GIO_MODULE_DIR), &error);
    }};
    ReportingWorkspace workspace{gio, manager};
};

TEST_F(DesktopToolClickTest, AReadoutOpensTheRunningDesktopsOwnTool) {
    struct Case {
        const char* desktop;
        QString tool;
    };
    // Made before GIO first looks: it reads the folders once.
    const Case cases[] = {{"XFCE", "xfce4-taskmanager"}, {"MATE", "mate-system-monitor"}};
    std::vector<QString> started;
    for (const Case& c : cases) started.push_back(standIn(c.tool));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].desktop);
        qputenv("XDG_CURRENT_DESKTOP", cases[i].desktop);
        click(frameOf("widget.CPU").center(), true);
        EXPECT_TRUE(test::waitFor([&] { return QFile::exists(started[i]); }, 10)) << cases[i].tool.toStdString();
        EXPECT_EQ(vm().notchState(), NotchState::closed);
        EXPECT_NE(vm().expandingView().type, SneakContentType::openFailure);
        QFile::remove(started[i]);
    }
    // On MATE the Xfce tool, also installed, was not the one started.
    EXPECT_FALSE(QFile::exists(started[0]));
}

// A shelf file no program opens: GLib's reason in the log, and the notch
// says so once.
TEST_F(DesktopToolClickTest, WhatNothingOpensIsSaidInTheNotch) {
    const QString odd = QDir::tempPath() + "/notes-" + QString::number(QCoreApplication::applicationPid()) + ".zzqq";
    QFile file(odd);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02\x03\x04 not a known kind");
    file.close();
    const OpenResult result = workspace.openUrl(QUrl::fromLocalFile(odd));
    QFile::remove(odd);
    EXPECT_EQ(result.kind, OpenResult::Kind::noProgram);
    ASSERT_FALSE(result.reason.isEmpty());
    EXPECT_EQ(workspace.lastFailure().title, "No program opens .zzqq files");
    EXPECT_EQ(vm().expandingView().type, SneakContentType::openFailure);
    DiagnosticLog::flush();
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains(result.reason));
}

// The same with the real pointer monitor and clicks made through XTest.
class WidgetClickXTest : public ::testing::Test, protected ClickableNotches<X11PointerEvents> {
protected:
    WidgetClickXTest() {
        tracker.setMoveObserver("test", [this](QPointF p) { lastMove = p; });
        content().installEventFilter(&windowMoves);
    }
    // Clicks at `point` (panel coordinates), then moves by a point and waits
    // until both the pointer monitor and the window have seen the move: by
    // then both have handled the press and the release before it.
    void clickAndSettle(QPointF point) {
        const QPoint at = (point + panelOrigin).toPoint();
        x.moveTo(at);
        x.click(1);
        const QPoint after = at + QPoint(1, 0);
        windowMoves.last = {};
        x.moveTo(after);
        ASSERT_TRUE(test::waitFor([&] { return lastMove == QPointF(after) && windowMoves.last == after; }, 5));
        QCoreApplication::processEvents();
    }

    struct MoveFilter : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseMove)
                last = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            return false;
        }
        QPoint last;
    } windowMoves;
    QPointF lastMove;
    test::X11TestClient x;
};

TEST_F(WidgetClickXTest, AClickOnAWidgetRunsItsActionAndOneOnTheBodyOpensTheNotch) {
    clickAndSettle(frameOf("widget.Clock").center());
    EXPECT_EQ(sources.launched.size(), 1u);
    EXPECT_EQ(vm().notchState(), NotchState::closed);

    clickAndSettle(frameOf("widget.Focus timer").center());
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(vm().currentTab(), NotchTab::focus);
    closeAgain();

    const QPointF body = bodyOverAChip();
    clickAndSettle(body);
    EXPECT_EQ(vm().notchState(), NotchState::open);
    EXPECT_EQ(vm().currentTab(), NotchTab::home);
    EXPECT_EQ(sources.launched.size(), 1u);
    EXPECT_TRUE(test::waitFor([&] { return !content().host().isAnimating(); }, 5));
    EXPECT_TRUE(QRectF(frameOf("header.chips")).contains(body));
}

} // namespace
