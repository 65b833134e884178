#include "core/settings.h"
#include "platform/notification_center.h"
#include "settings/page_kit.h"
#include "settings/settings_window.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"
#include "ui/symbols/symbols.h"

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
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const QStringList expected{"General", "Appearance", "Themes", "Media", "Shelf",
                               "Clipboard", "Focus", "Devices", "Calendar", "Diagnostics", "About"};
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
    const QPoint where = window->pos();
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::focus));

    window->close();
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
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(SettingsTab::themes)).center());
    EXPECT_EQ(navigation.tab(), SettingsTab::themes);
}

// All eleven pages are in view at once, each with its symbol and its whole
// title drawn: none hides behind scroll arrows or is cut.
TEST_F(SettingsWindow, EveryTabShowsWholeWithItsSymbol) {
    controller.show();
    QTabBar* bar = controller.tabs()->tabBar();
    EXPECT_EQ(controller.tabs()->tabPosition(), QTabWidget::West);
    for (auto* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
    const QImage picture = bar->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QRect inWindow(QPoint(), controller.window()->size());
    for (int i = 0; i < bar->count(); ++i) {
        const QString title = QString::fromUtf8(settingsTabs[size_t(i)].title);
        const QRect tab = bar->tabRect(i);
        EXPECT_TRUE(inWindow.contains(QRect(bar->mapTo(controller.window(), tab.topLeft()), tab.size()))) << i;
        EXPECT_LE(16 + 8 + bar->fontMetrics().horizontalAdvance(title), tab.width()) << title.toStdString();
        EXPECT_TRUE(Symbols::isKnown(QString::fromUtf8(settingsTabs[size_t(i)].symbol))) << title.toStdString();
        // Ink where the symbol and the title are drawn.
        const QColor ground = picture.pixelColor(QPoint(tab.left() + 8, tab.top() + 2) * ratio);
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

TEST_F(SettingsWindow, PagesNotBuiltShowTheirTitle) {
    controller.show();
    auto* page = controller.page(SettingsTab::about);
    ASSERT_NE(page, nullptr);
    auto* label = page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "About");
}

} // namespace
} // namespace tw

