/*
 * Exercises the Media and About pages, alone and inside the settings window, and ends with a sweep
 * over every settings tab. Actions go in through the widgets or the settings, and results are read
 * from captions, control states and the fake store, so both directions between page and store are
 * covered. What a page asks of the application, such as restarting or changing the login item, is
 * a fake or a counting lambda placed in `services` before the page is built. Within a test the
 * steps share one store, so their order matters.
 */
#include "core/app_version.h"
#include "service_pages.h"
#include "settings/about_page.h"
#include "settings/general_page.h"
#include "settings/media_page.h"
#include "settings/settings_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <climits>

namespace tw::test {
namespace {

namespace k = key;

// One long walk over a single page. The source chosen in one step is where the next begins, so
// steps cannot be moved freely.
TEST_F(ServicePages, MediaWalksItsRowsAndActs) {
    // Declared before the page so that it is destroyed after it; the page uses it through a
    // pointer in `services`.
    FakeMediaStatus media;
    services.media = &media;
    MediaPage page(services);
    show(page);
    EXPECT_EQ(labels(page),
              (QStringList{"[Source]", "Read now playing from", "[Player]", "Coloured spectrum bars",
                           "Animated spectrum in the closed notch", "Tint the player with the album art",
                           "Show shuffle and repeat", "Progress bar colour", "[Sneak peek]", "Announce track changes",
                           "Style", "Show for", "[Fullscreen]", "Hide the notch in fullscreen", "[Battery]",
                           "Show the battery indicator", "Show the percentage", "Show charging icons",
                           "Announce plugging in and unplugging"}));
    // A fresh installation.
    auto* source = row<PickerRow>(page, "Read now playing from");
    EXPECT_EQ(source->control()->currentText(), "Browser");
    EXPECT_EQ(row<PickerRow>(page, "Progress bar colour")->control()->currentText(), "White");
    EXPECT_EQ(row<PickerRow>(page, "Style")->control()->currentText(), "Default");
    EXPECT_EQ(row<SliderRow>(page, "Show for")->readoutText(), "3.0s");
    EXPECT_EQ(row<PickerRow>(page, "Hide the notch in fullscreen")->control()->currentText(), "Only while playing media");

    // Every source is listed; those this system reads another way say how.
    ASSERT_EQ(source->control()->count(), 4);
    EXPECT_EQ(source->control()->itemText(0), "Now Playing");
    EXPECT_TRUE(source->control()->itemIcon(0).isNull());
    // A mark on an item means that this system reads the source in another way; the tool tip gives
    // the explanation. "Now Playing" has neither need, so its icon is null.
    EXPECT_FALSE(source->control()->itemIcon(2).isNull());
    EXPECT_EQ(source->control()->itemData(2, Qt::ToolTipRole).toString(), "Spotify is read another way here.");
    EXPECT_TRUE(captions(page).contains("Browser is read another way here."));

    // The help block shows for Browser only, and starts collapsed each time.
    BrowserPageAccessHelp* help = page.help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->statusText().isEmpty());
    // Set after the page was built, so the steps must look at the installed browsers when they are
    // opened. Arc is named first here, yet Safari comes first below: the page keeps its own order.
    media.installed = {"Arc", "Safari"};
    help->stepsButton()->click();
    EXPECT_EQ(help->stepsButton()->text(), "Hide the manual steps");
    EXPECT_EQ(help->shownSteps(), (QStringList{"Safari", "Arc"}));
    help->turnOnButton()->click();
    EXPECT_EQ(media.enables, 1);
    // While the attempt is running the button is disabled, which prevents a second one. Any result
    // that follows enables it again.
    media.set({MediaStatus::AccessKind::working, "Checking…"});
    EXPECT_FALSE(help->turnOnButton()->isEnabled());
    EXPECT_EQ(help->statusText(), "Checking…");
    EXPECT_EQ(help->statusSymbol(), "info.circle");
    media.set({MediaStatus::AccessKind::succeeded, "Turned on in Arc. Progress and artwork are live now."});
    EXPECT_TRUE(help->turnOnButton()->isEnabled());
    EXPECT_EQ(help->statusSymbol(), "checkmark.circle.fill");
    help->hintToggle()->control()->click();
    EXPECT_FALSE(settings.get(k::showPageAccessHint));

    // QComboBox emits activated() when a user picks an item, and not for a change made by code, so
    // the test emits it directly. Index 2 must map to Spotify.
    source->control()->activated(2);
    EXPECT_EQ(settings.get(k::mediaController), MediaControllerType::spotify);
    EXPECT_EQ(page.help(), nullptr);
    settings.set(k::mediaController, MediaControllerType::browser);
    ASSERT_NE(page.help(), nullptr);
    // The earlier block had its steps open; this new one starts closed, with the button back at
    // its first wording.
    EXPECT_EQ(page.help()->stepsButton()->text(), "Do it myself");
    EXPECT_TRUE(page.help()->shownSteps().isEmpty());

