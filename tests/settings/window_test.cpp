/*
 * Drives the settings window through code, mouse and keys, and checks that the visible tab and
 * SettingsNavigation agree whichever of them changed first. The window does not exist until
 * show(), so tests call that before they touch the tabs. SettingsTab values double as tab indexes,
 * which is why they are cast to int throughout. The controller gets no page maker here, so its
 * pages hold just their titles. Tests that depend on keyboard focus first wait for the window to
 * become active.
 */
#include "core/settings.h"
#include "platform/notification_center.h"
#include "settings/page_kit.h"
#include "settings/settings_window.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "ui/symbols/symbols.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tw {
namespace {

class SettingsWindow : public ::testing::Test {
protected:
    // The order of these members matters: settings is built over store and notifications, and
    // controller over settings and navigation. Destruction runs in reverse, so the controller goes
    // first.
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    SettingsNavigation navigation;
    SettingsWindowController controller{settings, navigation};
};

TEST_F(SettingsWindow, IsMadeOnFirstShowWithTitleSizeAndElevenTabsInOrder) {
    EXPECT_EQ(controller.window(), nullptr);
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tarnwick Settings");
    EXPECT_EQ(window->size(), QSize(660, 520));
    // Resizable, never below its first size.
    EXPECT_EQ(window->minimumSize(), QSize(660, 520));
    // A window of fixed size would have its maximum equal to its minimum.
    EXPECT_GT(window->maximumSize().width(), 660);
    window->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_GT(controller.tabs()->width(), 640);
    const QStringList expected{"General", "Appearance", "Themes", "Media", "Shelf",
                               "Clipboard", "Focus", "Devices", "Calendar", "Diagnostics", "About"};
    // Stops the test on a wrong count, so the loop below stays within both the tabs and the
    // expected list.
    ASSERT_EQ(controller.tabs()->count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(controller.tabs()->tabText(i), expected[i]);
        EXPECT_FALSE(controller.tabs()->tabIcon(i).isNull()) << i;
    }
}

TEST_F(SettingsWindow, ShowAgainKeepsOneWindowItsPageAndPosition) {
    controller.show();
    QWidget* window = controller.window();
    navigation.setTab(SettingsTab::focus);
    window->move(40, 30);
    // Read back instead of assuming 40, 30, since the platform may place the window elsewhere.
    // What counts is that closing and showing it again leaves this position alone.
    const QPoint where = window->pos();
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::focus));

    window->close();
    // Closing hides the window and does not destroy it, so the pointer stays good and the next
    // show() brings back the same object.
    EXPECT_FALSE(window->isVisible());
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), where);
    EXPECT_EQ(navigation.tab(), SettingsTab::focus);
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::focus));
}

TEST_F(SettingsWindow, NavigationAndTabsFollowEachOther) {
    // A page chosen before the window exists is the one it opens on.
    navigation.setTab(SettingsTab::calendar);
    controller.show();
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::calendar));

    // The player's hint on an open window switches it to Media.
    navigation.setTab(SettingsTab::media);
    controller.show();
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::media));

    QTabBar* bar = controller.tabs()->tabBar();
    // The other direction: a click changes the bar, and navigation must follow. The point is in
    // the bar's own coordinates, as tabRect() gives it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(SettingsTab::themes)).center());
    EXPECT_EQ(navigation.tab(), SettingsTab::themes);
}

