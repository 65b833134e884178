/*
 * Drives the settings pages through the shared ServicePages fixture and checks their widgets
 * against the settings, the store and injected callbacks. Pages take their collaborators from the
 * services object, so the Media and About tests fill it in before constructing the page. Playback
 * is faked: a test changes a field of the fake, has changed emitted where the page must react, and
 * then reads the page. The store counts its writes, which lets tests tell merely showing a page
 * from changing a setting.
 */
#include "app/core/app_version.h"
#include "settings/about_page.h"
#include "settings/media_page.h"
#include "settings_window/service_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

namespace k = key;

// Playback and page access as a test sets them.
class FakeMediaStatus final : public MediaStatus {
public:
    std::optional<MediaControllerType> currentSource() const override { return current; }
    // An empty result means the source can be used. The text is the tail of a sentence: the page
    // puts the source's name in front and a full stop behind, as the tooltip and caption checks
    // show.
    std::optional<QString> unavailableReason(MediaControllerType type) const override {
        if (type == MediaControllerType::nowPlaying) return std::nullopt;
        return QString("needs AppleScript, which this system does not have");
    }
    AccessOutcome pageAccess() const override { return outcome; }
    // Only counts the request. The outcome stays as it was until set() is called, so a test can
    // step through working and succeeded separately.
    void enablePageAccess() override { ++enables; }
    QStringList installedBrowsers() const override { return installed; }
    // Stores before emitting, because a directly connected slot reads pageAccess() while the
    // signal is still being delivered.
    void set(AccessOutcome o) {
        outcome = o;
        emit changed();
    }
    // Written directly by the test, which must then emit changed itself; set() covers the outcome
    // only.
    std::optional<MediaControllerType> current;
    AccessOutcome outcome;
    QStringList installed;
    int enables = 0;
};

TEST_F(ServicePages, MediaWalksItsRowsAndActs) {
    // Declared ahead of the page so that it outlives it: locals are destroyed in reverse order.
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

    // Every source is listed; those this system cannot run say why.
    ASSERT_EQ(source->control()->count(), 4);
    // Entry 0 has no unavailable reason and so no icon; entry 2 has one and gets both icon and
    // tooltip.
    EXPECT_EQ(source->control()->itemText(0), "Now Playing");
    EXPECT_TRUE(source->control()->itemIcon(0).isNull());
    EXPECT_FALSE(source->control()->itemIcon(2).isNull());
    EXPECT_EQ(source->control()->itemData(2, Qt::ToolTipRole).toString(),
              "Spotify needs AppleScript, which this system does not have.");
    // The chosen source gets its reason as a caption as well, not just as a tooltip in the list.
    EXPECT_TRUE(captions(page).contains("Browser needs AppleScript, which this system does not have."));

    // The help block shows for Browser only, and starts collapsed each time.
    BrowserPageAccessHelp* help = page.help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->statusText().isEmpty());
    // No signal follows this assignment, so the browsers must be read no earlier than the click.
    // They are given as Arc, Safari but shown as Safari, Arc: the order is the page's, not the
    // list's.
    media.installed = {"Arc", "Safari"};
    help->stepsButton()->click();
    EXPECT_EQ(help->stepsButton()->text(), "Hide the manual steps");
    EXPECT_EQ(help->shownSteps(), (QStringList{"Safari", "Arc"}));
    help->turnOnButton()->click();
    EXPECT_EQ(media.enables, 1);
    // The button is disabled while work is under way, and the succeeded outcome below enables it
    // again.
    media.set({MediaStatus::AccessKind::working, "Checking…"});
    EXPECT_FALSE(help->turnOnButton()->isEnabled());
    EXPECT_EQ(help->statusText(), "Checking…");
    EXPECT_EQ(help->statusSymbol(), "info.circle");
    media.set({MediaStatus::AccessKind::succeeded, "Turned on in Arc. Progress and artwork are live now."});
    EXPECT_TRUE(help->turnOnButton()->isEnabled());
    EXPECT_EQ(help->statusSymbol(), "checkmark.circle.fill");
    help->hintToggle()->control()->click();
    EXPECT_FALSE(settings.get(k::showPageAccessHint));

    // QComboBox emits activated for a user's choice, not for a change made in code, so the test
    // emits it by hand.
    source->control()->activated(2);
    EXPECT_EQ(settings.get(k::mediaController), MediaControllerType::spotify);
    EXPECT_EQ(page.help(), nullptr);
    // The change arrives through the settings this time, not the picker, and the page must still
    // follow. help() is asked again because it was null in between; the earlier pointer is not
    // used after the switch.
    settings.set(k::mediaController, MediaControllerType::browser);
    ASSERT_NE(page.help(), nullptr);
    EXPECT_EQ(page.help()->stepsButton()->text(), "Do it myself");
    EXPECT_TRUE(page.help()->shownSteps().isEmpty());

    // The source in use, when it is not the chosen one.
    const QString mismatch = "Currently reading from Now Playing.";
    // With no current source there is nothing to compare with the chosen one, so no caption
    // appears.
    EXPECT_FALSE(captions(page).contains(mismatch));
    media.current = MediaControllerType::nowPlaying;
    emit media.changed();
    EXPECT_TRUE(captions(page).contains(mismatch));
    // Chosen and current source now agree, which removes the mismatch caption. Now Playing has no
    // unavailable reason either, so no other caption takes its place.
    settings.set(k::mediaController, MediaControllerType::nowPlaying);
    EXPECT_FALSE(captions(page).contains(mismatch));
    EXPECT_FALSE(captions(page).contains("Now Playing needs AppleScript, which this system does not have."));

    // Sneak peek dependants dim, values kept.
    settings.set(k::enableSneakPeek, false);
    EXPECT_FALSE(page.row("Style")->isEnabled());
    EXPECT_FALSE(page.row("Show for")->isEnabled());
    EXPECT_EQ(settings.get(k::waitInterval), 3);
}

