/*
 * Checks that the settings window is built on first show, stays the same window afterwards, and
 * keeps its tabs and the navigation object in step. Tests act on one side, through the controller,
 * the navigation or a mouse click, and read the result on the other. The picture test supplies a
 * page factory and samples the drawn pixels to see that pages have content.
 */
#include "app/core/settings.h"
#include "support/memory_defaults_store.h"
#include "platform/notification_center.h"
#include "settings/page_kit.h"
#include "settings/settings_window.h"
#include "support/temp_home.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace tw {
namespace {

// Members are constructed in the order declared: settings needs the store and notifications, and
// the controller needs settings and navigation. Moving a dependent member up would hand it an
// object not yet constructed.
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
    // Equal minimum and maximum sizes mean the user cannot resize the window.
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
    // Read back instead of assuming (40, 30), since a window system may adjust a requested move.
    const QPoint where = window->pos();
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.tabs()->currentIndex(), int(SettingsTab::focus));

    // Closing must only hide the window: the same pointer is used again below, and page and
    // position have to survive.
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
    // The other direction: a click changes the navigation. tabRect() is in the tab bar's
    // coordinates, so the click goes to the bar itself.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(SettingsTab::themes)).center());
    EXPECT_EQ(navigation.tab(), SettingsTab::themes);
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

#include "settings/settings_services.h"

namespace tw {
namespace {

// Each built page draws into the window; with TW_RENDER_DIR set the pictures
// are kept there for a look.
TEST(SettingsWindowPictures, EachBuiltPageDraws) {
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    SettingsNavigation navigation;
    SettingsServices services{.settings = settings};
    // The factory captures services by reference, so services is declared first and outlives the
    // controller.
    SettingsWindowController controller{settings, navigation,
                                        [&](SettingsTab tab) { return makeSettingsPage(tab, services); }};
    controller.show();
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    for (SettingsTab tab : {SettingsTab::general, SettingsTab::appearance, SettingsTab::themes}) {
        navigation.setTab(tab);
        QImage picture = controller.window()->grab().toImage();
        // A grab is measured in device pixels: at a ratio of 2 the picture is 1320 by 1040.
        EXPECT_EQ(picture.size(), QSize(660, 520) * picture.devicePixelRatio());
        if (!dir.isEmpty()) {
            // The table is indexed by the enum's value, so its order must match that of
            // SettingsTab.
            picture.save(dir + "/" + settingsTabs[size_t(tab)].title + ".png");
            // The whole column, below the fold too.
            if (auto* column = controller.page(tab)->findChild<QScrollArea*>())
                column->widget()->grab().save(dir + "/" + settingsTabs[size_t(tab)].title + "-all.png");
        }
        // The page is more than an empty background.
        std::set<QRgb> colours;
        // Samples every seventh pixel from y = 60 down. At a ratio of 1 that is 66 rows of 95
        // points, enough to meet text and controls without reading the whole picture.
        for (int y = 60; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7) colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 3u) << settingsTabs[size_t(tab)].title;
    }
}

} // namespace
} // namespace tw
