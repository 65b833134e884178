/*
 * Checks how notch themes turn into text, JSON and settings and back again. The fixture puts real
 * Settings over an in-memory store and a notification center, and an observer appends the key of
 * each settings change to notified, so a test can check what was stored and in which order it was
 * announced. Themes mostly come from builtIn(), are saved or applied, and are then read back
 * through Settings or directly from store.values.
 */
#include "core/notch_theme.h"
#include "core/settings.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace tw {
namespace {

class NotchThemeTest : public ::testing::Test {
protected:
    // The order of these members matters: settings is built from store and notifications, and the
    // observer writes into notified, so each has to be constructed before whatever uses it and
    // destroyed after it.
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    QStringList notified;
    NotificationCenter::Subscription subscription = notifications.observe(
        notice::settingsChanged, [this](const Notification& n) { notified << n.key.value_or("(all)"); });

    // Hands back a reference into the list from builtIns(), so that list has to outlive the call.
    // An unknown name throws, which fails the test at once instead of comparing against a wrong
    // theme.
    const NotchTheme& builtIn(const QString& name) {
        for (const auto& t : NotchTheme::builtIns())
            if (t.name == name) return t;
        throw std::runtime_error("no such theme");
    }
};

TEST_F(NotchThemeTest, ColourTexts) {
    EXPECT_EQ(NotchTheme::encode(Qt::red), "#FF0000");
    // Half of 255 is 127.5, which has to round up to 128, hex 80, and not down to 7F.
    EXPECT_EQ(NotchTheme::encode(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "#808080");
    const QColor tint(0x0A, 0x84, 0xFF);
    for (const char* text : {"0a84ff", " #0A84FF", "#0A84FF", "\t#0a84FF "}) EXPECT_EQ(NotchTheme::decode(text), tint) << text;
    // Anything out of form falls back to white: a second hash, five or seven digits, a letter past
    // F, no text. The newline case shows that the trimming covers spaces and tabs but not line
    // ends.
    for (const char* text : {"##0A84FF", "0A84F", "0A84FFF", "0A84FG", "#0A84FF\n", ""})
        EXPECT_EQ(NotchTheme::decode(text), QColor(Qt::white)) << text;
    for (const char* digits : {"#123ABC", "#ffeedd", "#000000"})
        EXPECT_EQ(NotchTheme::encode(NotchTheme::decode(digits)), QString(digits).toUpper());
}

TEST_F(NotchThemeTest, BuiltInsInOrder) {
    QStringList names;
    for (const auto& t : NotchTheme::builtIns()) names << t.name;
    EXPECT_EQ(names, QStringList({"Default", "Midnight", "Sunset", "Forest", "Mono", "Bubblegum"}));
    EXPECT_FALSE(builtIn("Default").accent.has_value());
    EXPECT_EQ(builtIn("Bubblegum").tintIntensity, 0.45);
}

TEST_F(NotchThemeTest, SavedThemesRoundTripThroughJson) {
    // Midnight has an accent and Default has none, so the pair covers both forms of the optional
    // field, and the saved order has to survive as well.
    const std::vector<NotchTheme> themes{builtIn("Midnight"), builtIn("Default")};
    ASSERT_TRUE(saveThemes(settings, themes));
    EXPECT_EQ(savedThemes(settings), themes);
    EXPECT_EQ(notified.last(), "themes");
    const auto array = QJsonDocument::fromJson(store.values.value("themes").toByteArray()).array();
    EXPECT_FALSE(array.at(1).toObject().contains("accent")); // absent, not null
    EXPECT_EQ(array.at(0).toObject().value("tintIntensity").toDouble(), 0.35);
}

TEST_F(NotchThemeTest, AMalformedListReadsEmptyAndIsNeverOverwritten) {
    QJsonObject good = builtIn("Sunset").toJson();
    QJsonObject noTint = good;
    noTint.remove("notchTint");
    QJsonObject badColour = good;
    badColour.insert("notchTint", "#12345");
    QJsonObject nullAccent = good;
    nullAccent.insert("accent", QJsonValue::Null);
    struct Case { const char* name; QByteArray stored; bool decodes; };
    // One bad element makes the whole list read as empty: good beside noTint gives 0 themes, not
    // 1. A null accent alone is accepted as no accent, so where it is paired with an empty object,
    // it is that object that fails the list.
    for (const Case& c : {Case{"not json", "[{", false},
                          Case{"one element lacks a key", QJsonDocument(QJsonArray{good, noTint}).toJson(), false},
                          Case{"a colour that is not one", QJsonDocument(QJsonArray{badColour}).toJson(), false},
                          Case{"wrong type", R"([{"name":1,"notchTint":"#000000","tintIntensity":0,"sliderColor":"White","spectrumColor":"White"}])", false},
                          Case{"null accent and unknown keys", QJsonDocument(QJsonArray{nullAccent, QJsonObject{}}).toJson(), false},
                          Case{"null accent", QJsonDocument(QJsonArray{nullAccent}).toJson(), true}}) {
        SCOPED_TRACE(c.name);
        store.values.insert("themes", c.stored);
        const auto read = savedThemes(settings);
        EXPECT_EQ(read.size(), c.decodes ? 1u : 0u);
        if (c.decodes) {
            EXPECT_FALSE(read[0].accent.has_value());
            continue;
        }
        // Refusing the save leaves the unreadable bytes in the store as they were, so a list that
        // could still be repaired by hand is not lost.
        EXPECT_FALSE(saveThemes(settings, {builtIn("Mono")}));
        EXPECT_EQ(store.values.value("themes").toByteArray(), c.stored);
    }
}

TEST_F(NotchThemeTest, ApplyWritesEachSettingInOrder) {
    settings.set(key::useCustomAccentColor, true);
    settings.set(key::customAccentColor, QColor(1, 2, 3));
    // Drops the two changes just made by hand, so the list holds only what applyTheme() writes.
    notified.clear();
    applyTheme(settings, builtIn("Default"));
    EXPECT_EQ(notified, QStringList({"useCustomAccentColor", "notchTintColorData", "notchTintIntensity", "sliderColor",
                                     "spectrumColor", "activeThemeName"}));
    EXPECT_FALSE(settings.get(key::useCustomAccentColor));
    EXPECT_EQ(settings.get(key::customAccentColor), QColor(1, 2, 3)); // kept
    EXPECT_EQ(settings.get(key::notchTintColor), QColor(0x0A, 0x84, 0xFF));
    EXPECT_EQ(settings.get(key::sliderColor), SliderColorEnum::white);
    EXPECT_EQ(settings.get(key::spectrumColor), SliderColorEnum::albumArt);
    EXPECT_EQ(settings.get(key::activeThemeName), "Default");

    notified.clear();
    applyTheme(settings, builtIn("Midnight"));
    // Midnight brings an accent, which adds a seventh change to the six above. Its colour is
    // written first, before the switch that puts it to use, so no observer sees the switch on with
    // the old colour.
    EXPECT_EQ(notified.size(), 7);
    EXPECT_EQ(notified.first(), "customAccentColorData");
    EXPECT_EQ(currentTheme(settings, "Midnight"), builtIn("Midnight"));
}

TEST_F(NotchThemeTest, ApplyFallsBackForUnknownChoicesAndClampsTheTint) {
    // Both colour texts are unreadable and give white, 3.5 is clamped to 1.0, and Purple is not a
    // slider choice, so white is used. Accent color is a known raw text and is taken as it is.
    applyTheme(settings, {"Odd", "#GGGGGG", "nonsense", 3.5, "Purple", "Accent color"});
    EXPECT_EQ(settings.get(key::customAccentColor), QColor(Qt::white));
    EXPECT_EQ(settings.get(key::notchTintColor), QColor(Qt::white));
    EXPECT_EQ(settings.get(key::notchTintIntensity), 1.0);
    EXPECT_EQ(settings.get(key::sliderColor), SliderColorEnum::white);
    EXPECT_EQ(settings.get(key::spectrumColor), SliderColorEnum::accent);
}

} // namespace
} // namespace tw
