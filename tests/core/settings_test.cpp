/*
 * Covers Settings over an in-memory store: defaults for absent keys, the one-time take-over from
 * another store, the notifications that writes post, the reset, and how out-of-range or mistyped
 * values read. Tests write either through Settings, which stores and then notifies, or straight
 * into the store, which imitates a value that was already there or edited by hand. Recorder turns
 * notifications into a list of texts, so it has to be created before the action whose posts a test
 * wants to see.
 */
#include "core/settings.h"
#include "support/memory_defaults_store.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Records every notification posted, with the key, in order.
class Recorder {
public:
    // Subscribes to three notices and logs each as its name plus the key in brackets, such as
    // tarnwick.settingsChanged(sliderColor), or as the bare name when no key came with it. The
    // observers capture this, so a recorder must stay where it was built.
    explicit Recorder(NotificationCenter& center) {
        for (const auto& name : {notice::settingsChanged, notice::notchGeometryChanged, notice::mediaControllerChanged})
            subscriptions_.push_back(center.observe(name, [this](const Notification& n) {
                log.push_back(n.name + (n.key ? "(" + *n.key + ")" : QString()));
            }));
    }
    std::vector<QString> log;

private:
    // Declared after log and therefore destroyed before it, so the subscriptions go while the
    // vector their observers append to still exists.
    std::vector<NotificationCenter::Subscription> subscriptions_;
};

class SettingsTest : public ::testing::Test {
protected:
    test::MemoryDefaultsStore store;
    NotificationCenter center;
};

} // namespace

TEST_F(SettingsTest, FreshUserReadsDefaultsAndTakesOverNothing) {
    // Created ahead of Settings, so that a notification posted by the constructor would show up in
    // the log.
    Recorder recorder(center);
    Settings settings(store, center);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(settings.get(key::didMigrateFromQuillfen));
    // The mark that the take-over is done is the only key written; the defaults below are answered
    // on reading, not stored.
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
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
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
        // shelfEnabled is true by default, so false has to come from the quillfenShelf value that
        // was copied over.
        EXPECT_FALSE(settings.get(key::shelfEnabled));
        EXPECT_EQ(settings.get(key::notchHeight), 40.0);
        EXPECT_EQ(settings.get(key::shelfBookmarks).size(), 1);
        EXPECT_EQ(store.values.value("clipboardTextHistory").toStringList(), QStringList{"a"});
        EXPECT_FALSE(settings.get(key::showSampleAgenda));  // not a managed key
    }
    // Added after the first take-over. The mark in store makes the second Settings leave the other
    // store alone, so waitInterval reads its default of 3 and not 9.
    other.values.insert("waitInterval", 9.0);
    Settings again(store, center, &other);
    EXPECT_EQ(again.get(key::waitInterval), 3.0);
}

TEST_F(SettingsTest, EachSetterKindPostsItsNotificationsInOrderAfterStoring) {
    Settings settings(store, center);
    std::vector<bool> seenStored;
    Recorder recorder(center);
    auto sub = center.observe(notice::settingsChanged, [&](const Notification&) {
        // Reads the setting from inside the observer: had the notification been posted before the
        // value was stored, this would record the old false.
        seenStored.push_back(settings.get(key::showOnAllDisplays));
    });

    settings.set(key::showOnAllDisplays, true);
    EXPECT_EQ(seenStored, std::vector{true});  // observers read the new value
    settings.set(key::showOnAllDisplays, true);        // unchanged still notifies
    settings.set(key::mediaController, MediaControllerType::spotify);
    settings.set(key::sliderColor, SliderColorEnum::accent);
    settings.set(key::notchTintColor, QColor(1, 2, 3));

    // The display and media controller keys post a second, more specific notice right after the
    // general one; the slider and tint colours post only the general one.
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
    // An invalid colour means no colour: the key is removed, and the removal is announced like a
    // write, which makes the third log entry.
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
    Recorder recorder(center);

    settings.resetAll();

    // One change without a key stands for all of them. The media controller went back to its
    // default too, yet no mediaControllerChanged is posted, so a listener has to take a keyless
    // change as touching its own setting as well.
    EXPECT_EQ(recorder.log, (std::vector<QString>{"tarnwick.settingsChanged", "tarnwick.notchGeometryChanged"}));
    EXPECT_TRUE(settings.get(key::savedThemes).isEmpty());
    EXPECT_EQ(settings.get(key::mediaController), MediaControllerType::browser);
    EXPECT_TRUE(settings.get(key::showSampleAgenda));
    EXPECT_TRUE(settings.get(key::hasCompletedOnboarding));
    EXPECT_TRUE(settings.get(key::didMigrateFromQuillfen));
    EXPECT_TRUE(store.values.contains("clipboardTextHistory"));
}

