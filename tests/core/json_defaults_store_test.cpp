/*
 * Checks the settings store kept in one JSON file: its format, the typed settings read through it,
 * sharing between processes, and what happens to a file that is broken or unreadable. Stores built
 * from a path alone are expected to have written by the time setValue returns. CoalescingStoreTest
 * hands the store a hand-driven queue instead, so a change is seen in memory at once but reaches
 * the file after coalesceDelay, on flush or on destruction. The disk work runs on a writer thread,
 * so after advancing the queue a test waits with written() before it reads the file.
 */
#include "core/settings.h"
#include "platform/json_defaults_store.h"
#include "platform/manual_main_queue.h"
#include "support/child_services.h"
#include "support/temp_home.h"
#include "support/unprivileged_rerun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tw;

namespace {

class JsonStoreTest : public ::testing::Test {
protected:
    // Overwrites the file in place without taking the store's lock, as an editor or another
    // program might.
    void writeFile(const QByteArray& json) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    QJsonObject readFile() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Text that does not parse gives an empty object, so a broken file shows up as missing
        // keys.
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Declared before `path`, because standardPath() depends on the environment that the temporary
    // home sets up.
    test::TempHome home;
    QString path = JsonDefaultsStore::standardPath();
};

} // namespace

TEST_F(JsonStoreTest, LivesInTheConfigFolderWithPrivateModes) {
    EXPECT_EQ(path, home.config() + "/tarnwick/defaults.json");
    JsonDefaultsStore store(path);
    store.setValue("menubarIcon", false);
    // The mask leaves out Qt's user bits, which depend on who runs the test; the rest must be mode
    // 0600.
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
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    store.setValue("data", QByteArray("\x00\xff#", 3));

    const auto object = readFile();
    EXPECT_EQ(object["b"], QJsonValue(true));
    EXPECT_EQ(object["d"], QJsonValue(12.5));
    EXPECT_EQ(object["s"], QJsonValue("Clock"));
    EXPECT_EQ(object["l"].toArray().size(), 2);
    // Bytes are kept as base64 inside an object with the key "$data", which tells them from
    // ordinary text: 00 ff 23 becomes "AP8j".
    EXPECT_EQ(object["data"].toObject()["$data"], QJsonValue("AP8j"));

    JsonDefaultsStore again(path);
    EXPECT_EQ(again.value("data").toByteArray(), QByteArray("\x00\xff#", 3));
    EXPECT_EQ(again.value("l").toList().size(), 2);
    // `again` has already read the file, yet it must notice that another store removed the key.
    store.remove("b");
    EXPECT_FALSE(again.contains("b"));
}

// Large texts are read as the store parsed them and handed back as JSON
// values, so they are held once, not copied into strings.
TEST_F(JsonStoreTest, TextsGoInAndOutAsJsonValues) {
    JsonDefaultsStore store(path);
    // One element is already a JSON value and the other a QString; both must end up as plain JSON
    // strings.
    store.setValue("l", QVariantList{QVariant::fromValue(QJsonValue("one")), QStringLiteral("two")});
    EXPECT_EQ(readFile()["l"], (QJsonArray{"one", "two"}));
    EXPECT_EQ(store.jsonValue("l"), (QJsonArray{"one", "two"}));
    EXPECT_TRUE(store.jsonValue("missing").isNull());

    JsonDefaultsStore again(path);
    EXPECT_EQ(again.jsonValue("l"), (QJsonArray{"one", "two"}));
    EXPECT_EQ(again.value("l").toStringList(), (QStringList{"one", "two"}));
    again.remove("l");
    EXPECT_TRUE(again.jsonValue("l").isNull());
}

