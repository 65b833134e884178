#include "platform/linux/json_defaults_store.h"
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
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Large texts are read as the store parsed them and handed back as JSON
// values, so they are held once, not copied into strings.
TEST_F(JsonStoreTest, TextsGoInAndOutAsJsonValues) {
    JsonDefaultsStore store(path);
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

TEST_F(JsonStoreTest, SeesChangesAnotherWriterMadeOnDisk) {
    JsonDefaultsStore reader(path);
    EXPECT_FALSE(reader.contains("waitInterval"));
    JsonDefaultsStore writer(path);
    writer.setValue("waitInterval", 5.0);
    EXPECT_EQ(reader.value("waitInterval").toDouble(), 5.0);
}

// A start reads the file ahead, before its store is made; what changed on
// disk in between is what the store reads.
TEST_F(JsonStoreTest, AFileReadAheadIsReadAgainWhenItChangedSince) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        QVariant expected;
    };
    const Case cases[] = {
        {"none", [] {}, 1.0},
        {"replaced by another writer", [this] { JsonDefaultsStore(path).setValue("waitInterval", 2.0); }, 2.0},
        {"rewritten in place", [this] { writeFile(R"({"waitInterval": 30})"); }, 30.0},
        {"removed", [this] { QFile::remove(path); }, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        writeFile(R"({"waitInterval": 1})");
        auto ahead = std::make_unique<JsonDefaultsStore::ReadAhead>(path);
        ahead->wait();
        c.apply();
        JsonDefaultsStore store(path, nullptr, {}, std::move(ahead));
        EXPECT_EQ(store.value("waitInterval"), c.expected);
    }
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

namespace {

// A store on the manual clock that keeps what it reports.
class CoalescingStoreTest : public JsonStoreTest {
protected:
    std::unique_ptr<JsonDefaultsStore> makeStore() {
        return std::make_unique<JsonDefaultsStore>(path, &queue, [this](const QString& m) { reports.append(m); });
    }
    QStringList brokenFiles() const {
        return QDir(QFileInfo(path).absolutePath()).entryList({"defaults.json.broken-*"}, QDir::Files | QDir::System);
    }
    QByteArray bytes(const QString& file) const {
        QFile f(file);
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
    for (int i = 0; i < 100; ++i) store->setValue(QString("k%1").arg(i % 10), i);
    store->remove("theirs");
    store->setValue("theirs", 2);
    // Seen at once in this process, not yet on disk.
    EXPECT_EQ(store->value("k9").toDouble(), 99.0);
    EXPECT_FALSE(readFile().contains("k9"));

    // Another process writes meanwhile; its key must survive our flush.
    JsonDefaultsStore other(path);
    other.setValue("otherKey", QStringLiteral("kept"));
    EXPECT_EQ(store->value("otherKey").toString(), "kept");

    queue.advance(JsonDefaultsStore::coalesceDelay - 0.01);
    EXPECT_FALSE(readFile().contains("k0"));
    queue.advance(0.01);
    ASSERT_TRUE(written(*store));
    const auto object = readFile();
    EXPECT_EQ(object["k0"].toDouble(), 90.0);
    EXPECT_EQ(object["theirs"].toDouble(), 2.0);
    EXPECT_EQ(object["otherKey"].toString(), "kept");
    EXPECT_EQ(other.value("k9").toDouble(), 99.0);
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST_F(CoalescingStoreTest, WhatIsStillWaitingIsWrittenOnFlushAndOnDestruction) {
    auto store = makeStore();
    store->setValue("a", true);
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(readFile()["a"].toBool());
    EXPECT_EQ(queue.pendingCount(), 0);

    store->setValue("b", true);
    store->removeKeys({"a"});
    store.reset();
    const auto object = readFile();
    EXPECT_TRUE(object["b"].toBool());
    EXPECT_FALSE(object.contains("a"));
}

TEST_F(CoalescingStoreTest, AFileThatStillDoesNotParseAfterAQuietSecondIsMovedAsideNeverWiped) {
    const QByteArray broken = R"({"menubarIcon": false, "clipboardTextHistory": ["x"],})";
    writeFile(broken);
    auto store = makeStore();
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
    EXPECT_TRUE(readFile()["didMigrateFromQuillfen"].toBool());
    EXPECT_EQ(bytes(aside), broken);

    // A second broken file on the same second gets a name of its own.
    writeFile("[1, 2]");
    store->value("x");
    queue.advance(JsonDefaultsStore::settleDelay);
    EXPECT_EQ(brokenFiles().size(), 2);
    EXPECT_EQ(bytes(aside), broken);
    ASSERT_EQ(reports.size(), 2);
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
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_TRUE(bytes(path).contains("\"clipboardTextHistory\": " + history)) << bytes(path).constData();
    EXPECT_EQ(store->value("clipboardTextHistory").toList().size(), 2);
    // Read again, as the next launch does.
    reports.clear();
    auto next = makeStore();
    EXPECT_EQ(next->value("menubarIcon"), QVariant(false));
    EXPECT_TRUE(next->value("hasCompletedOnboarding").toBool());
    EXPECT_EQ(reports.size(), 1);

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
    editor.write(R"({"gameHighScore": 120, "focusMinutes)");
    editor.flush();
    // The last good object is read meanwhile, and our write waits.
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    EXPECT_TRUE(store->value("hasCompletedOnboarding").toBool());
    store->setValue("focusSessionsCompleted", 4);
    queue.advance(JsonDefaultsStore::coalesceDelay);
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_TRUE(store->hasPendingWrites());

    editor.write(R"(Total": 300, "hasCompletedOnboarding": true, "menubarIcon": false})");
    editor.close();
    queue.advance(JsonDefaultsStore::settleDelay);
    queue.advance(JsonDefaultsStore::coalesceDelay);
    ASSERT_TRUE(written(*store));
    const auto object = readFile();
    EXPECT_EQ(object["gameHighScore"].toDouble(), 120.0);
    EXPECT_EQ(object["focusMinutesTotal"].toDouble(), 300.0);
    EXPECT_TRUE(object["hasCompletedOnboarding"].toBool());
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
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    writeFile(R"({"gameHighScore": 12)");
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    queue.advance(JsonDefaultsStore::settleDelay);
    ASSERT_TRUE(written(*store));
    ASSERT_EQ(brokenFiles().size(), 1);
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
    EXPECT_FALSE(store->contains("menubarIcon"));
    EXPECT_FALSE(store->flush() && store->contains("menubarIcon"));
    EXPECT_TRUE(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
    EXPECT_TRUE(brokenFiles().isEmpty());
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
    if (test::rerunAsUnprivilegedUser()) return;
    writeFile(R"({"menubarIcon": false})");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    auto store = makeStore();
    EXPECT_FALSE(store->contains("menubarIcon"));
    store->setValue("notchHeight", 40);
    store->flush();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(bytes(path), QByteArray(R"({"menubarIcon": false})"));
    EXPECT_FALSE(store->value("menubarIcon").toBool());
    EXPECT_TRUE(store->contains("menubarIcon"));
    EXPECT_FALSE(reports.isEmpty());
}

namespace {

// The settings folder on a file system of a few hundred KiB: a tmpfs where
// this process may mount one (root), else a limit on the size of the files
// this process writes (writes past it fail with "file too large").
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(folder), native_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", native_.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0;
        ::getrlimit(RLIMIT_FSIZE, &limit_);
    }
    ~SmallDisk() {
        makeRoom();
        if (mounted_) ::umount2(native_.constData(), MNT_DETACH);
    }
    bool isTmpfs() const { return mounted_; }
    // What a write that does not fit runs into.
    QString fullReason() const { return mounted_ ? "no space left on device" : "file too large"; }

    // Leaves `room` bytes for new data: a write of more is cut short.
    void fill(qint64 room) {
        if (!mounted_) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{rlim_t(room), limit_.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            return;
        }
        const int fd = ::open((native_ + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        qint64 size = 0;
        for (ssize_t n; (n = ::write(fd, block.constData(), size_t(block.size()))) > 0;) size += n;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, size - room)), 0);
        ::close(fd);
    }
    void makeRoom() {
        if (mounted_) ::unlink((native_ + "/filler").constData());
        else ::setrlimit(RLIMIT_FSIZE, &limit_);
    }
    // The whole file system refuses writes from now on.
    bool makeReadOnly() {
        return mounted_ && ::mount(nullptr, native_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
    }
    bool makeWritable() {
        return mounted_ && ::mount(nullptr, native_.constData(), nullptr, MS_REMOUNT, "size=256k") == 0;
    }

private:
    QString folder_;
    QByteArray native_;
    bool mounted_ = false;
    rlimit limit_{};
};

// A clipboard history of about 64 KiB, newest first.
QVariantList longHistory() {
    QVariantList texts;
    for (int i = 0; i < 50; ++i) texts.append(QString(1300, QChar('a' + i % 26)));
    return texts;
}

} // namespace

// The full disk as a user meets it: HOME nearly full, the next settings
// write does not fit. The good file stays byte for byte, the change waits
// and is tried again on a timer that backs off, and once there is room it
// is written with everything else.
TEST_F(CoalescingStoreTest, AFullDiskNeverReplacesTheGoodFileAndWritesTheChangeOnceThereIsRoom) {
    const QString folder = QFileInfo(path).absolutePath();
    SmallDisk disk(folder);
    auto store = makeStore();
    int failureChanges = 0;
    store->observeSaveFailure([&] { ++failureChanges; });

    // 1. Room enough: the shelf, the history, the high score are stored.
    store->setValue("gameHighScore", 120);
    store->setValue("shelfBookmarks", QVariantList{QByteArray("bookmark")});
    store->setValue("clipboardTextHistory", QVariantList{"kept"});
    ASSERT_TRUE(store->flush());
    const QByteArray good = bytes(path);
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 120.0);

    // 2. 16 KiB left; the next write needs 64 KiB.
    disk.fill(16 * 1024);
    store->setValue("clipboardTextHistory", longHistory());
    queue.advance(JsonDefaultsStore::coalesceDelay);
    ASSERT_TRUE(test::waitFor([&] { return store->saveFailure().has_value(); }, 20));
    EXPECT_EQ(bytes(path), good);
    EXPECT_EQ(*store->saveFailure(), disk.fullReason());
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(store->value("clipboardTextHistory").toList().size(), 50);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), "cannot write " + path + ": " + disk.fullReason() +
                                  "; what changed is kept and written as soon as it can be");
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(folder).entryList({"defaults.json*"}, QDir::Files | QDir::Hidden), QStringList{"defaults.json"});

    // 3. Still full: tried again after one second, then after two; one timer
    // at a time, never a loop.
    auto retryArmed = [&] {
        return test::waitFor([&] {
            queue.runPending();
            return queue.pendingCount() == 1;
        }, 20);
    };
    ASSERT_TRUE(retryArmed());
    EXPECT_EQ(failureChanges, 1);
    queue.advance(JsonDefaultsStore::firstRetryDelay);
    // The retry's answer may already be back from the writer thread.
    EXPECT_LE(queue.pendingCount(), 1);
    ASSERT_TRUE(retryArmed());
    EXPECT_EQ(bytes(path), good);
    queue.advance(2 * JsonDefaultsStore::firstRetryDelay - 0.01);
    EXPECT_EQ(queue.pendingCount(), 1);
    EXPECT_EQ(reports.count("cannot write " + path + ": " + disk.fullReason() +
                            "; what changed is kept and written as soon as it can be"),
              1);

    // 4. Room again: the next try writes it, and the log says so.
    disk.makeRoom();
    queue.advance(0.01);
    ASSERT_TRUE(written(*store));
    queue.runPending();
    EXPECT_FALSE(store->saveFailure());
    EXPECT_EQ(failureChanges, 2);
    EXPECT_EQ(reports.last(), path + " is written again; what changed meanwhile is stored");
    EXPECT_EQ(queue.pendingCount(), 0);
    const auto object = readFile();
    EXPECT_EQ(object["gameHighScore"].toDouble(), 120.0);
    EXPECT_EQ(object["shelfBookmarks"].toArray().size(), 1);
    EXPECT_EQ(object["clipboardTextHistory"].toArray().size(), 50);

    // 5. The next launch reads it all.
    store.reset();
    JsonDefaultsStore next(path);
    EXPECT_EQ(next.value("clipboardTextHistory").toList().size(), 50);
    EXPECT_EQ(next.value("gameHighScore").toDouble(), 120.0);
    EXPECT_TRUE(brokenFiles().isEmpty());
}

