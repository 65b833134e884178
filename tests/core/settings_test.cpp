#include "app/core/settings.h"
#include "support/memory_defaults_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tw;

namespace {

// Records every notification posted, with the key, in order.
class Recorder {
public:
    explicit Recorder(NotificationCenter& center) {
        for (const auto& name : {notice::settingsChanged, notice::notchGeometryChanged, notice::mediaControllerChanged})
            subscriptions_.push_back(center.observe(name, [this](const Notification& n) {
                log.push_back(n.name + (n.key ? "(" + *n.key + ")" : QString()));
            }));
    }
    std::vector<QString> log;

private:
    std::vector<NotificationCenter::Subscription> subscriptions_;
};

class SettingsTest : public ::testing::Test {
protected:
    test::MemoryDefaultsStore store;
    NotificationCenter center;
};

} // namespace

TEST_F(SettingsTest, FreshUserReadsDefaultsAndTakesOverNothing) {
    Recorder recorder(center);
    Settings settings(store, center);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(settings.get(key::didMigrateFromQuillfen));
    EXPECT_EQ(store.values.size(), 1);
    EXPECT_TRUE(settings.get(key::menubarIcon));
    EXPECT_EQ(settings.get(key::minimumHoverDuration), 0.05);
    EXPECT_EQ(settings.get(key::notchHeightMode), WindowHeightMode::matchRealNotchSize);
    EXPECT_EQ(settings.get(key::nonNotchHeightMode), WindowHeightMode::matchMenuBar);
    EXPECT_EQ(settings.get(key::idleLeftWidgets), std::vector{NotchWidget::clock});
    EXPECT_EQ(settings.get(key::focusBlocklist), Settings::defaultBlocklist());
    EXPECT_EQ(settings.get(key::clipboardHistoryLimit), 50);
    EXPECT_EQ(settings.get(key::notchBorderOpacity), 0.08);
    EXPECT_EQ(settings.get(key::menubarReadout), MenuBarReadout::nothing);
    EXPECT_TRUE(settings.get(key::shelfEnabled));
}

TEST_F(SettingsTest, AllKeysListHasTheManagedKeysOnce) {
    const auto& keys = allSettingsKeys();
    EXPECT_EQ(keys.size(), 103);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 103);
    EXPECT_EQ(keys.first(), "menubarIcon");
    EXPECT_EQ(keys.last(), "hudShowsBacklight");
    for (const auto* outside : {"showSampleAgenda", "hasCompletedOnboarding", "didMigrateFromQuillfen",
                                "shelfBookmarks", "clipboardTextHistory"})
        EXPECT_FALSE(keys.contains(outside)) << outside;
}

TEST_F(SettingsTest, TakeOverCopiesOnlyMissingKeysOnce) {
    test::MemoryDefaultsStore other;
    other.values = {{"quillfenShelf", false}, {"notchHeight", 28.0}, {"shelfBookmarks", QVariantList{QByteArray("x")}},
                    {"clipboardTextHistory", QStringList{"a"}}, {"showSampleAgenda", true}};
    store.values = {{"notchHeight", 40.0}};
    {
        Recorder recorder(center);
        Settings settings(store, center, &other);
        EXPECT_TRUE(recorder.log.empty());
        EXPECT_FALSE(settings.get(key::shelfEnabled));
        EXPECT_EQ(settings.get(key::notchHeight), 40.0);
        EXPECT_EQ(settings.get(key::shelfBookmarks).size(), 1);
        EXPECT_EQ(store.values.value("clipboardTextHistory").toStringList(), QStringList{"a"});
        EXPECT_FALSE(settings.get(key::showSampleAgenda));  // not a managed key
    }
    other.values.insert("waitInterval", 9.0);
    Settings again(store, center, &other);
    EXPECT_EQ(again.get(key::waitInterval), 3.0);
}

