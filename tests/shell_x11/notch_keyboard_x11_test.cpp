#include "live_notches.h"
#include "other_window.h"
#include "platform/x11/x11_input_focus.h"
#include "support/child_services.h"
#include "support/x11_input.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"
#include "views/open/tab_chip.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <memory>

using namespace tw;

namespace {

constexpr unsigned tabKey = 0xff09, returnKey = 0xff0d, escapeKey = 0xff1b, shiftKey = 0xffe1;
const QRect panelFrame(595, 0, 730, 236);

// The notch windows as the start-up builds them, the open notch offering a
// home and a clipboard tab, under a real window manager that focuses the
// other application's window.
class NotchKeyboardUnderAWindowManager : public ::testing::TestWithParam<test::WindowManager>,
                                         protected test::LiveNotches {
protected:
    NotchKeyboardUnderAWindowManager()
        : LiveNotches([this](NotchViewModel& viewModel) -> QWidget* {
              auto* widget = new NotchContentWidget(viewModel, settings, queue);
              OpenNotchParts parts;
              parts.pages[NotchTab::clipboard] = [](ui::BuildContext&, const NotchEnvironment&) {
                  return ui::text("Clipboard page").testTag("clipboard.page");
              };
              widget->setOpenContent(OpenNotchView::builder(parts));
              return widget;
          }) {
        settings.set(key::idleWidgetsEnabled, false);
        x.moveTo({100, 500});
    }
    void SetUp() override {
        wm = std::make_unique<test::WindowManagerProcess>(qEnvironmentVariable("DISPLAY"), GetParam());
        ASSERT_TRUE(wm->isRunning());
        manager.start();
        ASSERT_TRUE(test::waitFor([&] { return !manager.viewModels().empty(); }, 5));
    }
    void TearDown() override { wm.reset(); }

    NotchViewModel& vm() { return *manager.viewModels().at(0); }
    X11NotchPanel& panel() { return dynamic_cast<X11NotchPanel&>(manager.controllers().at(0)->panel()); }
    unsigned panelWindow() { return unsigned(panel().winId()); }
    NotchContentWidget* content() { return panel().findChild<NotchContentWidget*>(); }
    unsigned focused() { return X11InputFocus::focused(x.connection()); }
    // The tag of the control the notch's keyboard is on.
    QString focusedControl() {
        ui::ViewHost& host = content()->host();
        ui::Element* e = host.find(host.focusedControl());
        return e ? e->data().tag : QString();
    }
    // Clicks `window` and waits for the manager to focus it.
    void focusByClick(const test::OtherWindow& window) {
        ASSERT_TRUE(test::waitFor([&] { return x.viewable(window.id()) && !x.geometry(window.id()).isEmpty(); }, 5));
        x.moveTo(x.geometry(window.id()).center());
        x.click(1);
        ASSERT_TRUE(test::waitFor([&] { return focused() == window.id(); }, 5)) << focused();
    }
    // What the tray's "Open Notch" does.
    void openFromTheTray() {
        notifications.post(notice::openNotchRequested);
        ASSERT_TRUE(test::waitFor([&] { return focused() == panelWindow(); }, 5)) << focused();
        EXPECT_EQ(vm().notchState(), NotchState::open);
        EXPECT_TRUE(vm().holdsKeyboard());
    }
    void saveScreen(const QString& name) {
        if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(panelFrame).save(dir + "/" + name);
    }

    test::X11TestClient x;
    std::unique_ptr<test::WindowManagerProcess> wm;
};

TEST_P(NotchKeyboardUnderAWindowManager, TheTraysOpenNotchTakesTheKeyboardUntilEscape) {
    test::OtherWindow editor(x);
    focusByClick(editor);
    x.moveTo({100, 500});
    openFromTheTray();
    // The keyboard starts on the current tab's chip.
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == TabChip::tag(NotchTab::home); }, 5))
        << focusedControl().toStdString();

    // Tab to the next chip, Return chooses its tab.
    ASSERT_TRUE(x.typeKey(tabKey));
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == TabChip::tag(NotchTab::clipboard); }, 5))
        << focusedControl().toStdString();
    EXPECT_TRUE(content()->host().showsFocusRing());
    ASSERT_TRUE(x.typeKey(returnKey));
    ASSERT_TRUE(test::waitFor([&] { return vm().currentTab() == NotchTab::clipboard; }, 5));
    saveScreen(QStringLiteral("x11_keyboard_%1.png").arg(test::windowManagerName({GetParam(), 0}).c_str()));
    // Shift+Tab goes back.
    ASSERT_TRUE(x.typeKey(tabKey, shiftKey));
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == TabChip::tag(NotchTab::home); }, 5))
        << focusedControl().toStdString();
    // With the pointer away, the notch stays open while it has the keyboard.
    EXPECT_FALSE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 0.6));

    // Escape closes it and gives the focus back, the manager agreeing.
    ASSERT_TRUE(x.typeKey(escapeKey));
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_FALSE(panel().holdsKeyboard());
    EXPECT_TRUE(test::waitFor([&] { return x.activeWindow() == editor.id(); }, 5)) << x.activeWindow();
    EXPECT_TRUE(content()->host().focusedControl().isEmpty());
}

TEST_P(NotchKeyboardUnderAWindowManager, ClosingTheNotchOrAPressOutsideGivesTheFocusBack) {
    test::OtherWindow editor(x);
    focusByClick(editor);
    x.moveTo({100, 500});
    openFromTheTray();
    vm().close();
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    EXPECT_FALSE(panel().holdsKeyboard());

    openFromTheTray();
    focusByClick(editor);
    EXPECT_TRUE(test::waitFor([&] { return !vm().holdsKeyboard() && !panel().holdsKeyboard(); }, 5));
    EXPECT_TRUE(test::waitFor([&] { return x.activeWindow() == editor.id(); }, 5)) << x.activeWindow();
    EXPECT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::closed; }, 5));
}

TEST_P(NotchKeyboardUnderAWindowManager, OpeningByHoverTakesNoFocus) {
    test::OtherWindow editor(x);
    focusByClick(editor);
    settings.set(key::openNotchOnHover, true);
    panel().orderFront();
    const QPoint notch = panelFrame.topLeft() + QPoint(panelFrame.width() / 2, 10);
    ASSERT_TRUE(test::waitFor([&] { return panel().serverShapesAt(notch - panelFrame.topLeft()).takesInput(); }, 5));
    x.moveTo(notch);
    ASSERT_TRUE(test::waitFor([&] { return vm().notchState() == NotchState::open; }, 5));
    // Open and drawn: still nothing of the keyboard is the notch's.
    ASSERT_TRUE(test::waitFor([&] { return !content()->host().isAnimating(); }, 5));
    EXPECT_EQ(focused(), editor.id());
    EXPECT_FALSE(vm().holdsKeyboard());
    EXPECT_TRUE(content()->host().focusedControl().isEmpty());
    ASSERT_TRUE(x.typeKey(tabKey));
    EXPECT_FALSE(test::waitFor([&] { return !content()->host().focusedControl().isEmpty(); }, 0.3));
    EXPECT_EQ(focused(), editor.id());
}

INSTANTIATE_TEST_SUITE_P(Managers, NotchKeyboardUnderAWindowManager,
                         ::testing::Values(test::WindowManager::openbox, test::WindowManager::xfwm4, test::WindowManager::i3),
                         test::windowManagerName);

} // namespace