// A read-only file system (a disk remounted read-only after an error): the
// lock file cannot be made, and the log says why rather than blaming the lock.
TEST_F(CoalescingStoreTest, AReadOnlyFileSystemIsNamedAndTheChangeWaitsForIt) {
    const QString folder = QFileInfo(path).absolutePath();
    SmallDisk disk(folder);
    if (!disk.isTmpfs()) GTEST_SKIP() << "needs a tmpfs of its own, which only root may mount";
    auto store = makeStore();
    store->setValue("gameHighScore", 120);
    ASSERT_TRUE(store->flush());
    const QByteArray good = bytes(path);
    ASSERT_TRUE(disk.makeReadOnly());

    store->setValue("gameHighScore", 130);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->saveFailure(), QString("read-only file system"));
    EXPECT_EQ(bytes(path), good);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.last().startsWith("cannot write " + path + ": read-only file system;"))
        << reports.last().toStdString();

    ASSERT_TRUE(disk.makeWritable());
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->saveFailure());
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 130.0);
}

// chmod 500 on the settings folder: the folder keeps the mode its owner
// gave it, nothing is written into it, and the reason is "permission denied".
TEST_F(CoalescingStoreTest, AFolderMadeReadOnlyStaysSoAndTheWriteSaysWhy) {
    if (test::rerunAsUnprivilegedUser()) return;
    writeFile(R"({"gameHighScore": 120})");
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto store = makeStore();
    store->setValue("gameHighScore", 130);
    EXPECT_FALSE(store->flush());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0500u);
    EXPECT_EQ(bytes(path), QByteArray(R"({"gameHighScore": 120})"));
    EXPECT_EQ(store->saveFailure(), QString("permission denied"));
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 130.0);

    // The owner lets it be written again: the change goes in, the mode stays theirs.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup));
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 130.0);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