TEST_F(JsonStoreTest, ReadersFollowTheirRulesThroughTheFile) {
    writeFile(R"({"notchHeight": "40", "nonNotchHeight": 40, "clipboardHistoryLimit": 12.5,
                  "focusDefaultMinutes": 45.0, "mediaController": "browser", "sliderColor": "Accent color",
                  "idleLeftWidgets": [], "idleRightWidgets": ["Clock", "Calendar", "CPU"],
                  "focusBlocklist": [], "customAccentColorData": {"$data": "bm90IGEgY29sb3Vy"},
                  "notchTintColorData": {"$data": "I0ZGMDAwMDgw"}, "menubarIcon": 0, "enableHaptics": "true",
                  "showOnAllDisplays": 2})");
    JsonDefaultsStore store(path);
    NotificationCenter center;
    Settings settings(store, center);
    // A number stored as text is not converted: "40" falls back to 32.0, while the number 40 below
    // is taken.
    EXPECT_EQ(settings.get(key::notchHeight), 32.0);
    EXPECT_EQ(settings.get(key::nonNotchHeight), 40.0);
    // 12.5 is not a whole number, so this setting falls back to 50. 45.0 below is whole and is
    // accepted as 45.
    EXPECT_EQ(settings.get(key::clipboardHistoryLimit), 50);
    EXPECT_EQ(settings.get(key::focusDefaultMinutes), 45);
    EXPECT_EQ(settings.get(key::mediaController), MediaControllerType::browser);
    EXPECT_EQ(settings.get(key::sliderColor), SliderColorEnum::accent);
    EXPECT_TRUE(settings.get(key::idleLeftWidgets).empty());
    // An unknown name costs only itself: "Calendar" is dropped and its neighbours keep their
    // order. An empty list, as above, is a valid choice and stays empty.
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
    // This read comes first so that the reader has already seen the state without a file and must
    // look at the disk again.
    EXPECT_FALSE(reader.contains("waitInterval"));
    JsonDefaultsStore writer(path);
    writer.setValue("waitInterval", 5.0);
    EXPECT_EQ(reader.value("waitInterval").toDouble(), 5.0);
}