// Sets every managed setting to a value that reads unlike its default.
struct SetAwayFromDefault {
    Settings& settings;
    // Picks the new value by the key's type at compile time. Numbers go to the top of their range,
    // or to the bottom when the top is already the default: clipboardHistoryLimit, 50 in a range
    // of 1 to 100, becomes 100.
    template <typename K> void operator()(const K& k) const {
        if constexpr (std::is_same_v<K, BoolKey>) settings.set(k, !k.fallback);
        else if constexpr (std::is_same_v<K, DoubleKey> || std::is_same_v<K, IntKey>)
            settings.set(k, k.fallback == k.highest ? k.lowest : k.highest);
        else if constexpr (std::is_same_v<K, StringKey>) settings.set(k, QStringLiteral("changed"));
        else if constexpr (std::is_same_v<K, WidgetListKey>) settings.set(k, std::vector<NotchWidget>{});
        else if constexpr (std::is_same_v<K, StringListKey>) settings.set(k, QStringList{"changed"});
        else if constexpr (std::is_same_v<K, ColorKey>) settings.set(k, QColor(1, 2, 3, 4));
        else if constexpr (std::is_same_v<K, DataKey>) settings.set(k, QByteArray("[]"));
        else if constexpr (std::is_same_v<K, UnreadKey>) settings.write(k.key(), true);
        else {
            // A key type not named above ends up here, so the type of its fallback must be an enum
            // that allCases() can list, with at least two cases to choose from.
            const auto cases = allCases<decltype(k.fallback)>();
            settings.set(k, cases.front() == k.fallback ? cases.back() : cases.front());
        }
    }
};

TEST_F(SettingsTest, ResetBringsEveryManagedSettingBackToItsDefault) {
    Settings settings(store, center);
    test::MemoryDefaultsStore emptyStore;
    NotificationCenter quiet;
    // A second Settings over its own empty store answers with the defaults, which saves repeating
    // them here. It has its own notification center, so the two do not hear each other.
    const Settings defaults(emptyStore, quiet);
    auto readsDefault = [&](const auto& k) {
        // An UnreadKey is not compared through get(); its absence from the store counts as the
        // default.
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, UnreadKey>) return !store.contains(k.key());
        else return settings.get(k) == defaults.get(k);
    };
    settings.set(key::showSampleAgenda, true);
    settings.write(key::hasCompletedOnboarding.key(), true);
    store.setValue(key::clipboardTextHistory.key(), QStringList{"x"});
    store.setValue(key::shelfBookmarks.key(), QVariantList{QByteArray("b")});
    // Taken once the unmanaged keys are in and before a managed one is written. It also holds the
    // take-over mark that the constructor stored.
    const auto outside = store.values.keys();

    int managed = 0;
    forEachManagedSetting([&](const auto& k) {
        SetAwayFromDefault{settings}(k);
        // Makes sure the value really moved; otherwise a setting that the reset misses could still
        // read as its default afterwards and pass.
        EXPECT_FALSE(readsDefault(k)) << k.name << " kept its default";
        ++managed;
    });
    // Each managed setting has to add exactly one key, so this fails if two share a key or one
    // writes nothing.
    EXPECT_EQ(store.values.size(), outside.size() + managed);

    settings.resetAll();

    forEachManagedSetting([&](const auto& k) { EXPECT_TRUE(readsDefault(k)) << k.name << " survived the reset"; });
    EXPECT_EQ(store.values.keys(), outside) << "only the settings outside the list are left";
}