    // The source in use, when it is not the chosen one.
    const QString mismatch = "Currently reading from Now Playing.";
    EXPECT_FALSE(captions(page).contains(mismatch));
    media.current = MediaControllerType::nowPlaying;
    // Assigning `current` tells nobody, so the signal has to be sent by hand for the page to read
    // it again.
    emit media.changed();
    EXPECT_TRUE(captions(page).contains(mismatch));
    // Now the chosen source and the one in use agree, so the mismatch note goes. This source has
    // no note of its own either, which leaves no caption of that kind.
    settings.set(k::mediaController, MediaControllerType::nowPlaying);
    EXPECT_FALSE(captions(page).contains(mismatch));
    EXPECT_FALSE(captions(page).contains("Browser is read another way here."));
    EXPECT_EQ(captions(page).filter("another way").size(), 0);

    // Sneak peek dependants dim, values kept.
    settings.set(k::enableSneakPeek, false);
    EXPECT_FALSE(page.row("Style")->isEnabled());
    EXPECT_FALSE(page.row("Show for")->isEnabled());
    EXPECT_EQ(settings.get(k::waitInterval), 3);
}

// Without a script engine the page says what happens here: the browser and
// Spotify are followed through their MPRIS players, page access cannot be
// turned on, and nothing about a page script shows.
TEST_F(ServicePages, MediaWithoutScriptsSaysHowEachSourceIsFollowed) {
    MediaPage page(services);  // no playback owner handed over: the scriptless status
    show(page);
    // The expected notes come from the status class itself, so a new wording there needs no change
    // here. Only the word "MPRIS" is fixed by the test.
    const ScriptlessMediaStatus here(nullptr);
    // An assertion, since the optional is dereferenced right after it.
    ASSERT_TRUE(here.sourceNote(MediaControllerType::browser));
    EXPECT_TRUE(captions(page).contains(*here.sourceNote(MediaControllerType::browser)));
    EXPECT_TRUE(here.sourceNote(MediaControllerType::browser)->contains("MPRIS"));
    EXPECT_TRUE(here.sourceNote(MediaControllerType::spotify)->contains("MPRIS"));
    EXPECT_FALSE(here.sourceNote(MediaControllerType::nowPlaying));

    BrowserPageAccessHelp* help = page.help();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->turnOnButton()->isEnabled());
    EXPECT_EQ(help->statusText(), "Page access needs AppleScript, which this system does not have.");
    EXPECT_EQ(help->statusSymbol(), "info.circle");
    EXPECT_FALSE(help->stepsButton()->isVisible());
    QStringList shown;
    // Reads only the labels on show. A hidden label may still hold text about scripts, and that is
    // allowed.
    for (auto* label : help->findChildren<QLabel*>())
        if (label->isVisible()) shown << label->text();
    const QString texts = shown.join("\n");
    EXPECT_TRUE(texts.contains("the browser itself says what plays")) << texts.toStdString();
    EXPECT_FALSE(texts.contains("always readable")) << texts.toStdString();
    EXPECT_FALSE(texts.contains("either way")) << texts.toStdString();
    EXPECT_FALSE(texts.contains("menu item")) << texts.toStdString();

    settings.set(k::mediaController, MediaControllerType::spotify);
    EXPECT_TRUE(captions(page).contains(*here.sourceNote(MediaControllerType::spotify)));
    settings.set(k::mediaController, MediaControllerType::nowPlaying);
    EXPECT_TRUE(captions(page).filter("MPRIS").isEmpty());
    settings.set(k::mediaController, MediaControllerType::browser);
    // One write for each of the three settings.set() calls above, and none by the page. The last
    // one counts too, although Browser is also what a fresh installation shows.
    EXPECT_EQ(store.writes, 3);
    render(page, "Media");
}

// The pop-up shows every choice whole beside its mark: "Apple Music" is not
// cut to "Appl…usic".
TEST_F(ServicePages, MediaSourcePopUpShowsEveryChoiceWhole) {
    // Makes another source the current item, so that the Apple Music row is not the one
    // highlighted when the pop-up opens.
    settings.set(k::mediaController, MediaControllerType::nowPlaying);
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    navigation.setTab(SettingsTab::media);
    QCoreApplication::processEvents();
    auto* page = static_cast<FormPage*>(controller.page(SettingsTab::media));
    QComboBox* combo = row<PickerRow>(*page, "Read now playing from")->control();
    // The picker lists the sources in the order of the enum, so the value serves as the item
    // index. The assertion on the text below fails if that order changes.
    const int appleMusic = int(MediaControllerType::appleMusic);
    ASSERT_EQ(combo->itemText(appleMusic), "Apple Music");
    ASSERT_FALSE(combo->itemIcon(appleMusic).isNull());
    combo->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // Takes the whole pop-up window, so the item's rectangle must be moved from viewport to window
    // coordinates before the picture is read.
    const QImage picture = list->window()->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    QWidget* viewport = list->viewport();
    // Clipped to the viewport: text running past its edge is not seen by the user and must not
    // count as ink.
    const QRect inView = list->visualRect(combo->model()->index(appleMusic, 0)) & viewport->rect();
    const QRect item(viewport->mapTo(list->window(), inView.topLeft()), inView.size());
    // The text's ink, dark on the light list (the grey mark stays out).
    int left = INT_MAX, right = -1;
    // Walks in logical pixels and multiplies by the ratio to reach the picture's own: at a ratio
    // of 2, x = 10 reads column 20.
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (picture.pixelColor(QPoint(x, y) * ratio).lightness() < 70) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    // The advance includes the blank space beside the outer letters, so ink is slightly narrower;
    // 4 pixels are allowed for that. With an advance of 80 the ink must span at least 76, which a
    // shortened text would miss.
    EXPECT_GE(right - left + 1, list->fontMetrics().horizontalAdvance("Apple Music") - 4);
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty()) picture.save(dir + "/Media-source-popup.png");
    combo->hidePopup();
}