TEST_F(JsonStoreTest, TwoProcessesWritingDifferentKeysKeepBoth) {
    // Each process writes 60 keys with its own prefix into one file. A writer that put back an old
    // copy of the whole object would wipe out keys of the other.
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

namespace {

// A store on the manual clock that keeps what it reports.
class CoalescingStoreTest : public JsonStoreTest {
protected:
    std::unique_ptr<JsonDefaultsStore> makeStore() {
        // The callback captures the fixture, so a store must not outlive it. Stores made twice in
        // one test share the path and the report list.
        return std::make_unique<JsonDefaultsStore>(path, &queue, [this](const QString& m) { reports.append(m); });
    }
    QStringList brokenFiles() const {
        // QDir::System lists special files such as pipes too, so one that had been moved aside
        // would also be counted.
        return QDir(QFileInfo(path).absolutePath()).entryList({"defaults.json.broken-*"}, QDir::Files | QDir::System);
    }
    QByteArray bytes(const QString& file) const {
        QFile f(file);
        // The marker keeps a missing or unreadable file apart from one that was emptied.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // The writer thread has put everything on disk.
    static bool written(const JsonDefaultsStore& store) {
        return test::waitFor([&] { return !store.hasPendingWrites(); }, 20);
    }
    ManualMainQueue queue;
    QStringList reports;
};

} // namespace

TEST_F(CoalescingStoreTest, ABurstOfWritesIsOneWriteThatKeepsAnotherProcesssKeys) {
    writeFile(R"({"theirs": 1})");
    auto store = makeStore();
    EXPECT_EQ(store->value("theirs").toDouble(), 1.0);
    // Ten keys are written ten times each and the last value counts: k0 ends at 90 and k9 at 99.
    for (int i = 0; i < 100; ++i) store->setValue(QString("k%1").arg(i % 10), i);
    // Removing and setting the same key within one burst must keep their order, so the file ends
    // with 2.
    store->remove("theirs");
    store->setValue("theirs", 2);
    // Seen at once in this process, not yet on disk.
    EXPECT_EQ(store->value("k9").toDouble(), 99.0);
    EXPECT_FALSE(readFile().contains("k9"));

    // Another process writes meanwhile; its key must survive our flush.
    JsonDefaultsStore other(path);
    // This store has no queue, so its key is in the file at once, while the burst above is still
    // waiting.
    other.setValue("otherKey", QStringLiteral("kept"));
    EXPECT_EQ(store->value("otherKey").toString(), "kept");

    // Just short of the delay nothing may be written; the last hundredth below sets off the write.
    queue.advance(JsonDefaultsStore::coalesceDelay - 0.01);
    EXPECT_FALSE(readFile().contains("k0"));
    queue.advance(0.01);
    ASSERT_TRUE(written(*store));
    const auto object = readFile();
    EXPECT_EQ(object["k0"].toDouble(), 90.0);
    EXPECT_EQ(object["theirs"].toDouble(), 2.0);
    EXPECT_EQ(object["otherKey"].toString(), "kept");
    EXPECT_EQ(other.value("k9").toDouble(), 99.0);
    // The whole burst is done with that one write; no timer is left behind.
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(CoalescingStoreTest, WhatIsStillWaitingIsWrittenOnFlushAndOnDestruction) {
    auto store = makeStore();
    store->setValue("a", true);
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(readFile()["a"].toBool());
    // flush() also takes back the delayed write, so nothing fires later.
    EXPECT_EQ(queue.pendingCount(), 0);

    store->setValue("b", true);
    store->removeKeys({"a"});
    // Destroyed with an addition and a removal still waiting; both must reach the file.
    store.reset();
    const auto object = readFile();
    EXPECT_TRUE(object["b"].toBool());
    EXPECT_FALSE(object.contains("a"));
}

TEST_F(CoalescingStoreTest, AFileThatStillDoesNotParseAfterAQuietSecondIsMovedAsideNeverWiped) {
    // The error is the comma before the closing brace. Counted from 1, the comma is column 53 and
    // the brace 54, and the report names the brace, where a key should have followed.
    const QByteArray broken = R"({"menubarIcon": false, "clipboardTextHistory": ["x"],})";
    writeFile(broken);
    auto store = makeStore();
    // The key is there in the text, but no value is taken from a file that does not parse as a
    // whole.
    EXPECT_FALSE(store->contains("menubarIcon"));
    store->setValue("didMigrateFromQuillfen", true);
    // It may be half saved: nothing moves and nothing is written yet.
    queue.advance(JsonDefaultsStore::settleDelay - 0.01);
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_EQ(bytes(path), broken);

    queue.advance(0.01);
    ASSERT_TRUE(written(*store));
    ASSERT_EQ(brokenFiles().size(), 1);
    const QString aside = QFileInfo(path).absolutePath() + "/" + brokenFiles().first();
    EXPECT_TRUE(aside.contains(QRegularExpression(R"(defaults\.json\.broken-\d{8}T\d{6}Z$)"))) << aside.toStdString();
    EXPECT_EQ(bytes(aside), broken);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains(path) && reports.first().contains(aside)) << reports.first().toStdString();
    // The true reason, where an editor finds it: the comma before "}".
    EXPECT_TRUE(reports.first().startsWith(path + " does not parse at line 1, column 54 (")) << reports.first().toStdString();
    // The waiting change goes into a new file once the broken one has been moved out of the way.
    EXPECT_TRUE(readFile()["didMigrateFromQuillfen"].toBool());
    EXPECT_EQ(bytes(aside), broken);

    // A second broken file on the same second gets a name of its own.
    writeFile("[1, 2]");
    // The read makes the store look at the file and find it broken; the quiet time that the next
    // line lets pass runs from there.
    store->value("x");
    queue.advance(JsonDefaultsStore::settleDelay);
    EXPECT_EQ(brokenFiles().size(), 2);
    EXPECT_EQ(bytes(aside), broken);
    ASSERT_EQ(reports.size(), 2);
    // An array is valid JSON but cannot hold settings, so the report gives another reason and no
    // position.
    EXPECT_TRUE(reports[1].startsWith(path + " is not a JSON object; moved it to ")) << reports[1].toStdString();

    ASSERT_TRUE(written(*store)); // the settings read before went back first
    writeFile("{\n  \"a\": 1\n  \"b\": 2\n}\n"); // no comma after the 1
    store->value("x");
    queue.advance(JsonDefaultsStore::settleDelay);
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports[2].startsWith(path + " does not parse at line 3, column 3 (")) << reports[2].toStdString();
}

// One byte that is not UTF-8 inside a text costs that character, not the
// settings: every key reads, the key is named, and its value goes back into
// the file byte for byte until it is written anew.
TEST_F(CoalescingStoreTest, AByteThatIsNotUtf8InATextKeepsEveryKey) {
    // 0xe9 is "é" in Latin-1, but on its own it is not valid UTF-8.
    const QByteArray history = "[\"caf\xe9\", \"plain\"]";
    writeFile("{\"hasCompletedOnboarding\": true, \"clipboardTextHistory\": " + history +
              ", \"gameHighScore\": 120}");
    auto store = makeStore();
    EXPECT_TRUE(store->value("hasCompletedOnboarding").toBool());
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    EXPECT_EQ(store->value("clipboardTextHistory").toList(),
              (QVariantList{QStringLiteral("caf\ufffd"), QStringLiteral("plain")}));
    ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
    EXPECT_TRUE(reports.first().contains("\"clipboardTextHistory\"")) << reports.first().toStdString();
    EXPECT_FALSE(reports.first().contains("gameHighScore"));

    store->setValue("menubarIcon", false);
    // The new key makes the store write the whole file again. Writing the text as it was read,
    // with the replacement character, would lose the original byte for good.
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_TRUE(bytes(path).contains("\"clipboardTextHistory\": " + history)) << bytes(path).constData();
    EXPECT_EQ(store->value("clipboardTextHistory").toList().size(), 2);
    // Read again, as the next launch does.
    reports.clear();
    auto next = makeStore();
    EXPECT_EQ(next->value("menubarIcon"), QVariant(false));
    EXPECT_TRUE(next->value("hasCompletedOnboarding").toBool());
    // The byte is still in the file, so a new store reports it again.
    EXPECT_EQ(reports.size(), 1);

    // A new value replaces the preserved bytes; the other keys stay as they were.
    next->setValue("clipboardTextHistory", QVariantList{QStringLiteral("new")});
    ASSERT_TRUE(next->flush());
    EXPECT_FALSE(bytes(path).contains("caf\xe9"));
    EXPECT_EQ(readFile()["clipboardTextHistory"].toArray(), QJsonArray{"new"});
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 120.0);
}