// A writer killed while it holds the lock leaves the lock file behind: it
// is the owner's alone, like the file it guards, and the next write takes
// it over.
TEST_F(CoalescingStoreTest, ALockFileLeftByAKilledWriterIsPrivateAndTakenOver) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const mode_t umaskBefore = ::umask(022);
    QProcess holder;
    holder.start(DEFAULTS_WRITER, {path, "--hold-lock"});
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    EXPECT_EQ(holder.readLine().trimmed(), "locked");
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(20000));
    ::umask(umaskBefore);

    struct stat lock {};
    ASSERT_EQ(::stat(QFile::encodeName(path + ".lock").constData(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u);

    auto store = makeStore();
    store->setValue("gameHighScore", 120);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 120.0);
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

namespace {

// Texts as a file may hold them: one long plain text, and escapes of every
// kind Qt's reader takes (Qt itself writes only some of them).
const QByteArray longText(600 * 1024, 'a');
const QByteArray history = "[\n        \"" + longText +
                           "\",\n        \"line one\\nline two\", \"say \\\"hi\\\"\", \"caf\\u00e9\","
                           " \"\\ud83d\\ude00 smile\", \"back\\\\slash\", \"x\\/y\", \"gr\xc3\xbc\xc3\x9f"
                           "e\", \"\"\n    ]";

QByteArray fileWith(const QByteArray& historyValue) {
    return "{\n    \"gameHighScore\": 120,\n    \"clipboardTextHistory\": " + historyValue +
           ",\n    \"menubarIcon\": false,\n    \"padding\": \"" + QByteArray(512 * 1024, 'p') + "\"\n}\n";
}

class LargeStoreTest : public CoalescingStoreTest {
protected:
    QByteArray bytes() const { return CoalescingStoreTest::bytes(path); }
    // What Qt's own reader makes of the file.
    QJsonObject asQtReadsIt() const { return QJsonDocument::fromJson(bytes()).object(); }
    static QStringList decoded(const std::vector<StoredText>& stored) {
        QStringList texts;
        for (const StoredText& s : stored) texts.append(s.toString());
        return texts;
    }
    // The texts of a list held as the file's bytes; none otherwise.
    std::optional<std::vector<StoredText>> rawTexts(const JsonDefaultsStore& store, const QString& key) const {
        auto stored = store.texts(key);
        if (!stored || stored->texts.empty() || !stored->texts.front().isRaw()) return std::nullopt;
        return stored->texts;
    }
    static QStringList texts(const QJsonValue& array) {
        QStringList list;
        for (const QJsonValue& v : array.toArray()) list.append(v.toString());
        return list;
    }
};

} // namespace

TEST_F(LargeStoreTest, ALargeListOfTextsIsReadFromTheFilesBytesAsQtReadsIt) {
    writeFile(fileWith(history));
    const QStringList expected = texts(asQtReadsIt()["clipboardTextHistory"]);
    ASSERT_EQ(expected.size(), 9);
    auto store = makeStore();
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    EXPECT_EQ(store->value("menubarIcon"), QVariant(false));

    const auto stored = rawTexts(*store, "clipboardTextHistory");
    ASSERT_TRUE(stored);
    EXPECT_EQ(decoded(*stored), expected);
    EXPECT_FALSE((*stored)[0].isEscaped());
    EXPECT_TRUE((*stored)[1].isEscaped());
    EXPECT_FALSE((*stored)[7].isEscaped());
    // A small value is never left as bytes.
    EXPECT_FALSE(rawTexts(*store, "padding"));

    // Read as a value, it is the same texts, and still the file's bytes.
    EXPECT_EQ(store->value("clipboardTextHistory").toStringList(), expected);
    EXPECT_EQ(texts(store->jsonValue("clipboardTextHistory")), expected);
    EXPECT_TRUE(rawTexts(*store, "clipboardTextHistory"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
}

TEST_F(LargeStoreTest, ALargeListGoesBackIntoTheFileAsItStandsUntilItIsChanged) {
    writeFile(fileWith(history));
    const QStringList before = texts(asQtReadsIt()["clipboardTextHistory"]);
    auto store = makeStore();
    EXPECT_EQ(store->value("clipboardTextHistory").toStringList(), before);
    store->setValue("menubarIcon", true);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(bytes().contains("\"clipboardTextHistory\": " + history)) << "not as it stood";
    EXPECT_EQ(texts(asQtReadsIt()["clipboardTextHistory"]), before);
    EXPECT_TRUE(asQtReadsIt()["menubarIcon"].toBool());
    EXPECT_EQ(asQtReadsIt()["gameHighScore"].toDouble(), 120.0);

    // Still the file's bytes after our own write; written anew once changed,
    // texts as read (from their bytes) and new ones side by side.
    const auto stored = rawTexts(*store, "clipboardTextHistory");
    ASSERT_TRUE(stored);
    store->setValue("clipboardTextHistory", QVariantList{QVariant::fromValue((*stored)[1]),
                                                         QVariant::fromValue(StoredText("new \"one\"")),
                                                         QVariant::fromValue((*stored)[4])});
    const QStringList changed{before[1], "new \"one\"", before[4]};
    EXPECT_EQ(store->value("clipboardTextHistory").toStringList(), changed);
    EXPECT_EQ(decoded(store->texts("clipboardTextHistory")->texts), changed);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(texts(asQtReadsIt()["clipboardTextHistory"]), changed);
    EXPECT_TRUE(bytes().contains("\"" + (*stored)[4].raw().toByteArray() + "\"")) << "not from its bytes";
    EXPECT_FALSE(bytes().contains(longText));
    EXPECT_EQ(decoded(store->texts("clipboardTextHistory")->texts), changed);

    // Another process's write is read again as it now stands.
    writeFile(fileWith(history));
    EXPECT_EQ(decoded(*rawTexts(*store, "clipboardTextHistory")), before);
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
}

// What is not a plain list of texts is read as any value is.
TEST_F(LargeStoreTest, ALargeValueThatIsNotAPlainListOfTextsIsReadAsAValue) {
    const struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"an item that is a number", fileWith("[\"" + longText + "\", 3]")},
        {"an object", fileWith("{\"a\": \"" + longText + "\"}")},
        {"the key twice", fileWith(history).replace("\"menubarIcon\": false", "\"clipboardTextHistory\": [\"x\"]")},
        {"a byte that is not UTF-8", fileWith("[\"" + longText + "\", \"caf\xe9\"]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        const QJsonObject qt = QJsonDocument::fromJson(QString::fromUtf8(c.file).toUtf8()).object();
        auto store = makeStore();
        EXPECT_FALSE(rawTexts(*store, "clipboardTextHistory"));
        EXPECT_EQ(store->jsonValue("clipboardTextHistory"), qt["clipboardTextHistory"]);
        EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
    }
}

TEST_F(LargeStoreTest, ABrokenLargeFileIsNamedWhereItBreaksAndSetAside) {
    QByteArray broken = fileWith(history);
    broken.replace("\"menubarIcon\": false", "\"menubarIcon\": fals");
    writeFile(broken);
    JsonDefaultsStore store(path, nullptr, [this](const QString& m) { reports.append(m); });
    EXPECT_FALSE(rawTexts(store, "clipboardTextHistory"));
    EXPECT_FALSE(store.value("gameHighScore").isValid());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith(path + " does not parse at line 7, column 20 ("))
        << reports.first().toStdString();
}

// A text that no JSON reader takes (a backslash before a character that
// starts no escape, as "C:\Élodie" copied from a path) breaks the file,
// however large: it is set aside with the place named, never read as an
// empty text and written back so. The place named is the backslash's, not
// the string's, which may be a line of a megabyte.
TEST_F(CoalescingStoreTest, ATextNoReaderTakesSetsTheFileAsideAtAnySize) {
    const QByteArray path8 = "C:\\\xc3\x89lodie";
    const QByteArray large(1100 * 1024, 'a');
    const struct Case {
        const char* name;
        QByteArray file;
        int line;
        int column;
    } cases[] = {
        {"small, in the history", "{\n  \"clipboardTextHistory\": [\"" + path8 + "\"],\n  \"gameHighScore\": 1\n}", 2, 31},
        {"large, in the history",
         "{\n  \"clipboardTextHistory\": [\"" + large + "\", \"" + path8 + "\"],\n  \"gameHighScore\": 1\n}", 2,
         int(31 + large.size() + 4)},
        {"large, in the pins", "{\n  \"clipboardPinned\": [\"" + large + "\", \"\\\xc3\xa9\"],\n  \"gameHighScore\": 1\n}",
         2, int(24 + large.size() + 4)},
        {"in a key, after its first character", "{\n  \"k\\q\": 1\n}", 2, 5},
        {"deep in a value", "{\"a\": [{\"b\": [\"ok\", \"\\u00e9 \\x\"]}]}", 1, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        for (const QString& f : brokenFiles()) QFile::remove(QFileInfo(path).absolutePath() + "/" + f);
        reports.clear();
        writeFile(c.file);
        auto store = makeStore();
        EXPECT_FALSE(store->value("gameHighScore").isValid());
        store->setValue("menubarIcon", false);
        queue.advance(JsonDefaultsStore::settleDelay);
        ASSERT_TRUE(written(*store));
        ASSERT_EQ(brokenFiles().size(), 1);
        EXPECT_EQ(bytes(QFileInfo(path).absolutePath() + "/" + brokenFiles().first()), c.file);
        ASSERT_FALSE(reports.isEmpty());
        const QString where = QStringLiteral(" does not parse at line %1, column %2 (").arg(c.line).arg(c.column);
        EXPECT_TRUE(reports.first().startsWith(path + where)) << reports.first().toStdString();
    }
}

// {"activeThemeName": "caf\xe9", "activeThemeName": "Second"} reads as its
// last value, and a write keeps that one, not the bytes of the first.
TEST_F(CoalescingStoreTest, AKeyGivenTwiceIsWrittenBackAsItReads) {
    writeFile("{\"activeThemeName\": \"caf\xe9\", \"gameHighScore\": 3, \"activeThemeName\": \"Second\"}");
    auto store = makeStore();
    EXPECT_EQ(store->value("activeThemeName").toString(), "Second");
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
    store->setValue("menubarIcon", false);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(bytes(path).contains("caf")) << bytes(path).constData();
    auto next = makeStore();
    EXPECT_EQ(next->value("activeThemeName").toString(), "Second");
    EXPECT_EQ(next->value("gameHighScore").toDouble(), 3.0);
}

// "gameHighScore": 1e400 is JSON that no double holds: it costs that value
// alone, which reads as absent (so as its default), is named in the log and
// stays in the file until it is written anew.
TEST_F(CoalescingStoreTest, AValueThatCannotBeReadCostsThatValueAlone) {
    writeFile(R"({"gameHighScore": 1e400, "menubarIcon": false, "hasCompletedOnboarding": true})");
    auto store = makeStore();
    EXPECT_FALSE(store->value("gameHighScore").isValid());
    EXPECT_EQ(store->value("menubarIcon"), QVariant(false));
    EXPECT_TRUE(store->value("hasCompletedOnboarding").toBool());
    ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
    EXPECT_TRUE(reports.first().contains("\"gameHighScore\" (1e400")) << reports.first().toStdString();
    EXPECT_FALSE(reports.first().contains("menubarIcon"));

    store->setValue("focusSessionsCompleted", 2);
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_TRUE(bytes(path).contains("\"gameHighScore\": 1e400")) << bytes(path).constData();
    EXPECT_TRUE(bytes(path).contains("\"menubarIcon\": false"));

    store->setValue("gameHighScore", 40);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 40.0);
    EXPECT_EQ(readFile()["focusSessionsCompleted"].toDouble(), 2.0);
}

namespace {

QByteArray nested(int depth, const QByteArray& inside = "1") {
    return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
}

} // namespace

// The reader's verdict on the inputs that trouble JSON readers, as a strict
// reader gives it; what it accepts reads as the JSON in `reads`.
TEST(SettingsFileReader, GivesAStrictReadersVerdictOnEdgeInputs) {
    const struct Case {
        const char* name;
        QByteArray text;
        // JSON Qt reads to the same object; null: broken.
        QByteArray reads;
        QStringList unreadable = {};
        QStringList notUtf8 = {};
        QStringList halfPairs = {};
        QStringList unreadableItems = {};
    } cases[] = {
        {"every escape", R"({"a": "\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\ude00"})",
         "{\"a\": \"\\\" \\\\ / \\b \\f \\n \\r \\t \xc3\xa9 \xf0\x9f\x98\x80\"}"},
        {"a backslash before a character of several bytes", "{\"a\": \"C:\\\xc3\x89lodie\"}", nullptr},
        {"an escape the grammar lacks", R"({"a": "\x41"})", nullptr},
        {"a \\u of three digits", R"({"a": "\u00e"})", nullptr},
        {"a backslash at the end", R"({"a": "\"})", nullptr},
        {"brackets and quotes inside strings", R"({"a": "[{\"}]", "b": "}", "c": ["]", "\\"]})",
         R"({"a": "[{\"}]", "b": "}", "c": ["]", "\\"]})"},
        {"a byte that is not UTF-8 inside a string", "{\"a\": \"caf\xe9\", \"b\": 1}",
         "{\"a\": \"caf\xef\xbf\xbd\", \"b\": 1}", {}, {"a"}},
        {"a byte that is not UTF-8 in a key", "{\"k\xff\": 1}", "{\"k\xef\xbf\xbd\": 1}", {}, {"k\ufffd"}},
        {"a byte that is not UTF-8 outside strings", "{\"a\": 1\xe9}", nullptr},
        {"a byte that is not UTF-8 after a backslash", "{\"a\": \"\\\xe9\"}", nullptr},
        {"a key given twice", R"({"a": 1, "b": 2, "a": [3]})", R"({"a": [3], "b": 2})"},
        {"truncated in a value", R"({"a": [1, 2)", nullptr},
        {"truncated in a string", R"({"a": "bc)", nullptr},
        {"truncated after a member", R"({"a": 1,)", nullptr},
        {"a byte order mark", "\xef\xbb\xbf{\"a\": 1}", nullptr},
        {"trailing bytes", R"({"a": 1} x)", nullptr},
        {"a second object", R"({"a": 1}{})", nullptr},
        {"trailing blanks", "{\"a\": 1}\n\t \r\n", R"({"a": 1})"},
        {"a number beyond a double", R"({"a": 1e400, "b": -1e999, "c": 2})", R"({"c": 2})", {"a", "b"}},
        {"a long integer", R"({"a": 123456789012345678901234567890})", R"({"a": 1.2345678901234568e+29})"},
        {"numbers the grammar lacks", R"({"a": 01})", nullptr},
        {"a number without digits after its point", R"({"a": 1.})", nullptr},
        {"a plus sign", R"({"a": +1})", nullptr},
        {"half a surrogate pair", R"({"a": "\ud800", "b": true})", "{\"a\": \"\xef\xbf\xbd\", \"b\": true}", {}, {},
         {"a"}},
        {"half pairs of every kind beside whole ones",
         R"({"a": ["x\uDBFFy", "\udc00\ud83d\ude00", "\ud800\u0041", "\ud800\ud800\udc00"], "b": {"c": "\ud800"}})",
         "{\"a\": [\"x\xef\xbf\xbdy\", \"\xef\xbf\xbd\xf0\x9f\x98\x80\", \"\xef\xbf\xbd" "A\", \"\xef\xbf\xbd\xf0\x90\x80\x80\"],"
         " \"b\": {\"c\": \"\xef\xbf\xbd\"}}",
         {}, {}, {"a", "b"}},
        {"half a surrogate pair in a key", R"({"k\ud800": 1, "b": {"\udfff": 2}})",
         "{\"k\xef\xbf\xbd\": 1, \"b\": {\"\xef\xbf\xbd\": 2}}", {}, {}, {"b", "k\ufffd"}},
        {"a control character in a string", "{\"a\": \"x\ty\"}", nullptr},
        {"a literal cut short", R"({"a": tru})", nullptr},
        {"a comma before the brace", R"({"a": 1,})", nullptr},
        {"nested values", R"({"a": {"b": [null, true, false, {"c": "d"}, []]}, "e": {}})",
         R"({"a": {"b": [null, true, false, {"c": "d"}, []]}, "e": {}})"},
        {"nesting as deep as Qt reads", "{\"a\": " + nested(1023) + ", \"b\": 2}",
         "{\"a\": " + nested(1023) + ", \"b\": 2}"},
        {"nesting deeper, in a value", "{\"a\": {\"k\": " + nested(1023) + "}, \"b\": 2}", R"({"b": 2})", {"a"}},
        {"nesting 100,000 deep, in a list", "{\"a\": " + nested(100000) + ", \"b\": 2}", R"({"a": [null], "b": 2})",
         {}, {}, {}, {"a"}},
        {"objects nested 100,000 deep", "{\"a\": " + QByteArray(100000, '{').replace("{", "{\"k\":") + "1" +
                                            QByteArray(100000, '}') + ", \"b\": 2}",
         R"({"b": 2})", {"a"}},
        {"nesting deeper, in one item of a list", "{\"a\": [\"x\", " + nested(100000) + ", \"y\"]}",
         R"({"a": ["x", null, "y"]})", {}, {}, {}, {"a"}},
        {"a number beyond a double in one item of a list", R"({"a": ["x", 1e400]})", R"({"a": ["x", null]})", {}, {},
         {}, {"a"}},
        {"nesting deep and broken at its end", "{\"a\": " + nested(100000).chopped(1) + ", \"b\": 2}", nullptr},
        {"nesting deep and broken inside", "{\"a\": " + nested(100000, "1 2") + "}", nullptr},
        {"not an object", "[1, 2]", nullptr},
        {"nothing", "", nullptr},
        {"blanks only", " \n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileRead read = readSettingsFile(c.text);
        if (c.reads.isNull()) {
            EXPECT_FALSE(read.file);
            EXPECT_FALSE(read.error.isEmpty());
            continue;
        }
        ASSERT_TRUE(read.file) << read.error.toStdString();
        EXPECT_EQ(read.file->object, QJsonDocument::fromJson(c.reads).object());
        EXPECT_EQ(read.file->unreadable.keys(), c.unreadable);
        EXPECT_EQ(read.file->notUtf8, c.notUtf8);
        EXPECT_EQ(read.file->halfPairs, c.halfPairs);
        EXPECT_EQ(read.file->unreadableItems.keys(), c.unreadableItems);
    }
}

// The reader takes the file in blocks: escapes and characters of several
// bytes cut between two blocks read whole, and so do the bytes a list of
// texts is left as.
TEST_F(LargeStoreTest, CharactersAndEscapesCutBetweenTheReadersBlocksReadWhole) {
    QByteArray pattern;
    for (int i = 0; i < 30000; ++i) pattern += "\xc3\xa9\\n\xf0\x9f\x98\x80\\\"\\u00e9";
    for (int shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE(shift);
        writeFile(fileWith("[\"" + QByteArray(shift, 's') + pattern + "\", \"" + pattern + "\"]"));
        auto store = makeStore();
        const auto stored = rawTexts(*store, "clipboardTextHistory");
        ASSERT_TRUE(stored);
        EXPECT_EQ(decoded(*stored), texts(asQtReadsIt()["clipboardTextHistory"]));
    }
    // Small values too, at every place of a block.
    for (int shift = 0; shift < 70; ++shift) {
        SCOPED_TRACE(shift);
        const QByteArray text = "{\"" + QByteArray(shift, 'k') + "\": \"\xc3\xa9\\\"\xf0\x9f\x98\x80\\u00e9\\\\\"}";
        const SettingsFileRead read = readSettingsFile(text);
        ASSERT_TRUE(read.file);
        EXPECT_EQ(read.file->object, QJsonDocument::fromJson(text).object());
    }
}

// Nesting of any depth reads on the read-ahead thread's stack: a value
// nested past what is read costs that value alone (named with its place),
// and goes back into the file byte for byte; nesting that is also broken
// sets the file aside.
TEST_F(CoalescingStoreTest, DeepNestingCostsItsValueAloneAndGoesBackAsItStood) {
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray deepObject = "{\"k\": " + QByteArray(5000, '{').replace("{", "{\"k\": ") + "1" +
                                  QByteArray(5001, '}');
    const struct Case {
        const char* name;
        QByteArray value;
        const char* said;
    } cases[] = {
        {"arrays 100,000 deep", deep, "the list \"unknownDeep\" (nests deeper than 1024 levels at line 2, column 1039)"},
        {"objects 5,000 deep", deepObject, "the value of \"unknownDeep\" (nests deeper than 1024 levels at line 2, column "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QByteArray file = "{\"gameHighScore\": 120,\n\"unknownDeep\": " + c.value + ",\n\"menubarIcon\": false}";
        writeFile(file);
        auto store = std::make_unique<JsonDefaultsStore>(path, &queue, [this](const QString& m) { reports.append(m); },
                                                         std::make_unique<JsonDefaultsStore::ReadAhead>(path));
        EXPECT_EQ(store->value("gameHighScore").toDouble(), 120.0);
        EXPECT_EQ(store->value("menubarIcon"), QVariant(false));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(c.said)) << reports.first().toStdString();
        store->setValue("focusSessionsCompleted", 2);
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(bytes(path).contains("\"unknownDeep\": " + c.value + "\n")) << "not as it stood";
        EXPECT_LT(bytes(path).size(), file.size() + 200);
        EXPECT_TRUE(brokenFiles().isEmpty());
    }

    writeFile("{\"gameHighScore\": 120, \"unknownDeep\": " + deep.chopped(1) + "}");
    auto store = makeStore();
    EXPECT_FALSE(store->value("gameHighScore").isValid());
    queue.advance(JsonDefaultsStore::settleDelay);
    ASSERT_TRUE(written(*store));
    EXPECT_EQ(brokenFiles().size(), 1);
}

// A value the app does not know goes back as the file had it, however a
// writer of JSON would write it: nesting is not indented anew, numbers and
// escapes are not rewritten.
TEST_F(CoalescingStoreTest, AValueTheAppDoesNotKnowGoesBackAsTheFileHadIt) {
    const QByteArray values[] = {
        QByteArray(2000, '[') + QByteArray(2000, ']'),
        R"({"b":[1,2,{"c" :  null}],   "a":1.50e0})",
        R"("caf\u00e9 \/ \ud83d\ude00")",
        "[\n\t1,\n\t2\n]",
        "12345678901234567890",
    };
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        writeFile("{\"otherUtilityKey\": " + value + ", \"gameHighScore\": 1}");
        auto store = makeStore();
        store->setValue("gameHighScore", 2);
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(bytes(path).contains("\"otherUtilityKey\": " + value + "\n}")) << bytes(path).left(300).constData();
        const auto read = [this] { return readSettingsFile(bytes(path)).file.value_or(SettingsFile{}).object; };
        EXPECT_EQ(read()["gameHighScore"].toDouble(), 2.0);
        // Written anew, it is ours.
        store->setValue("otherUtilityKey", 3);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(read()["otherUtilityKey"].toDouble(), 3.0);
    }
}

// A \u escape of half a surrogate pair in one text of a list costs that
// character alone: the text reads with U+FFFD in its place, the key is named,
// every other text reads as it stands, and the list goes back into the file
// byte for byte until it is written anew, then with every text it held.
TEST_F(LargeStoreTest, HalfASurrogatePairCostsThatCharacterAlone) {
    const QByteArray large(300 * 1024, 'l');
    const struct Case {
        const char* key;
        QByteArray list;
        QStringList reads;
    } cases[] = {
        {"clipboardTextHistory", R"(["one", "bad \ud800 text", "caf\u00e9"])", {"one", "bad \ufffd text", "caf\u00e9"}},
        {"clipboardPinned", R"(["\udc00", "two"])", {"\ufffd", "two"}},
        {"clipboardTextHistory", "[\"" + large + "\", \"x\\ud83dy\", \"z\"]", {QString(large), "x\ufffdy", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.left(40).toStdString());
        reports.clear();
        writeFile("{\"gameHighScore\": 1, \"" + QByteArray(c.key) + "\": " + c.list + "}");
        auto store = makeStore();
        const auto stored = store->texts(c.key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(decoded(stored->texts), c.reads);
        EXPECT_EQ(store->value(c.key).toStringList(), c.reads);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(QString("\"%1\"").arg(c.key))) << reports.first().toStdString();
        EXPECT_TRUE(reports.first().contains("half a surrogate pair")) << reports.first().toStdString();

        store->setValue("gameHighScore", 2);
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(bytes().contains("\"" + QByteArray(c.key) + "\": " + c.list)) << "not as it stood";
        // As the clipboard history writes it back at the next copy.
        QVariantList again{QStringLiteral("new")};
        const auto held = store->texts(c.key);
        for (const StoredText& text : held->texts) again.append(QVariant::fromValue(text));
        store->setValue(c.key, again);
        ASSERT_TRUE(store->flush());
        // Its bytes kept, the half pair too: read as it was.
        EXPECT_EQ(makeStore()->value(c.key).toStringList(), QStringList{"new"} + c.reads);
    }
}

// A write killed before its rename leaves its new file beside the settings
// (mkostemp's name): the next run's first write removes what writes of this
// app left there, and nothing a person could have named so.
TEST_F(CoalescingStoreTest, WhatKilledWritesLeftIsRemovedAndNothingElse) {
    writeFile(R"({"gameHighScore": 1})");
    const QString folder = QFileInfo(path).absolutePath() + "/";
    const struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {"defaults.json.tarnwick-a8Qz0P", true}, {"defaults.json.Xk3bQ9", true},  {"defaults.json.aB9xyz", true},
        {"defaults.json.backup", false},         {"defaults.json.Backup", false}, {"defaults.json.202412", false},
        {"defaults.json.BACKUP", false},         {"defaults.json.bak", false},    {"defaults.json.Xk3bQ9x", false},
        {"defaults.jsonXk3bQ9", false},          {"other.json.Xk3bQ9", false},    {"defaults.json.tarnwick-a8Qz0", false},
    };
    for (const Case& c : cases) {
        QFile file(folder + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\n    \"gameHighScore\": 1");
    }
    // Named by more than this name, or not a file: someone else's.
    ASSERT_TRUE(QFile::link(folder + "defaults.json.backup", folder + "defaults.json.Lq7RmT"));
    ASSERT_EQ(::link(QFile::encodeName(folder + "defaults.json.bak").constData(),
                     QFile::encodeName(folder + "defaults.json.Hd5PwQ").constData()),
              0);
    ASSERT_TRUE(QDir().mkdir(folder + "defaults.json.Zz9Kk1"));

    auto store = makeStore();
    EXPECT_EQ(store->value("gameHighScore").toDouble(), 1.0);
    // Reading alone touches nothing.
    EXPECT_TRUE(QFile::exists(folder + "defaults.json.Xk3bQ9"));
    store->setValue("gameHighScore", 2);
    ASSERT_TRUE(store->flush());
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(folder + c.name), !c.removed) << c.name;
    for (const char* kept : {"defaults.json.Lq7RmT", "defaults.json.Hd5PwQ", "defaults.json.Zz9Kk1"})
        EXPECT_TRUE(QFileInfo::exists(folder + kept)) << kept;
    EXPECT_EQ(reports, QStringList{"removed 3 unfinished write(s) of " + path + " that an earlier run left beside it"});
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 2.0);
}

// A settings file kept as a link (into a dotfiles folder) stays one: the
// file it leads to is written, from beside it, and so is one set aside.
TEST_F(CoalescingStoreTest, ALinkedSettingsFileStaysALink) {
    const QString dotfiles = home.path() + "/dotfiles/tarnwick";
    const struct Case {
        const char* name;
        QString link;
        // The link's target, relative or not; a second link between, if any.
        QString target;
        QString between;
    } cases[] = {
        {"relative", "../../dotfiles/tarnwick/defaults.json", dotfiles + "/defaults.json"},
        {"absolute", dotfiles + "/defaults.json", dotfiles + "/defaults.json"},
        {"through a second link", dotfiles + "/current.json", dotfiles + "/defaults.json", "defaults.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home.path() + "/dotfiles").removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(dotfiles));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (!c.between.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.between, dotfiles + "/current.json"));
        }
        ASSERT_EQ(::symlink(QFile::encodeName(c.link).constData(), QFile::encodeName(path).constData()), 0);
        {
            QFile target(c.target);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.write(R"({"gameHighScore": 1})");
        }
        auto store = makeStore();
        store->setValue("gameHighScore", 2);
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 2.0);
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::System), QStringList{"defaults.json"});

        // Broken: what it leads to is set aside beside itself, the link stays.
        {
            QFile target(c.target);
            ASSERT_TRUE(target.open(QIODevice::WriteOnly));
            target.write(R"({"gameHighScore": )");
        }
        store->value("gameHighScore");
        queue.advance(JsonDefaultsStore::settleDelay);
        ASSERT_TRUE(written(*store));
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QDir(dotfiles).entryList({"defaults.json.broken-*"}, QDir::Files).size(), 1);
        EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 2.0);
    }
}

// A link whose file cannot be written says so, naming that file.
TEST_F(CoalescingStoreTest, ALinkToAFileThatCannotBeWrittenSaysWhere) {
    if (test::rerunAsUnprivilegedUser()) return;
    const QString dotfiles = home.path() + "/dotfiles";
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile target(dotfiles + "/defaults.json");
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(R"({"gameHighScore": 1})");
    }
    ASSERT_TRUE(QFile::link(dotfiles + "/defaults.json", path));
    ASSERT_TRUE(QFile::setPermissions(dotfiles, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto store = makeStore();
    store->setValue("gameHighScore", 2);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->saveFailure(), dotfiles + "/defaults.json, where it links to: permission denied");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readFile()["gameHighScore"].toDouble(), 1.0);
    ASSERT_TRUE(QFile::setPermissions(dotfiles, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}
