/*
 * Starts the built program as a child process and judges it by its output, its exit code and the
 * files it leaves. The fixture gives it a display, a session bus and a temporary folder of the
 * test's own, and can fill HOME with the data of a user who has used the app for a while. Tests
 * adjust `environment` first, then call run(), which starts the program and collects its output.
 * The file probe is driven by a table of file kinds, and the self test is run on a fresh account,
 * without a display, with mock services and with an early quit.
 */
#include "monitors_dbus/dbus_mock.h"
#include "platform/bookmarks.h"
#include "support/child_services.h"
#include "support/pulse_server.h"
#include "support/temp_home.h"
#include "support/unprivileged_rerun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw {
namespace {

// The path comes from the build as a macro, which must expand to a string literal for
// QStringLiteral to accept it.
const QString binary = QStringLiteral(TARNWICK_BINARY);

// The real binary with a HOME, an X server and a session bus of the test's own.
class Binary : public ::testing::Test {
protected:
    // A failed ASSERT here also keeps the test body from running, so no test starts the program
    // without its display or bus.
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(bus.isRunning());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", x.display());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        // A platform set for the test runner would be inherited by the child and could keep it off
        // the X server started here.
        environment.remove("QT_QPA_PLATFORM");
        // The temporary folder is the user's too: files there are not the run's.
        environment.insert("TMPDIR", tmp());
        // TMPDIR only names the folder, so it has to exist before the program starts.
        QDir().mkpath(tmp());
        QDir().mkpath(home.config() + "/tarnwick");
    }
    void TearDown() override {
        // A test that stopped at an ASSERT or a timeout may leave the program running. It is ended
        // here, before the members are destroyed and its HOME, display and bus go away.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Standard output once the process has ended within `seconds`.
    QString run(const QStringList& arguments, double seconds) {
        // Applied at every start, so a test can change `environment` up to its call of run().
        process.setProcessEnvironment(environment);
        process.start(binary, arguments);
        const bool ended = test::waitFor([&] { return process.state() == QProcess::NotRunning; }, seconds);
        EXPECT_TRUE(ended) << "still running: " << arguments.join(' ').toStdString();
        // On a timeout the result is empty and `errors` still holds the text of the run before.
        // The process is left for TearDown to kill.
        if (!ended) return {};
        errors = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString defaultsPath() const { return home.config() + "/tarnwick/defaults.json"; }
    QString tmp() const { return home.path() + "/tmp"; }
    // A file that cannot be opened reads as empty bytes, the same as an empty file. Where the
    // difference matters, the caller has to check for the file itself, as the comparison by
    // count() does.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ASSERT needs a function returning void. A failed open is recorded and leaves this function
    // alone, so the caller goes on.
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // What a user has after some use: a parked file, a note the shelf made
    // three days ago (expired: items last a day), history with a pin, a best
    // score, focus totals, and two files in the temporary folder with the
    // self test's own names.
    void storeUserData() {
        write(parkedPath(), "quarterly numbers");
        write(expiredPath(), "an old note the user dropped");
        write(tmp() + "/tarnwick-selftest.txt", "the user's own");
        write(tmp() + "/tarnwick-drop-test.txt", "the user's other");
        const double now = double(QDateTime::currentSecsSinceEpoch());
        const auto parked = FileBookmarks().make(parkedPath(), false, now);
        // Dated 3 × 86400 = 259200 seconds back against a lifetime of 24 hours (86400 seconds), so
        // a run that cleared expired items on the real data would take this one, and the
        // comparisons would show it.
        const auto expired = FileBookmarks().make(expiredPath(), true, now - 3 * 86400);
        ASSERT_TRUE(parked && expired);
        // JSON has no type for raw bytes, so an encoded record is stored as base64 text in an
        // object with the single key "$data".
        const auto data = [](const BookmarkRecord& r) {
            return QJsonObject{{"$data", QString::fromLatin1(r.encode().toBase64())}};
        };
        QJsonObject defaults{
            {"shelfBookmarks", QJsonArray{data(*parked), data(*expired)}},
            {"shelfExpiryHours", 24},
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
    QString parkedPath() const { return home.path() + "/Documents/report.txt"; }
    // Lies in the cache folder that isTheAppsOwn() covers, as a file the shelf made, whereas the
    // parked report is in the user's Documents.
    QString expiredPath() const { return home.cache() + "/app.tarnwick.Tarnwick/Shelf/Dropped Text 2024-01-01.txt"; }
    // Every file under HOME with its bytes: what the user stored, the shelf's
    // own files, the temporary folder and the log alike. libpulse's cookie is
    // the sound library's, made by any client that connects.
    std::map<QString, QByteArray> usersFiles() const {
        std::map<QString, QByteArray> files;
        // Without QDir::Hidden the walk would pass over dot files and dot folders, and a change
        // there would go unseen.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(home.config() + "/pulse/")) files[path] = read(path);
        }
        return files;
    }

    // The prefixes end in a slash, so a sibling whose name merely begins like one of the folders
    // does not match. The temporary folder counts too, so a file left there by a run is noticed.
    bool isTheAppsOwn(const QString& path) const {
        for (const QString& folder : {home.config() + "/tarnwick/", home.state() + "/Tarnwick/",
                                      home.cache() + "/app.tarnwick.Tarnwick/", tmp() + "/"})
            if (path.startsWith(folder)) return true;
        return false;
    }

    // Members are destroyed in reverse order: the process goes first, and the bus, the display and
    // the home folder it uses go after it.
    test::TempHome home;
    test::VirtualXServer x;
    test::PrivateBus bus;
    QProcessEnvironment environment;
    QProcess process;
    QString errors;
};

// `make` is a function because the table is built before any test has a HOME. `expected` lists
// lines that must appear among the others, not the whole output.
struct ProbeCase {
    const char* name;
    // Made in the test's HOME; returns the path to probe.
    std::function<QString(const QString& home)> make;
    QStringList expected;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in failures,
// instead of the bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// Returns the path so that a table entry can make its file and name it in one expression. Unlike
// Binary::write() it creates no folders, so the parent must exist.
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
    // The time limit is part of the check: a probe that blocked while opening the file would still
    // be running when it ends.
    const QString out = run({"--check-file", path}, 20);
    // The exit code means something only after a normal exit, so that is checked first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.first(), "=== file access check ===");
    EXPECT_EQ(lines.value(1), "path: " + path);
    for (const QString& line : GetParam().expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << out.toStdString();
    // The probe reports adding the file to a shelf, yet the stored settings must be the same byte
    // for byte.
    EXPECT_EQ(read(defaultsPath()), before);
}

// The stored shelf holds two records, the expired one included, so a file that is added makes 3
// and one that is refused leaves 2. "hello, shelf" is 12 bytes, of which the probe reads the first
// 8. For a directory and a fifo the expected size is -1, which sets them apart from an empty
// file's 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FileProbe,
    ::testing::Values(
        ProbeCase{"regular",
                  [](const QString& h) { return file(h, "notes.txt", "hello, shelf"); },
                  {"fileExists: true", "isReadableFile: true", "size: 12", "type: text/plain", "first bytes readable: 8",
                   "plain bookmark: ok", "ShelfManager.add: true, shelf now holds 3"}},
        ProbeCase{"empty",
                  [](const QString& h) { return file(h, "empty.txt", ""); },
                  {"size: 0", "first bytes readable: 0"}},
        ProbeCase{"missing",
                  [](const QString& h) { return h + "/not-there.txt"; },
                  {"fileExists: false", "isReadableFile: false", "resourceValues failed: No such file or directory",
                   "open for reading failed: No such file or directory", "plain bookmark failed: No such file or directory",
                   "ShelfManager.add: false, shelf now holds 2"}},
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
                      // Zeroed first, and at most one byte less than the array is copied, so the
                      // path always ends in a null. bind() is what creates the socket file;
                      // nothing has to listen, since the probe opens the path and does not connect
                      // to it.
                      sockaddr_un address{};
                      address.sun_family = AF_UNIX;
                      std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
                      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                      return path;
                  },
                  {"fileExists: true", "type: inode/socket", "open for reading failed: No such device or address"}},
        ProbeCase{"symlink",
                  [](const QString& h) {
                      // The expected size of 10 is the target's, so the probe has to follow the
                      // link rather than describe it.
                      const QString target = file(h, "target.txt", "0123456789");
                      QFile::link(target, h + "/link.txt");
                      return h + "/link.txt";
                  },
                  {"fileExists: true", "size: 10", "first bytes readable: 8"}},
        ProbeCase{"danglingSymlink",
                  [](const QString& h) {
                      // The link itself exists and its target was never made. Since the check
                      // follows links, the answer is the same as for a missing file.
                      QFile::link(h + "/gone.txt", h + "/dangling.txt");
                      return h + "/dangling.txt";
                  },
                  {"fileExists: false", "open for reading failed: No such file or directory"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Binary, FileProbeSaysWhenAFileCannotBeRead) {
    // Root can read a file whatever its mode, so the refusal can be seen only as another user.
    // When the helper returns true, the rest of the body is left out here.
    if (test::rerunAsUnprivilegedUser()) return;
    const QString path = file(home.path(), "secret.txt", "private");
    ::chmod(QFile::encodeName(path).constData(), 0);
    const QStringList lines = run({"--check-file", path}, 20).split('\n');
    EXPECT_TRUE(lines.contains("isReadableFile: false"));
    EXPECT_TRUE(lines.contains("open for reading failed: Permission denied"));
    // The refusal is a finding that the probe reports, not a failure of the run, so the exit code
    // stays 0.
    EXPECT_EQ(process.exitCode(), 0);
}

// The three modes that promise it leave every file of the user's as it was:
// the settings, a parked file, an expired note the shelf made, and files of
// the self test's names in the temporary folder.
TEST_F(Binary, TheIsolatedModesLeaveTheUsersFilesAsTheyWere) {
    storeUserData();
    write(home.state() + "/Tarnwick/tarnwick.log", "2026-12-01T09:00:00Z [shelf] added report.txt\n");
    // Taken once, after the log is written, so the log is compared too. Every mode is held against
    // this first state, so a change made by one mode is reported again for those after it.
    const auto before = usersFiles();
    const QList<QStringList> modes{{"--check-file", parkedPath()}, {"--self-test"}, {"--diagnostics"}};
    for (const QStringList& arguments : modes) {
        const QString out = run(arguments, 60);
        EXPECT_FALSE(out.isEmpty()) << arguments.join(' ').toStdString() << errors.toStdString();
        const auto after = usersFiles();
        // This direction finds files that were changed or removed; "(gone)" stands in for a
        // missing one, so that it differs from a file that became empty. The loop after it finds
        // files that were added.
        for (const auto& [path, bytes] : before)
            EXPECT_EQ(after.count(path) ? after.at(path) : QByteArray("(gone)"), bytes)
                << arguments.join(' ').toStdString() << " changed " << path.toStdString();
        // Libraries make files of their own on first use (dconf, Evolution); ours stay as they were.
        for (const auto& [path, bytes] : after) {
            if (!isTheAppsOwn(path)) continue;
            EXPECT_TRUE(before.count(path)) << arguments.join(' ').toStdString() << " made " << path.toStdString();
        }
    }
    // The run's own files went with its folder.
    EXPECT_EQ(QDir(tmp()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"tarnwick-drop-test.txt", "tarnwick-selftest.txt"}));
}

// A new user: no Desktop or Pictures folder yet, no settings, no shelf.
TEST_F(Binary, OnAFreshAccountTheSelfTestPassesWithOnlySkipsForWhatThisSystemLacks) {
    const QString out = run({"--self-test"}, 60);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"=== Tarnwick self test ===", "[INFO] launched by init: false"}));
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    // Each line must carry one of the known marks, so a [FAIL] or a stray message from a library
    // fails the test and is printed.
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("[PASS] ") || line.startsWith("[SKIP] ") || line.startsWith("[INFO] ") ||
                    line.startsWith("=== "))
            << line.toStdString();
    EXPECT_EQ(lines.last().toStdString(), "=== all checks passed ===");
    EXPECT_TRUE(out.contains("[SKIP] the screenshot folder exists  (no folder at " + home.path() + "/Desktop;"))
        << out.toStdString();
    // The checks of pure logic run everywhere.
    EXPECT_TRUE(out.contains("[PASS] artwork is derived from the YouTube video id"));
    // On the whole output contains() looks for text anywhere, so a detail in brackets may follow
    // the name. On a list of lines, as in the probe's tests, the entire line has to match.
    EXPECT_TRUE(out.contains("[PASS] the HUD never intercepts without Accessibility"));
    EXPECT_TRUE(out.contains("[PASS] the window leaves room for the shadow on every side  (730×236 around 690×216)"));
    EXPECT_TRUE(out.contains("[PASS] sharing needs more room than either alone"));
    EXPECT_TRUE(out.contains("[PASS] the dropped file lands on the shelf"));
    // Qt's own warnings went to the log, not between the lines.
    EXPECT_FALSE(out.contains("QXcb")) << out.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // A run on an account without settings must not leave a settings file behind.
    EXPECT_FALSE(QFile::exists(defaultsPath()));
}