// An editor saving in place (truncate, then write) leaves a half file for a
// moment: it is not broken, and nothing the user stored is lost.
TEST_F(CoalescingStoreTest, AFileSavedInPlaceLosesNothingWhileHalfWritten) {
    writeFile(R"({"gameHighScore": 120, "focusMinutesTotal": 300, "hasCompletedOnboarding": true})");
    auto store = makeStore();
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);

    QFile editor(path);
    ASSERT_TRUE(editor.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text stops inside the key "focusMinutesTotal"; the second write below supplies the rest.
    editor.write(R"({"gameHighScore": 120, "focusMinutes)");
    // Pushes the half file out of QFile's buffer so that the store really meets it.
    editor.flush();
    // The last good object is read meanwhile, and our write waits.
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    EXPECT_TRUE(store->value("hasCompletedOnboarding").toBool());
    store->setValue("focusSessionsCompleted", 4);
    queue.advance(JsonDefaultsStore::coalesceDelay);
    EXPECT_TRUE(brokenFiles().isEmpty());
    // The usual delay has passed, but writing now would replace a file that someone is still
    // saving.
    EXPECT_TRUE(store->hasPendingWrites());

    editor.write(R"(Total": 300, "hasCompletedOnboarding": true, "menubarIcon": false})");
    editor.close();
    // The quiet time ends with a file that parses again. The held write may need its own delay
    // after that, hence the second advance.
    queue.advance(JsonDefaultsStore::settleDelay);
    queue.advance(JsonDefaultsStore::coalesceDelay);
    ASSERT_TRUE(written(*store));
    const auto object = readFile();
    EXPECT_EQ(object["gameHighScore"].toDouble(), 120.0);
    EXPECT_EQ(object["focusMinutesTotal"].toDouble(), 300.0);
    EXPECT_TRUE(object["hasCompletedOnboarding"].toBool());
    // The default of true makes a missing key fail here, so this proves that the editor's new
    // value survived.
    EXPECT_FALSE(object["menubarIcon"].toBool(true));
    EXPECT_EQ(object["focusSessionsCompleted"].toDouble(), 4.0);
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
}

