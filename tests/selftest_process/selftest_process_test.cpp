#include "platform/bookmarks.h"
#include "support/child_services.h"
#include "support/temp_home.h"
#include "support/unprivileged_rerun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw {
namespace {

const QString binary = QStringLiteral(TARNWICK_BINARY);

// The real binary with a HOME, an X server and a session bus of the test's own.
class Binary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(bus.isRunning());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", x.display());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.remove("QT_QPA_PLATFORM");
        QDir().mkpath(home.config() + "/tarnwick");
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Standard output once the process has ended within `seconds`.
    QString run(const QStringList& arguments, double seconds) {
        process.setProcessEnvironment(environment);
        process.start(binary, arguments);
        const bool ended = test::waitFor([&] { return process.state() == QProcess::NotRunning; }, seconds);
        EXPECT_TRUE(ended) << "still running: " << arguments.join(' ').toStdString();
        if (!ended) return {};
        errors = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString defaultsPath() const { return home.config() + "/tarnwick/defaults.json"; }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // What a user has after some use: a parked file, history with a pin, a best score, focus totals.
    void storeUserData() {
        const QString parked = home.path() + "/Documents/report.txt";
        write(parked, "quarterly numbers");
        const auto record = FileBookmarks().make(parked, false, double(QDateTime::currentSecsSinceEpoch()));
        ASSERT_TRUE(record);
        QJsonObject defaults{
            {"shelfBookmarks", QJsonArray{QJsonObject{{"$data", QString::fromLatin1(record->encode().toBase64())}}}},
            {"clipboardTextHistory", QJsonArray{"pinned snippet", "copied an hour ago"}},
            {"clipboardPinned", QJsonArray{"pinned snippet"}},
            {"gameHighScore", 4321},
            {"focusSessionsCompleted", 3},
            {"focusMinutesTotal", 75},
            {"hasCompletedOnboarding", true},
            {"openNotchOnHover", false},
            {"idleWidgetsEnabled", false},
        };
        write(defaultsPath(), QJsonDocument(defaults).toJson());
    }

    test::TempHome home;
    test::VirtualXServer x;
    test::PrivateBus bus;
    QProcessEnvironment environment;
    QProcess process;
    QString errors;
};

struct ProbeCase {
    const char* name;
    // Made in the test's HOME; returns the path to probe.
    std::function<QString(const QString& home)> make;
    QStringList expected;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

QString file(const QString& home, const char* name, const QByteArray& bytes) {
    const QString path = home + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

class FileProbe : public Binary, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(FileProbe, SaysWhatTheProcessMayDoWithTheFileAndEndsWith0) {
    storeUserData();
    const QByteArray before = read(defaultsPath());
    const QString path = GetParam().make(home.path());
    QStringList arguments{"--check-file"};
    if (!path.isNull()) arguments << path;
    const QString out = run(arguments, 20);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.first(), "=== file access check ===");
    if (!path.isNull()) {
        EXPECT_EQ(lines.value(1), "path: " + path);
    }
    for (const QString& line : GetParam().expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << out.toStdString();
    EXPECT_EQ(read(defaultsPath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileProbe,
    ::testing::Values(
        ProbeCase{"regular",
                  [](const QString& h) { return file(h, "notes.txt", "hello, shelf"); },
                  {"fileExists: true", "isReadableFile: true", "size: 12", "type: text/plain", "first bytes readable: 8",
                   "plain bookmark: ok", "ShelfManager.add: true, shelf now holds 2"}},
        ProbeCase{"empty",
                  [](const QString& h) { return file(h, "empty.txt", ""); },
                  {"size: 0", "first bytes readable: 0"}},
        ProbeCase{"missing",
                  [](const QString& h) { return h + "/not-there.txt"; },
                  {"fileExists: false", "isReadableFile: false", "resourceValues failed: No such file or directory",
                   "open for reading failed: No such file or directory", "plain bookmark failed: No such file or directory",
                   "ShelfManager.add: false, shelf now holds 1"}},
        ProbeCase{"directory",
                  [](const QString& h) {
                      QDir().mkpath(h + "/Folder");
                      return h + "/Folder";
                  },
                  {"fileExists: true", "size: -1", "type: inode/directory", "open for reading failed: Is a directory"}},
        // Nobody writes to it: a blocking open would never return.
        ProbeCase{"fifo",
                  [](const QString& h) {
                      const QString path = h + "/pipe";
                      ::mkfifo(QFile::encodeName(path).constData(), 0600);
                      return path;
                  },
                  {"fileExists: true", "size: -1", "type: inode/fifo", "first bytes readable: 0"}},
        // Refused even to root: sockets cannot be opened as files.
        ProbeCase{"socket",
                  [](const QString& h) {
                      const QString path = h + "/sock";
                      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                      sockaddr_un address{};
                      address.sun_family = AF_UNIX;
                      std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
                      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                      return path;
                  },
                  {"fileExists: true", "type: inode/socket", "open for reading failed: No such device or address"}},
        ProbeCase{"symlink",
                  [](const QString& h) {
                      const QString target = file(h, "target.txt", "0123456789");
                      QFile::link(target, h + "/link.txt");
                      return h + "/link.txt";
                  },
                  {"fileExists: true", "size: 10", "first bytes readable: 8"}},
        ProbeCase{"danglingSymlink",
                  [](const QString& h) {
                      QFile::link(h + "/gone.txt", h + "/dangling.txt");
                      return h + "/dangling.txt";
                  },
                  {"fileExists: false", "open for reading failed: No such file or directory"}},
        ProbeCase{"noPath",
                  [](const QString&) { return QString(); },
                  {"no path given: use --check-file <path>"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Binary, FileProbeSaysWhenAFileCannotBeRead) {
    if (test::rerunAsUnprivilegedUser()) return;
    const QString path = file(home.path(), "secret.txt", "private");
    ::chmod(QFile::encodeName(path).constData(), 0);
    const QStringList lines = run({"--check-file", path}, 20).split('\n');
    EXPECT_TRUE(lines.contains("isReadableFile: false"));
    EXPECT_TRUE(lines.contains("open for reading failed: Permission denied"));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(Binary, SelfTestPassesWithOnlySkipsAndLeavesTheUsersDataAsItWas) {
    storeUserData();
    QDir().mkpath(home.path() + "/Desktop");
    const QByteArray before = read(defaultsPath());
    const QString out = run({"--self-test"}, 60);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.first(), "=== Tarnwick self test ===");
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("[PASS] ") || line.startsWith("[SKIP] ") || line.startsWith("[INFO] ") ||
                    line.startsWith("=== "))
            << line.toStdString();
    EXPECT_TRUE(lines.last().startsWith("=== all checks passed (")) << lines.last().toStdString();
    EXPECT_TRUE(out.contains("[SKIP] the HUD never intercepts without Accessibility  ("));
    EXPECT_TRUE(out.contains("[PASS] the dropped file lands on the shelf"));
    // Qt's own warnings went to the log, not between the lines.
    EXPECT_FALSE(out.contains("QXcb")) << out.toStdString();
    EXPECT_EQ(read(defaultsPath()), before);
    EXPECT_EQ(read(home.path() + "/Documents/report.txt"), "quarterly numbers");
    EXPECT_TRUE(QDir(home.cache() + "/app.tarnwick.Tarnwick/Shelf").entryList(QDir::Files).isEmpty());
}

TEST_F(Binary, SelfTestToldToQuitMidwayFailsAndLeavesTheUsersDataAsItWas) {
    storeUserData();
    const QByteArray before = read(defaultsPath());
    process.setProcessEnvironment(environment);
    process.start(binary, {"--self-test"});
    ASSERT_TRUE(test::waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 30));
    process.terminate();
    ASSERT_TRUE(test::waitFor([&] { return process.state() == QProcess::NotRunning; }, 20));
    EXPECT_EQ(read(defaultsPath()), before);
    // Ended early, so not passed; the verdict says why.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (!out.contains("=== all checks passed")) {
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(out.contains("[FAIL] the self test ran to its end  (told to quit)")) << out.toStdString();
    }
}

} // namespace
} // namespace tw