TEST_F(SettingsTest, EachSetterKindPostsItsNotificationsInOrderAfterStoring) {
    Settings settings(store, center);
    std::vector<bool> seenStored;
    QObject::connect(&settings, &Settings::changed, [&] { seenStored.push_back(settings.get(key::showOnAllDisplays)); });
    Recorder recorder(center);
    auto sub = center.observe(notice::settingsChanged, [&](const Notification&) {
        seenStored.push_back(settings.get(key::showOnAllDisplays));
    });

    settings.set(key::showOnAllDisplays, true);
    EXPECT_EQ(seenStored, (std::vector{true, true}));  // observers read the new value
    settings.set(key::showOnAllDisplays, true);        // unchanged still notifies
    settings.set(key::mediaController, MediaControllerType::spotify);
    settings.set(key::sliderColor, SliderColorEnum::accent);
    settings.set(key::notchTintColor, QColor(1, 2, 3));

    const std::vector<QString> expected = {
        "tarnwick.settingsChanged(showOnAllDisplays)", "tarnwick.notchGeometryChanged",
        "tarnwick.settingsChanged(showOnAllDisplays)", "tarnwick.notchGeometryChanged",
        "tarnwick.settingsChanged(mediaController)",   "tarnwick.mediaControllerChanged",
        "tarnwick.settingsChanged(sliderColor)",       "tarnwick.settingsChanged(notchTintColorData)",
    };
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(store.values.value("mediaController").toString(), "Spotify");
    EXPECT_EQ(store.values.value("notchTintColorData").toByteArray(), "#010203FF");
}

TEST_F(SettingsTest, ByKeyWritesAndInvalidColourRemoveTheKey) {
    Settings settings(store, center);
    Recorder recorder(center);
    settings.write("launchAtLogin", true);
    EXPECT_TRUE(settings.get(key::launchAtLogin));
    settings.set(key::customAccentColor, QColor(10, 20, 30));
    settings.set(key::customAccentColor, QColor());
    EXPECT_FALSE(store.values.contains("customAccentColorData"));
    EXPECT_EQ(recorder.log.size(), 3u);
    EXPECT_EQ(recorder.log.back(), "tarnwick.settingsChanged(customAccentColorData)");
}

TEST_F(SettingsTest, ResetRemovesManagedKeysAndPostsKeylessChange) {
    Settings settings(store, center);
    settings.set(key::showSampleAgenda, true);
    settings.set(key::savedThemes, QByteArray(R"([{"name":"a"},{"name":"b"}])"));
    settings.set(key::mediaController, MediaControllerType::spotify);
    settings.write("hasCompletedOnboarding", true);
    store.setValue("clipboardTextHistory", QStringList{"x"});
    QSignalSpy changed(&settings, &Settings::changed);
    Recorder recorder(center);

    settings.resetAll();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(recorder.log, (std::vector<QString>{"tarnwick.settingsChanged", "tarnwick.notchGeometryChanged"}));
    EXPECT_TRUE(settings.get(key::savedThemes).isEmpty());
    EXPECT_EQ(settings.get(key::mediaController), MediaControllerType::browser);
    EXPECT_TRUE(settings.get(key::showSampleAgenda));
    EXPECT_TRUE(settings.get(key::hasCompletedOnboarding));
    EXPECT_TRUE(settings.get(key::didMigrateFromQuillfen));
    EXPECT_TRUE(store.values.contains("clipboardTextHistory"));
}

TEST_F(SettingsTest, AccentAndBorderColours) {
    Settings settings(store, center);
    EXPECT_EQ(settings.effectiveAccentColor(), systemAccentColor());
    settings.set(key::customAccentColor, QColor(200, 10, 10));
    EXPECT_EQ(settings.effectiveAccentColor(), systemAccentColor());
    settings.set(key::useCustomAccentColor, true);
    EXPECT_EQ(settings.effectiveAccentColor(), QColor(200, 10, 10));

    const QColor art(5, 6, 7);
    EXPECT_EQ(settings.resolvedBorderColor(art), QColor(Qt::white));
    settings.set(key::notchBorderColorSource, BorderColorSource::accent);
    EXPECT_EQ(settings.resolvedBorderColor(art), QColor(200, 10, 10));
    settings.set(key::notchBorderColorSource, BorderColorSource::albumArt);
    EXPECT_EQ(settings.resolvedBorderColor(art), art);
}

TEST_F(SettingsTest, DefaultBlocklistIsNineBareHosts) {
    const auto& hosts = Settings::defaultBlocklist();
    ASSERT_EQ(hosts.size(), 9);
    for (const auto& host : hosts) {
        EXPECT_EQ(host, host.toLower());
        EXPECT_FALSE(host.startsWith("www."));
        EXPECT_TRUE(host.contains('.'));
    }
}