// Left broken, the file goes aside and the settings read before it broke
// are written back, not an empty object.
TEST_F(CoalescingStoreTest, AFileLeftBrokenGivesWayToTheLastGoodSettings) {
    writeFile(R"({"gameHighScore": 120, "hasCompletedOnboarding": true})");
    auto store = makeStore();
    // This read gives the store a good object to fall back on; without it there would be nothing
    // to restore.
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    // Cut off after "12", so a lenient reader would take a wrong score of 12 for 120.
    writeFile(R"({"gameHighScore": 12)");
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    queue.advance(JsonDefaultsStore::settleDelay);
    ASSERT_TRUE(written(*store));
    ASSERT_EQ(brokenFiles().size(), 1);
    // The whole object is compared, so a key lost or added on the way back would show.
    EXPECT_EQ(readFile(), (QJsonObject{{"gameHighScore", 120}, {"hasCompletedOnboarding", true}}));
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("kept the settings read before")) << reports.first().toStdString();
}

// Writes wait for the disk (here another writer's lock) on their own
// thread; the caller goes on reading and writing, and quitting still
// writes everything.
TEST_F(CoalescingStoreTest, WritingNeverHoldsUpTheCaller) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The store takes the same lock file before it writes, so holding it here stalls the writer
    // thread.
    QLockFile otherWriter(path + ".lock");
    ASSERT_TRUE(otherWriter.lock());
    auto store = makeStore();
    store->setValue("a", 1);
    queue.advance(JsonDefaultsStore::coalesceDelay);
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(store->value("a").toDouble(), 1.0);
    store->setValue("b", 2);
    EXPECT_EQ(store->value("b").toDouble(), 2.0);
    EXPECT_FALSE(QFile::exists(path));

    // Must come before reset(): the destructor waits for the last write, which needs the lock that
    // this thread is holding.
    otherWriter.unlock();
    store.reset();
    const auto object = readFile();
    EXPECT_EQ(object["a"].toDouble(), 1.0);
    EXPECT_EQ(object["b"].toDouble(), 2.0);
}

TEST_F(CoalescingStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A pipe in the file's place: not readable as a file, and an open that
    // blocked would hang the app.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto store = makeStore();
    EXPECT_FALSE(store->contains("menubarIcon"));
    store->setValue("menubarIcon", false);
    // With the file unreadable the change is turned down and not kept in memory, so the key still
    // reads as absent.
    EXPECT_FALSE(store->contains("menubarIcon"));
    EXPECT_FALSE(store->flush() && store->contains("menubarIcon"));
    EXPECT_TRUE(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
    EXPECT_TRUE(brokenFiles().isEmpty());
    // One report for the failed read and one for the refused write, although both were tried more
    // than once.
    ASSERT_EQ(reports.size(), 2) << reports.join("\n").toStdString();
    EXPECT_TRUE(reports[0].contains("cannot read " + path));
    EXPECT_TRUE(reports[1].contains("not writing " + path));

    // Readable again: reads see it and writes go through.
    ASSERT_TRUE(QFile::remove(path));
    writeFile(R"({"menubarIcon": true})");
    EXPECT_TRUE(store->value("menubarIcon").toBool());
    store->setValue("notchHeight", 40);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(readFile()["notchHeight"].toDouble(), 40.0);
    EXPECT_TRUE(readFile()["menubarIcon"].toBool());
}

TEST_F(CoalescingStoreTest, AFileWithoutReadPermissionIsNeverReplaced) {
    // Root may read a file whatever its mode, so the test runs again as an ordinary user; true
    // means that run has done the work.
    if (test::rerunAsUnprivilegedUser()) return;
    writeFile(R"({"menubarIcon": false})");
    // Write permission alone is not enough: a store that cannot read the file does not know what
    // it would overwrite.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    auto store = makeStore();
    EXPECT_FALSE(store->contains("menubarIcon"));
    store->setValue("notchHeight", 40);
    // The result is left unchecked, because the bytes in the file are what counts.
    store->flush();
    // Reading is allowed again so that the test and the store can both look at the content.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(bytes(path), QByteArray(R"({"menubarIcon": false})"));
    EXPECT_FALSE(store->value("menubarIcon").toBool());
    // A missing key also reads as false, so this shows that the false above came from the file.
    EXPECT_TRUE(store->contains("menubarIcon"));
    EXPECT_FALSE(reports.isEmpty());
}
