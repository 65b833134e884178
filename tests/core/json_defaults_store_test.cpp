#include "app/core/settings.h"
#include "platform/json_defaults_store.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tw;

namespace {

class JsonStoreTest : public ::testing::Test {
protected:
    void writeFile(const QByteArray& json) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QJsonObject readFile() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    test::TempHome home;
    QString path = JsonDefaultsStore::standardPath();
};

} // namespace

TEST_F(JsonStoreTest, LivesInTheConfigFolderWithPrivateModes) {
    EXPECT_EQ(path, home.config() + "/tarnwick/defaults.json");
    JsonDefaultsStore store(path);
    store.setValue("menubarIcon", false);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto folder = QFileInfo(QFileInfo(path).absolutePath()).permissions();
    EXPECT_FALSE(folder & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

TEST_F(JsonStoreTest, ValueKindsRoundTripInTheFileFormat) {
    JsonDefaultsStore store(path);
    store.setValue("b", true);
    store.setValue("d", 12.5);
    store.setValue("s", QStringLiteral("Clock"));
    store.setValue("l", QStringList{"Clock", "CPU"});
    store.setValue("data", QByteArray("\x00\xff#", 3));

    const auto object = readFile();
    EXPECT_EQ(object["b"], QJsonValue(true));
    EXPECT_EQ(object["d"], QJsonValue(12.5));
    EXPECT_EQ(object["s"], QJsonValue("Clock"));
    EXPECT_EQ(object["l"].toArray().size(), 2);
    EXPECT_EQ(object["data"].toObject()["$data"], QJsonValue("AP8j"));

    JsonDefaultsStore again(path);
    EXPECT_EQ(again.value("data").toByteArray(), QByteArray("\x00\xff#", 3));
    EXPECT_EQ(again.value("l").toList().size(), 2);
    store.remove("b");
    EXPECT_FALSE(again.contains("b"));
}

TEST_F(JsonStoreTest, ReadersFollowTheirRulesThroughTheFile) {
    writeFile(R"({"notchHeight": "40", "nonNotchHeight": 40, "clipboardHistoryLimit": 12.5,
                  "focusDefaultMinutes": 12.0, "mediaController": "browser", "sliderColor": "Accent color",
                  "idleLeftWidgets": [], "idleRightWidgets": ["Clock", "Calendar", "CPU"],
                  "focusBlocklist": [], "customAccentColorData": {"$data": "bm90IGEgY29sb3Vy"},
                  "notchTintColorData": {"$data": "I0ZGMDAwMDgw"}, "menubarIcon": 0, "enableHaptics": "true",
                  "showOnAllDisplays": 2})");
    JsonDefaultsStore store(path);
    NotificationCenter center;
    Settings settings(store, center);
    EXPECT_EQ(settings.get(key::notchHeight), 32.0);
    EXPECT_EQ(settings.get(key::nonNotchHeight), 40.0);
    EXPECT_EQ(settings.get(key::clipboardHistoryLimit), 50);
    EXPECT_EQ(settings.get(key::focusDefaultMinutes), 12);
    EXPECT_EQ(settings.get(key::mediaController), MediaControllerType::browser);
    EXPECT_EQ(settings.get(key::sliderColor), SliderColorEnum::accent);
    EXPECT_TRUE(settings.get(key::idleLeftWidgets).empty());
    EXPECT_EQ(settings.get(key::idleRightWidgets), (std::vector{NotchWidget::clock, NotchWidget::cpu}));
    EXPECT_TRUE(settings.get(key::focusBlocklist).isEmpty());
    EXPECT_EQ(settings.get(key::customAccentColor), systemAccentColor());
    EXPECT_EQ(settings.get(key::notchTintColor), QColor(255, 0, 0, 128));
    EXPECT_FALSE(settings.get(key::menubarIcon));
    EXPECT_TRUE(settings.get(key::enableHaptics));       // a text is never a boolean
    EXPECT_FALSE(settings.get(key::showOnAllDisplays));  // 2 is not a boolean either
}

TEST_F(JsonStoreTest, SeesChangesAnotherWriterMadeOnDisk) {
    JsonDefaultsStore reader(path);
    EXPECT_FALSE(reader.contains("waitInterval"));
    JsonDefaultsStore writer(path);
    writer.setValue("waitInterval", 5.0);
    EXPECT_EQ(reader.value("waitInterval").toDouble(), 5.0);
}

TEST_F(JsonStoreTest, TwoProcessesWritingDifferentKeysKeepBoth) {
    QProcess a, b;
    a.start(DEFAULTS_WRITER, {path, "a", "60"});
    b.start(DEFAULTS_WRITER, {path, "b", "60"});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);
    const auto object = readFile();
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(object.contains(QString("a%1").arg(i))) << i;
        EXPECT_TRUE(object.contains(QString("b%1").arg(i))) << i;
    }
}

TEST_F(JsonStoreTest, UnreadableFileReadsAsEmptyAndIsNotLostOnRead) {
    writeFile("{ not json");
    JsonDefaultsStore store(path);
    EXPECT_FALSE(store.contains("menubarIcon"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
}