// Checks that the page's buttons call the handlers from `services`, and that a reset is announced
// once as a whole.
TEST_F(ServicePages, AboutResetsRestartsAndQuitsThroughTheAppsOwnPaths) {
    int restarts = 0, quits = 0;
    QList<bool> login;
    services.restart = [&] { ++restarts; };
    services.quit = [&] { ++quits; };
    // The handler returns the state that now holds, which here is always the one asked for.
    services.setLoginEnabled = [&](bool on) {
        login << on;
        return on;
    };
    AboutPage page(services);
    page.resize(640, 470);
    page.show();
    page.refresh();
    EXPECT_EQ(page.shownVersion(), "Version " + tw::appVersion() + " (" + tw::appBuild() + ")");
    EXPECT_EQ(AboutPage::versionLine("2.3", "45"), "Version 2.3 (45)");

    // These are set before the observers are registered, so the counters below see only what the
    // reset sends.
    settings.set(k::enableShadow, true);
    settings.set(k::launchAtLogin, true);
    settings.set(k::showSampleAgenda, true);
    int resets = 0;
    int geometry = 0;
    // A notification without a key stands for a change of the whole store, not of one setting.
    auto sub = notifications.observe("tarnwick.settingsChanged", [&](const Notification& n) {
        if (!n.key) ++resets;
    });
    // One notice must cover the whole reset; one for each key would make the count larger.
    auto geometrySub = notifications.observe("tarnwick.notchGeometryChanged", [&](const Notification&) { ++geometry; });
    QTest::mouseClick(page.button("Reset all settings"), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(geometry, 1);
    // The reset removes the stored value instead of writing the default over it.
    EXPECT_FALSE(store.values.contains("enableShadow"));
    EXPECT_TRUE(settings.get(k::showSampleAgenda));  // outside the managed list
    // The single entry also shows that setting launchAtLogin above did not call the handler; only
    // the reset did.
    EXPECT_EQ(login, QList<bool>{false});            // the login item follows the reset value

    QTest::mouseClick(page.button("Restart"), Qt::LeftButton);
    QTest::mouseClick(page.button("Quit"), Qt::LeftButton);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(quits, 1);
    render(page, "About");
}

// Reset on About removes the login item; General then shows it off.
TEST_F(ServicePages, AResetOnAboutShowsOnGeneralThatLoginStartIsOff) {
    bool loginState = true;
    services.loginEnabled = [&] { return loginState; };
    services.setLoginEnabled = [&](bool on) {
        loginState = on;
        return loginState;
    };
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    auto* general = static_cast<FormPage*>(controller.page(SettingsTab::general));
    // Kept across the tab changes below, so the window must keep the General page alive and update
    // it on return, not build another.
    auto* login = static_cast<ToggleRow*>(general->row("Launch at login"));
    EXPECT_TRUE(login->control()->isChecked());
    navigation.setTab(SettingsTab::about);
    QTest::mouseClick(static_cast<AboutPage*>(controller.page(SettingsTab::about))->button("Reset all settings"),
                      Qt::LeftButton);
    EXPECT_FALSE(loginState);
    navigation.setTab(SettingsTab::general);
    EXPECT_FALSE(login->control()->isChecked());
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// Opening settings must not rewrite what a user has stored, even if a page would show it in a
// tidier form. The blocklist entry has capitals and a path, so a page that cleaned it up while
// loading would be caught.
TEST_F(ServicePages, NoPageWritesTheStoreByBeingShown) {
    store.values.insert("focusBlocklist", QStringList{"Example.COM/path"});  // stored as typed elsewhere
    store.values.insert("clipboardHistoryLimit", qint64(7));
    // Counting starts here, after the values have been put in place.
    store.writes = 0;
    for (const auto& info : settingsTabs) {
        std::unique_ptr<SettingsPage> page(makeSettingsPage(info.tab, services));
        ASSERT_NE(page, nullptr) << info.title;
        page->resize(640, 470);
        page->show();
        // Repeated refreshes and a second showing also fill the controls from the store. A control
        // that reported such filling as a user's edit would raise the count.
        for (int i = 0; i < 3; ++i) page->refresh();
        page->hide();
        page->show();
        // Checked inside the loop so that the message names the first tab at which a write
        // appeared.
        EXPECT_EQ(store.writes, 0) << info.title;
    }
    EXPECT_EQ(store.values.value("focusBlocklist").toStringList(), QStringList{"Example.COM/path"});
}

} // namespace
} // namespace tw::test