TEST_F(SettingsTest, AccentAndBorderColours) {
    Settings settings(store, center);
    EXPECT_EQ(settings.effectiveAccentColor(), systemAccentColor());
    settings.set(key::customAccentColor, QColor(200, 10, 10));
    // Storing a custom colour is not enough; it takes effect once useCustomAccentColor is on as
    // well.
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

// A number edited in by hand reads as the nearest value its settings control
// offers: the notch keeps a size it can be drawn at, timers stay sane.
TEST_F(SettingsTest, NumbersReadWithinTheRangeTheirControlsOffer) {
    Settings settings(store, center);
    struct Case {
        const DoubleKey& key;
        QVariant stored;
        double reads;
    };
    // Numbers outside the range are pulled to its nearer end, so 1e308 gives a padding of 20 and
    // -1e308 gives -10, while 7.5 stays. The text 40 and NaN have no nearest value and read as the
    // defaults, 32 and 3.
    const Case doubles[] = {
        {key::notchWidthPadding, -1e308, -10},   {key::notchWidthPadding, 1e308, 20},
        {key::notchWidthPadding, 7.5, 7.5},      {key::nonNotchHeight, 1e308, 60},
        {key::nonNotchHeight, 0, 20},            {key::notchHeight, -40, 20},
        {key::notchBorderWidth, 1e308, 3},       {key::notchBorderWidth, 0, 0.5},
        {key::notchBorderOpacity, 5, 1},         {key::notchBorderOpacity, 0, 0.05},
        {key::notchTintIntensity, -1, 0},        {key::minimumHoverDuration, 1e9, 1},
        {key::gestureSensitivity, 1, 50},        {key::gestureSensitivity, 1e6, 400},
        {key::waitInterval, 0, 1},               {key::waitInterval, 86400, 10},
        {key::notchHeight, QString("40"), 32},   {key::waitInterval, qQNaN(), 3},
    };
    for (const Case& c : doubles) {
        // Goes round Settings: the range is applied when reading, so the store has to hold the raw
        // value.
        store.setValue(c.key.key(), c.stored);
        EXPECT_EQ(settings.get(c.key), c.reads) << c.key.name << " = " << c.stored.toString().toStdString();
    }
    struct IntCase {
        const IntKey& key;
        QVariant stored;
        qint64 reads;
    };
    // Values such as 1e15 do not fit in 32 bits, so the clamp has to come before any narrowing.
    // 12.5 is not whole and reads as the default 50, not as 12 or 13.
    const IntCase integers[] = {
        {key::clipboardHistoryLimit, 1e15, 100}, {key::clipboardHistoryLimit, -5, 1},
        {key::clipboardHistoryLimit, 20, 20},    {key::focusDefaultMinutes, 1e12, 90},
        {key::focusDefaultMinutes, 0, 1},        {key::focusBreakMinutes, -3, 1},
        {key::focusBreakMinutes, 600, 15},       {key::shelfExpiryHours, -1, 0},
        {key::shelfExpiryHours, 9e15, 168},      {key::menubarReadoutLength, 1e18, 60},
        {key::menubarReadoutLength, 2, 8},       {key::clipboardHistoryLimit, 12.5, 50},
        // Counters offer no control: any whole number stays as it is.
        {key::gameHighScore, 1e15, qint64(1e15)},
    };
    for (const IntCase& c : integers) {
        store.setValue(c.key.key(), c.stored);
        EXPECT_EQ(settings.get(c.key), c.reads) << c.key.name << " = " << c.stored.toString().toStdString();
    }
}

// One item that is not a text leaves the rest of a stored list readable.
TEST_F(SettingsTest, StoredListsAreReadItemByItem) {
    Settings settings(store, center);
    store.setValue("focusBlockedApps", QVariantList{QString("firefox"), 3, QString("steam"), QVariantList{}});
    EXPECT_EQ(settings.get(key::focusBlockedApps), (QStringList{"firefox", "steam"}));
    store.setValue("idleLeftWidgets", QVariantList{QString("Clock"), true, QString("CPU")});
    EXPECT_EQ(settings.get(key::idleLeftWidgets), (std::vector{NotchWidget::clock, NotchWidget::cpu}));
    // A list whose items are all unusable still counts as a list and reads as empty, so the
    // default hosts do not come back here.
    store.setValue("focusBlocklist", QVariantList{1, 2});
    EXPECT_TRUE(settings.get(key::focusBlocklist).isEmpty());
    // Not a list at all: as good as absent.
    store.setValue("focusBlocklist", QString("x.com"));
    EXPECT_EQ(settings.get(key::focusBlocklist), Settings::defaultBlocklist());
}
