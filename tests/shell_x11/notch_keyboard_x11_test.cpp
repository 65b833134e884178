#include "live_notches.h"
#include "other_window.h"
#include "platform/x11/x11_input_focus.h"
#include "support/child_services.h"
#include "support/x11_input.h"
#include "ui/view_accessibility.h"
#include "views/notch_content_widget.h"
#include "views/open/open_notch_view.h"
#include "views/open/tab_chip.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QScreen>
#include <gtest/gtest.h>
#include <memory>

using namespace tw;

namespace {

constexpr unsigned tabKey = 0xff09, returnKey = 0xff0d, escapeKey = 0xff1b, shiftKey = 0xffe1, menuKey = 0xff67,
                   f10Key = 0xffc7, downKey = 0xff54;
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
              // Three tiles, each with a menu that tells which tile it acted on.
              parts.pages[NotchTab::clipboard] = [this](ui::BuildContext&, const NotchEnvironment&) {
                  std::vector<ui::Node> tiles;
                  for (const QString name : {"alpha", "beta", "gamma"})
                      tiles.push_back(ui::color(Qt::darkGray)
                                          .frame(60, 40)
                                          .button([] {})
                                          .accessible(ui::AccessibleRole::listItem, name)
                                          .contextMenu({{"Remove", [this, name] { removed << name; }}})
                                          .id(name)
                                          .testTag("tile." + name));
                  return ui::vstack({ui::text("Clipboard page"), ui::hstack(std::move(tiles), 8)}, 6)
                      .testTag("clipboard.page");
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

    ui::Element* tagged(const QString& tag) {
        ui::Element* found = nullptr;
        if (ui::Element* root = content()->host().root())
            root->forEach([&](ui::Element& e) {
                if (!found && e.data().tag == tag) found = &e;
            });
        return found;
    }
    // While the next menu shows: where it opened, then its first entry
    // chosen from the keyboard (the menu runs a loop of its own).
    void chooseFirstEntryOfTheNextMenu(QPoint* shownAt) {
        auto* poll = new QTimer(content());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, shownAt] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            *shownAt = menu->pos();
            poll->deleteLater();
            x.typeKey(downKey);
            x.typeKey(returnKey);
        });
        poll->start();
    }

    test::X11TestClient x;
    std::unique_ptr<test::WindowManagerProcess> wm;
    QStringList removed;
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

// A reader drops news of the focus from a window that is not the active one,
// and speaks what it heard of last: the tab that has the focus is told once
// the panel is, and nothing of the view after it.
TEST_P(NotchKeyboardUnderAWindowManager, AReaderIsToldTheFocusedTabOnceThePanelIsActive) {
    QStringList heardWhileActive;
    ui::exposeAccessibleTreeWithoutClient([&](QAccessibleEvent* e) {
        if (e->type() == QAccessible::Focus && e->accessibleInterface() && panel().isActiveWindow())
            heardWhileActive << e->accessibleInterface()->text(QAccessible::Name);
    });
    test::OtherWindow editor(x);
    focusByClick(editor);
    x.moveTo({100, 500});
    openFromTheTray();
    EXPECT_TRUE(test::waitFor([&] { return heardWhileActive.contains("Home"); }, 5))
        << heardWhileActive.join(", ").toStdString();
    EXPECT_EQ(heardWhileActive.value(heardWhileActive.size() - 1), "Home") << heardWhileActive.join(", ").toStdString();
    ui::exposeAccessibleTreeWithoutClient({});
}

// The Menu key and Shift+F10 open the focused tile's menu under the tile
// and act on that tile, wherever the pointer rests.
TEST_P(NotchKeyboardUnderAWindowManager, TheKeyboardsMenuActsOnTheFocusedTile) {
    test::OtherWindow editor(x);
    focusByClick(editor);
    x.moveTo({100, 500});
    openFromTheTray();
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == TabChip::tag(NotchTab::home); }, 5));
    ASSERT_TRUE(x.typeKey(tabKey));
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == TabChip::tag(NotchTab::clipboard); }, 5));
    ASSERT_TRUE(x.typeKey(returnKey));
    ASSERT_TRUE(test::waitFor([&] { return tagged("tile.alpha") != nullptr; }, 5));
    for (int i = 0; i < 8 && focusedControl() != "tile.alpha"; ++i) {
        const QString was = focusedControl();
        ASSERT_TRUE(x.typeKey(tabKey));
        test::waitFor([&] { return focusedControl() != was; }, 5);
    }
    ASSERT_EQ(focusedControl(), "tile.alpha");
    // Under the tile's leading edge (the notch may still be settling: a few
    // points either way), not where the pointer is.
    const auto underTile = [&](const char* tag, QPoint at) {
        const QPoint corner = content()->mapToGlobal(tagged(tag)->frame.bottomLeft().toPoint());
        return std::abs(at.x() - corner.x()) <= 12 && std::abs(at.y() - corner.y()) <= 12;
    };
    // The pointer rests on gamma.
    x.moveTo(content()->mapToGlobal(tagged("tile.gamma")->frame.center().toPoint()));

    QPoint shownAt;
    chooseFirstEntryOfTheNextMenu(&shownAt);
    ASSERT_TRUE(x.typeKey(menuKey));
    ASSERT_TRUE(test::waitFor([&] { return !removed.isEmpty(); }, 5));
    EXPECT_EQ(removed, QStringList{"alpha"});
    EXPECT_TRUE(underTile("tile.alpha", shownAt)) << shownAt.x() << "," << shownAt.y();

    ASSERT_TRUE(x.typeKey(tabKey));
    ASSERT_TRUE(test::waitFor([&] { return focusedControl() == "tile.beta"; }, 5));
    chooseFirstEntryOfTheNextMenu(&shownAt);
    ASSERT_TRUE(x.typeKey(f10Key, shiftKey));
    ASSERT_TRUE(test::waitFor([&] { return removed.size() == 2; }, 5));
    EXPECT_EQ(removed, (QStringList{"alpha", "beta"}));
    EXPECT_TRUE(underTile("tile.beta", shownAt)) << shownAt.x() << "," << shownAt.y();
    // The menu gave the keyboard back to the notch.
    EXPECT_TRUE(test::waitFor([&] { return focused() == panelWindow(); }, 5)) << focused();
}

TEST_P(NotchKeyboardUnderAWindowManager, ClosingTheNotchOrAPressOutsideGivesTheFocusBack) {
    test::OtherWindow editor(x);
    focusByClick(editor);
    x.moveTo({100, 500});
    openFromTheTray();
    vm().close();
    ASSERT_TRUE(test::waitFor([&] { return focused() == editor.id(); }, 5)) << focused();
    EXPECT_FALSE(panel().holdsKeyboard());

    // A user opens again long after the manager has heard that the editor is
    // active once more; heard after the next open, it would take the focus
    // back from the notch.
    ASSERT_TRUE(x.waitForWindowManager());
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