// All eleven pages are in view at once, each with its symbol and its whole
// title drawn: none hides behind scroll arrows or is cut.
TEST_F(SettingsWindow, EveryTabShowsWholeWithItsSymbol) {
    controller.show();
    QTabBar* bar = controller.tabs()->tabBar();
    EXPECT_EQ(controller.tabs()->tabPosition(), QTabWidget::West);
    // QTabBar keeps its scroll arrows as tool button children and shows them when the tabs do not
    // fit.
    for (auto* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
    const QImage picture = bar->grab().toImage();
    // tabRect() counts logical pixels and the picture device pixels, so points are multiplied by
    // this before a colour is read.
    const qreal ratio = picture.devicePixelRatio();
    const QRect inWindow(QPoint(), controller.window()->size());
    for (int i = 0; i < bar->count(); ++i) {
        const QString title = QString::fromUtf8(settingsTabs[size_t(i)].title);
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(inWindow.contains(QRect(bar->mapTo(controller.window(), tab.topLeft()), tab.size()))) << i;
        // A title 80 pixels long needs a tab at least 104 wide.
        EXPECT_LE(16 + 8 + bar->fontMetrics().horizontalAdvance(title), tab.width()) << title.toStdString();
        EXPECT_TRUE(Symbols::isKnown(QString::fromUtf8(settingsTabs[size_t(i)].symbol))) << title.toStdString();
        // Ink where the symbol and the title are drawn.
        const QColor ground = picture.pixelColor(QPoint(tab.left() + 8, tab.top() + 2) * ratio);
        // Counts points whose lightness, on a scale of 0 to 255, is more than 80 away from the
        // ground sampled near the row's corner. On a ground of 240 a point of 40 counts and one of
        // 170 does not. The ground is taken anew for each tab because the chosen one may have
        // another background.
        int ink = 0;
        for (int y = tab.top(); y < tab.bottom(); ++y)
            for (int x = tab.left(); x < tab.right(); ++x) {
                const QColor c = picture.pixelColor(QPoint(x, y) * ratio);
                if (std::abs(c.lightness() - ground.lightness()) > 80) ++ink;
            }
        EXPECT_GT(ink, 40) << title.toStdString();
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(SettingsTab::about)).center());
    EXPECT_EQ(navigation.tab(), SettingsTab::about);
}

// The page list takes the keys of a list; the window closes as other
// settings windows do.
TEST_F(SettingsWindow, KeysMoveThroughThePagesAndClose) {
    controller.show();
    QWidget* window = controller.window();
    QTabBar* bar = controller.tabs()->tabBar();
    window->activateWindow();
    // Activation arrives through the event loop, and a widget has no keyboard focus until its
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(bar->hasFocus());
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        SettingsTab then;
    };
    // Each step starts where the one before ended, the first from General, so their order matters.
    // Down on About and Up on General stay put: the list does not wrap round. Ctrl+Tab moves on by
    // one page.
    const Step steps[] = {
        {Qt::Key_Down, {}, SettingsTab::appearance}, {Qt::Key_Down, {}, SettingsTab::themes},
        {Qt::Key_Up, {}, SettingsTab::appearance},   {Qt::Key_End, {}, SettingsTab::about},
        {Qt::Key_Down, {}, SettingsTab::about},      {Qt::Key_Home, {}, SettingsTab::general},
        {Qt::Key_Up, {}, SettingsTab::general},      {Qt::Key_Tab, Qt::ControlModifier, SettingsTab::appearance}};
    for (const Step& step : steps) {
        QTest::keyClick(bar, Qt::Key(step.key), step.modifiers);
        EXPECT_EQ(navigation.tab(), step.then) << step.key;
    }

    for (const QKeySequence& close : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // The first shortcut leaves the window hidden, so it is shown and active again before the
        // second is tried.
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(window->isVisible());
        QTest::keySequence(window, close);
        EXPECT_FALSE(window->isVisible()) << close.toString().toStdString();
    }
}

// With the keyboard in the page list, the chosen page shows a ring.
TEST_F(SettingsWindow, ThePageListShowsFocus) {
    controller.show();
    QWidget* window = controller.window();
    QTabBar* bar = controller.tabs()->tabBar();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QRect current = bar->tabRect(bar->currentIndex());
    auto picture = [&] { return bar->grab(current).toImage(); };
    // Moves the keyboard out of the bar, so the first picture shows the chosen row without its
    // ring.
    controller.tabs()->currentWidget()->setFocus();
    const QImage without = picture();
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(bar->hasFocus());
    const QImage with = picture();
    // The pictures are compared point by point, which needs equal sizes.
    ASSERT_EQ(with.size(), without.size());
    // The ring runs along the row's edges in the selection's text colour.
    const QColor ring = bar->palette().color(QPalette::HighlightedText);
    // A pixel counts if it changed between the pictures and its lightness is within 60 of the ring
    // colour, so other changes of shade are left out.
    int ringPixels = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y) &&
                std::abs(with.pixelColor(x, y).lightness() - ring.lightness()) < 60)
                ++ringPixels;
    // A ring one pixel thick round a row of 120 by 32 has 300 pixels and passes, while a single
    // line along one edge has 120 and does not.
    EXPECT_GT(ringPixels, current.width()) << ringPixels;
}

TEST_F(SettingsWindow, PagesNotBuiltShowTheirTitle) {
    controller.show();
    auto* page = controller.page(SettingsTab::about);
    ASSERT_NE(page, nullptr);
    // Takes the first label found in the page, which here is the title standing in for its
    // content.
    auto* label = page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "About");
}

} // namespace
} // namespace tw