TEST_F(ServicePages, MediaWithoutScriptsFailsPageAccessAtOnce) {
    MediaPage page(services);  // no playback owner handed over: the scriptless status
    show(page);
    ASSERT_NE(page.help(), nullptr);
    page.help()->stepsButton()->click();
    page.help()->turnOnButton()->click();
    // Read straight after the click with no event processing between, so the failure has to be
    // reported synchronously.
    EXPECT_EQ(page.help()->statusText(), "Page access needs AppleScript, which this system does not have.");
    EXPECT_EQ(page.help()->statusSymbol(), "info.circle");
    // Neither opening the steps nor the failed attempt may be stored.
    EXPECT_EQ(store.writes, 0);
    render(page, "Media");
}

TEST_F(ServicePages, AboutResetsRestartsAndQuitsThroughTheAppsOwnPaths) {
    int restarts = 0, quits = 0;
    QList<bool> login;
    services.restart = [&] { ++restarts; };
    services.quit = [&] { ++quits; };
    // Records the requested state and hands it back, so the list shows both how often the callback
    // ran and with which value.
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

    settings.set(k::enableShadow, true);
    settings.set(k::launchAtLogin, true);
    settings.set(k::showSampleAgenda, true);
    // Counting starts after the three set calls, so their own notifications do not add to the
    // totals.
    int resets = 0;
    int geometry = 0;
    auto sub = notifications.observe("tarnwick.settingsChanged", [&](const Notification& n) {
        // A settings change without a key stands for the reset as a whole; changes that name a key
        // are not counted.
        if (!n.key) ++resets;
    });
    auto geometrySub = notifications.observe("tarnwick.notchGeometryChanged", [&](const Notification&) { ++geometry; });
    QTest::mouseClick(page.button("Reset all settings"), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(geometry, 1);
    // Reset removes the stored entry rather than writing a default value over it.
    EXPECT_FALSE(store.values.contains("enableShadow"));
    EXPECT_TRUE(settings.get(k::showSampleAgenda));  // outside the managed list
    EXPECT_EQ(login, QList<bool>{false});            // the login item follows the reset value

    QTest::mouseClick(page.button("Restart"), Qt::LeftButton);
    QTest::mouseClick(page.button("Quit"), Qt::LeftButton);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(quits, 1);
    render(page, "About");
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(ServicePages, NoPageWritesTheStoreByBeingShown) {
    store.values.insert("focusBlocklist", QStringList{"Example.COM/path"});  // stored as typed elsewhere
    store.values.insert("clipboardHistoryLimit", qint64(7));
    // Zeroed after the seeding, so that whatever is counted from here on comes from a page.
    store.writes = 0;
    for (const auto& info : settingsTabs) {
        std::unique_ptr<SettingsPage> page(makeSettingsPage(info.tab, services));
        ASSERT_NE(page, nullptr) << info.title;
        page->resize(640, 470);
        page->show();
        // Repeated refreshes and a second show matter because filling a widget can fire its change
        // signal, which could write the value back.
        for (int i = 0; i < 3; ++i) page->refresh();
        page->hide();
        page->show();
        // The count is not reset between pages, so after one page writes, the later ones fail too;
        // the first title reported is the one to look at.
        EXPECT_EQ(store.writes, 0) << info.title;
    }
    EXPECT_EQ(store.values.value("focusBlocklist").toStringList(), QStringList{"Example.COM/path"});
}

} // namespace
} // namespace tw::test