TEST_F(Binary, WithoutADisplayTheSelfTestFailsOnItsScreenCheckAndSaysSoOnItsOutput) {
    environment.remove("DISPLAY");
    const QString out = run({"--self-test"}, 20);
    EXPECT_EQ(process.exitCode(), 1);
    // Compared whole: without a screen the run stops at that check, with no further groups and no
    // closing verdict line.
    EXPECT_EQ(out, "=== Tarnwick self test ===\n[INFO] launched by init: false\n[FAIL] no main screen\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
}

// The services a laptop has: UPower at 42 % on the system bus, a sound server
// with an output, and a player playing on the session bus that answers what
// it is asked and signals nothing. Each group waits for its first answer.
TEST_F(Binary, TheSelfTestReadsTheServicesThatAnswerAfterItStarted) {
    if (!test::DBusMock::available()) GTEST_SKIP() << "python3-dbusmock is not installed";
    if (!test::PulseServer::installed()) GTEST_SKIP() << "pulseaudio is not installed";
    // A second bus stands in for the system bus, so UPower is found there and the player on the
    // session bus, as on a real desktop.
    test::PrivateBus system;
    ASSERT_TRUE(system.isRunning());
    test::DBusMock upower(system.address(), "upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
    ASSERT_TRUE(upower.start());
    // D-Bus arguments are typed, so the literals carry the types the mock's method takes: 2u for
    // unsigned, 42.0 for a double, qint64 for the times. The 42.0 is what comes back as "42%"
    // below, and OnBattery above becomes "plugged in: false".
    upower.call("/org/freedesktop/UPower", "org.freedesktop.DBus.Mock", "SetupDisplayDevice",
                {2u, 2u, 42.0, 40.0, 50.0, 10.0, qint64(7200), qint64(0), true, QString(), 1u});
    test::PulseServer sound;
    ASSERT_TRUE(sound.start());
    QProcess player;
    QProcessEnvironment playerEnvironment = environment;
    player.setProcessEnvironment(playerEnvironment);
    player.start("/usr/bin/python3", {MPRIS_PLAYER, "Blue in Green", "Miles Davis", "337"});
    // The wait also ends if the player dies, and the next check then prints its error output. The
    // program is started only after "ready", so that the player is there to be asked.
    ASSERT_TRUE(test::waitFor([&] { return player.canReadLine() || player.state() == QProcess::NotRunning; }, 20));
    ASSERT_EQ(player.readLine().trimmed(), "ready") << player.readAllStandardError().toStdString();

    // Set after the player has copied the environment, so these two addresses reach only the
    // program under test.
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", system.address());
    environment.insert("PULSE_SERVER", sound.address());
    const QString out = run({"--self-test"}, 90);
    // TearDown looks after `process` alone, so the player is stopped here.
    player.kill();
    player.waitForFinished(2000);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("[INFO] battery: 42%, plugged in: false")) << out.toStdString();
    EXPECT_TRUE(lines.contains("[PASS] battery was detected  (42%)"));
    // The volume's value depends on the sound server, so only the start of the line is matched,
    // and it must occur exactly once.
    EXPECT_EQ(lines.filter("[PASS] volume is readable through the sound server  (").size(), 1);
    EXPECT_TRUE(lines.contains("[INFO] now playing: Blue in Green — Miles Davis [playing]"));
    EXPECT_TRUE(lines.contains("[INFO] track duration: 337s"));
    // value() gives an empty string for an index out of range, so a run without output fails this
    // comparison, where last() requires a list that is not empty.
    EXPECT_EQ(lines.value(lines.size() - 1).toStdString(), "=== all checks passed ===");
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(Binary, SelfTestToldToQuitMidwayFailsAndLeavesTheUsersDataAsItWas) {
    storeUserData();
    const QByteArray before = read(defaultsPath());
    process.setProcessEnvironment(environment);
    process.start(binary, {"--self-test"});
    // The first line shows that the self test has begun, so the request to quit arrives during the
    // run and not while the program is still loading.
    ASSERT_TRUE(test::waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 30));
    // On Unix this sends SIGTERM, which a program can handle and end in order, unlike the kill()
    // used in TearDown.
    process.terminate();
    ASSERT_TRUE(test::waitFor([&] { return process.state() == QProcess::NotRunning; }, 20));
    EXPECT_EQ(read(defaultsPath()), before);
    // Ended early, so not passed; the verdict says why.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // A quick run may pass before the signal reaches it, and that is allowed. The stored settings
    // were compared before this, so they are checked in either case.
    if (!out.contains("=== all checks passed")) {
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(out.contains("[FAIL] the self test ran to its end  (told to quit)")) << out.toStdString();
    }
}

} // namespace
} // namespace tw
