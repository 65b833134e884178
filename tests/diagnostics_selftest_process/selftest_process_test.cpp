#include "platform/bookmarks.h"
#include "platform/linux/file_bookmarks.h"
#include "support/child_services.h"
#include "support/dbus_mock.h"
#include "support/pulse_server.h"
#include "support/real_binary_session.h"
#include "support/unprivileged_rerun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPoint>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tw {
namespace {

// The real binary on a desktop of the test's own: a HOME, an X server and a
// session bus whose services keep their files apart.
class DesktopSession : public test::RealBinarySession {
protected:
    DesktopSession() : RealBinarySession(&x, true) {}
    void SetUp() override {
        RealBinarySession::SetUp();
        if (HasFatalFailure()) return;
        // The temporary folder and the runtime folder live outside HOME, as
        // on a usual system; files there are not the run's either.
        environment.insert("TMPDIR", tmp());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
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
    QString tmp() const { return temporary.path(); }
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
        const auto expired = FileBookmarks().make(expiredPath(), true, now - 3 * 86400);
        ASSERT_TRUE(parked && expired);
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
    QString expiredPath() const { return home.cache() + "/app.tarnwick.Tarnwick/Shelf/Dropped Text 2024-01-01.txt"; }
    QTemporaryDir temporary, runtime, previews;
    test::VirtualXServer x;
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

class FileProbe : public DesktopSession, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(FileProbe, SaysWhatTheProcessMayDoWithTheFileAndEndsWith0) {
    storeUserData();
    const QByteArray before = read(defaultsPath());
    const QString path = GetParam().make(home.path());
    const QString out = run({"--check-file", path}, 20);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.first(), "=== file access check ===");
    EXPECT_EQ(lines.value(1), "path: " + path);
    for (const QString& line : GetParam().expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << out.toStdString();
    EXPECT_EQ(read(defaultsPath()), before);
}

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
                  {"fileExists: false", "open for reading failed: No such file or directory"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A name the file system holds as bytes that are not UTF-8 ("caf\xe9", as an
// old Latin-1 archive leaves it) still names its file; a name with a
// right-to-left override is printed with the override escaped, so it cannot
// pass for another name.
TEST_F(DesktopSession, FileProbeTakesTheNameAsTheFileSystemHoldsIt) {
    const QByteArray latin1 = QFile::encodeName(home.path()) + "/caf\xe9.txt";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "hello", 5), 5);
    ::close(fd);
    // The argument's bytes as they are: printf makes the byte, the shell passes it on.
    process.setProcessEnvironment(environment);
    process.start("sh", {"-c", "exec \"$0\" --check-file \"$(printf '%b' \"$1\")\"", binary,
                         home.path() + "/caf\\0351.txt"});
    ASSERT_TRUE(test::waitFor([&] { return process.state() == QProcess::NotRunning; }, 20));
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    EXPECT_TRUE(lines.contains("path: " + home.path() + "/caf\ufffd.txt")) << lines.join('\n').toStdString();
    for (const char* line : {"fileExists: true", "isReadableFile: true", "size: 5", "first bytes readable: 5",
                             "plain bookmark: ok"})
        EXPECT_TRUE(lines.contains(line)) << line << "\n" << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("ShelfManager.add: true").size() == 1) << lines.join('\n').toStdString();

    const QString overridden = file(home.path(), "invoice\u202egnp.exe", "MZ");
    lines = run({"--check-file", overridden}, 20).split('\n');
    EXPECT_TRUE(lines.contains("path: " + home.path() + "/invoice\\u202egnp.exe")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("size: 2"));
}

TEST_F(DesktopSession, FileProbeSaysWhenAFileCannotBeRead) {
    if (test::rerunAsUnprivilegedUser({binary})) return;
    const QString path = file(home.path(), "secret.txt", "private");
    ::chmod(QFile::encodeName(path).constData(), 0);
    const QStringList lines = run({"--check-file", path}, 20).split('\n');
    EXPECT_TRUE(lines.contains("isReadableFile: false"));
    EXPECT_TRUE(lines.contains("open for reading failed: Permission denied"));
    EXPECT_EQ(process.exitCode(), 0);
}

// Every entry under `root`, itself included, as `find -printf '%y %m %p'`
// lists it, with its modification time and, for a file, its bytes: a folder
// made, a mode changed or a folder written into (an entry added and taken
// away again) all show. Symbolic links are not followed.
std::map<QString, QString> wholeTree(const QString& root) {
    std::map<QString, QString> tree;
    const auto note = [&](const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return;
        const char type = S_ISDIR(info.st_mode) ? 'd' : S_ISREG(info.st_mode) ? 'f' : S_ISLNK(info.st_mode) ? 'l' : 'o';
        QString entry = QStringLiteral("%1 %2 %3.%4").arg(type).arg(info.st_mode & 07777, 0, 8)
                            .arg(qint64(info.st_mtim.tv_sec)).arg(qint64(info.st_mtim.tv_nsec));
        if (type == 'f') {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) entry += ' ' + QString::fromLatin1(f.readAll().toHex());
        }
        tree[path] = entry;
    };
    note(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) note(it.next());
    return tree;
}

// What differs between two trees, one line per path.
QStringList changes(const std::map<QString, QString>& before, const std::map<QString, QString>& after) {
    QStringList lines;
    for (const auto& [path, entry] : before)
        if (!after.count(path)) lines << "gone: " + path;
        else if (after.at(path) != entry) lines << "changed: " + path + " (" + entry.left(40) + " → " + after.at(path).left(40) + ")";
    for (const auto& [path, entry] : after)
        if (!before.count(path)) lines << "made: " + path;
    return lines;
}

// Caches that libraries keep in HOME by themselves, not the app's doing:
// fontconfig writes one whenever a font folder is newer than its cache (as
// after fonts were installed). A library's folder it made moves the time of
// the folder that holds it, so that one's entry is not compared either.
void dropLibraryCaches(std::map<QString, QString>& before, std::map<QString, QString>& after, const QString& cacheHome) {
    for (const QString& library : {cacheHome + "/fontconfig"}) {
        const bool made = !before.count(library) && after.count(library);
        for (auto* tree : {&before, &after})
            std::erase_if(*tree, [&](const auto& entry) {
                return entry.first == library || entry.first.startsWith(library + '/') ||
                       (made && entry.first == cacheHome);
            });
    }
}

// A fontconfig configuration of one font folder, outside HOME, whose cache is
// older than the folder, as after fonts were installed. The cache in HOME
// comes first, so fontconfig writes its fresh cache there also as root, as it
// does on a user's system where the system cache folder is not writable.
QString fontFolderNewerThanItsCache(const QString& place) {
    const QString fonts = place + "/fonts", systemCache = place + "/system-cache";
    QDir().mkpath(fonts);
    EXPECT_TRUE(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/DejaVuSans.ttf"));
    const auto configuration = [&](const QString& name, const QString& cacheDirs) {
        const QString path = place + '/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + fonts + "</dir>\n" + cacheDirs + "</fontconfig>\n").toUtf8());
        return path;
    };
    const QString systemCacheDir = "  <cachedir>" + systemCache + "</cachedir>\n";
    QProcess cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", configuration("system.conf", systemCacheDir));
    cache.setProcessEnvironment(environment);
    cache.start("fc-cache", {fonts});
    EXPECT_TRUE(cache.waitForFinished(60000) && cache.exitCode() == 0) << "fc-cache (package fontconfig) did not run";
    EXPECT_FALSE(QDir(systemCache).isEmpty());
    // Newer than its cache by a minute.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fonts).constData(), times, 0), 0);
    return configuration("fonts.conf", "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n" + systemCacheDir);
}

struct HomeCase {
    const char* name;
    bool withUserData;
};
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class IsolatedModes : public DesktopSession, public ::testing::WithParamInterface<HomeCase> {};

// The four modes that promise it make and touch nothing in HOME: no folder,
// no file, no mode or time changed, on a fresh account and on one with the
// settings, a parked file, an expired note the shelf made and a log. The
// temporary folder is another place, as on a usual system; the run's files
// go with their folder there and files of the self test's own names stay.
// A font folder newer than its cache has fontconfig write a cache of its own
// into HOME: that one is the library's, not the app's.
TEST_P(IsolatedModes, MakeAndTouchNothingInHome) {
    QTemporaryDir fontPlace;
    environment.insert("FONTCONFIG_FILE", fontFolderNewerThanItsCache(fontPlace.path()));
    if (GetParam().withUserData) {
        storeUserData();
        write(home.state() + "/Tarnwick/tarnwick.log", "2026-12-01T09:00:00Z [shelf] added report.txt\n");
    }
    const QString probed = GetParam().withUserData ? parkedPath() : tmp() + "/probed.txt";
    if (!GetParam().withUserData) write(probed, "a file outside HOME");
    const QList<QStringList> modes{{"--check-file", probed},
                                   {"--self-test"},
                                   {"--diagnostics"},
                                   {"--render-preview", previews.path()}};
    const auto tmpBefore = wholeTree(tmp());
    for (const QStringList& arguments : modes) {
        auto before = wholeTree(home.path());
        const QString out = run(arguments, 90);
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << "\n" << out.toStdString();
        auto after = wholeTree(home.path());
        dropLibraryCaches(before, after, home.cache());
        const QStringList inHome = changes(before, after);
        EXPECT_TRUE(inHome.isEmpty()) << arguments.join(' ').toStdString() << "\n" << inHome.join('\n').toStdString();
        std::map<QString, QString> tmpNow = wholeTree(tmp());
        tmpNow.erase(tmp());
        std::map<QString, QString> tmpThen = tmpBefore;
        tmpThen.erase(tmp());
        const QStringList inTmp = changes(tmpThen, tmpNow);
        EXPECT_TRUE(inTmp.isEmpty()) << arguments.join(' ').toStdString() << " left behind:\n"
                                     << inTmp.join('\n').toStdString();
    }
    EXPECT_EQ(QDir(previews.path()).entryList(QDir::Files).size(), 21);
    EXPECT_FALSE(QDir(home.cache() + "/fontconfig").isEmpty()) << "fontconfig wrote no cache into HOME: the case was not made";
}

INSTANTIATE_TEST_SUITE_P(Homes, IsolatedModes,
                         ::testing::Values(HomeCase{"FreshAccount", false}, HomeCase{"WithTheUsersData", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A new user: no Desktop or Pictures folder yet, no settings, no shelf.
TEST_F(DesktopSession, OnAFreshAccountTheSelfTestPassesWithOnlySkipsForWhatThisSystemLacks) {
    const QString out = run({"--self-test"}, 60);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << errors.toStdString();
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"=== Tarnwick self test ===", "[INFO] launched by init: false"}));
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("[PASS] ") || line.startsWith("[SKIP] ") || line.startsWith("[INFO] ") ||
                    line.startsWith("=== "))
            << line.toStdString();
    EXPECT_EQ(lines.last().toStdString(), "=== all checks passed ===");
    EXPECT_TRUE(out.contains("[SKIP] the screenshot folder exists  (no folder at " + home.path() + "/Desktop;"))
        << out.toStdString();
    // The checks of pure logic run everywhere.
    EXPECT_TRUE(out.contains("[PASS] artwork is derived from the YouTube video id"));
    EXPECT_TRUE(out.contains("[PASS] the HUD never intercepts without Accessibility"));
    EXPECT_TRUE(out.contains("[PASS] the window leaves room for the shadow on every side  (730×236 around 690×216)"));
    EXPECT_TRUE(out.contains("[PASS] sharing needs more room than either alone"));
    EXPECT_TRUE(out.contains("[PASS] the dropped file lands on the shelf"));
    // Checks that can run here run: on a selection of the test's own, on
    // the input shape the X server holds, on the hint's switch.
    // Xvfb runs no compositor, so the window is cut to the notch as drawn.
    const QString cut = "  (no compositing manager: the window is cut to the notch as drawn, so only the notch itself "
                        "takes a drop)";
    EXPECT_TRUE(lines.contains("[SKIP] mid-drag, the catch area extends below the notch" + cut)) << out.toStdString();
    EXPECT_TRUE(lines.contains("[SKIP] mid-drag, the catch area spans the window width" + cut));
    for (const char* line : {"[PASS] a pasteboard round trip preserves text", "[PASS] hit testing reaches the notch",
                             "[PASS] idle, the notch ignores points well below it",
                             "[PASS] the page-access hint can be switched off", "[INFO] camera permission: 0",
                             "[INFO] [immediately] hit test at the notch centre: X11NotchPanel",
                             "[INFO] Bluetooth: started — BlueZ asks no permission of a program run from a shell",
                             // The X server puts the pointer where the panel asks.
                             "[PASS] pointer inside the notch registers as hovering", "[PASS] hovering opens the notch",
                             "[PASS] pointer leaving clears hover", "[PASS] leaving closes the notch"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // Qt's own warnings went to the log, not between the lines.
    EXPECT_FALSE(out.contains("QXcb")) << out.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(defaultsPath()));
}

// With a compositing manager (the test stands in for one, owning its
// selection) the window keeps its whole shape, and the catch area the
// server holds reaches past the notch.
TEST_F(DesktopSession, WithACompositorTheDragCatchAreaReachesPastTheNotch) {
    xcb_connection_t* c = xcb_connect(x.display().toUtf8().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "_NET_WM_CM_S0";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const QStringList lines = run({"--self-test"}, 60).split('\n', Qt::SkipEmptyParts);
    xcb_disconnect(c);
    EXPECT_TRUE(lines.contains("[PASS] mid-drag, the catch area extends below the notch")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("[PASS] mid-drag, the catch area spans the window width"));
    EXPECT_TRUE(lines.contains("[PASS] idle, the notch ignores points well below it"));
    EXPECT_EQ(lines.value(lines.size() - 1), "=== all checks passed ===");
}

// Where the pointer is on `display`, after warping it to `to` when given.
std::optional<QPoint> pointerOn(const QString& display, std::optional<QPoint> to = std::nullopt) {
    xcb_connection_t* c = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (to) xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, int16_t(to->x()), int16_t(to->y()));
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    std::optional<QPoint> at;
    if (reply) at = QPoint(reply->root_x, reply->root_y);
    std::free(reply);
    xcb_disconnect(c);
    return at;
}

class SelfTestUnderAWindowManager : public DesktopSession, public ::testing::WithParamInterface<test::WindowManager> {};

// A user's desktop as the self test meets it: a window manager, five
// widgets chosen (the collapsed notch wider than the drop zone), and the
// pointer resting where the notch appears, so the notch is open by hover
// when the run begins. Every check holds; the pointer ends where it was.
TEST_P(SelfTestUnderAWindowManager, WithThePointerRestingOnTheNotchAndFiveWidgetsEveryCheckHolds) {
    test::WindowManagerProcess manager(x.display(), GetParam());
    ASSERT_TRUE(manager.isRunning());
    write(defaultsPath(), QJsonDocument(QJsonObject{{"hasCompletedOnboarding", true},
                                                    {"idleLeftWidgets", QJsonArray{"Clock", "Date", "CPU"}},
                                                    {"idleRightWidgets", QJsonArray{"Memory", "Disk"}}})
                              .toJson());
    // The top centre of the 1920-point screen, where the notch hangs without a panel.
    const QPoint resting(960, 12);
    ASSERT_EQ(pointerOn(x.display(), resting), resting);
    const QString out = run({"--self-test"}, 90);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.filter("[FAIL]").isEmpty()) << out.toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    for (const char* line : {"[PASS] with widgets off the notch is just the cutout", "[PASS] widgets widen the collapsed notch",
                             "[PASS] which is the same width as when nothing is playing",
                             "[PASS] the notch shrinks back when the drag ends", "[PASS] hovering opens the notch",
                             "[PASS] leaving closes the notch"})
        EXPECT_EQ(lines.filter(QString::fromUtf8(line)).size(), 1) << line << "\n" << out.toStdString();
    // Against the bare notch, not the five widgets' width.
    const QStringList widens = lines.filter("[PASS] a live drag widens the notch into a drop zone  (");
    ASSERT_EQ(widens.size(), 1) << out.toStdString();
    const QStringList widths = widens.front().section('(', 1).chopped(1).split(QStringLiteral(" → "));
    ASSERT_EQ(widths.size(), 2);
    EXPECT_LT(widths[0].toInt(), widths[1].toInt());
    EXPECT_EQ(pointerOn(x.display()), resting) << "the pointer is put back";
}

INSTANTIATE_TEST_SUITE_P(On, SelfTestUnderAWindowManager, test::allWindowManagers, test::windowManagerName);

TEST_F(DesktopSession, WithoutADisplayTheSelfTestFailsOnItsScreenCheckAndSaysSoOnItsOutput) {
    environment.remove("DISPLAY");
    const QString out = run({"--self-test"}, 20);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(out, "=== Tarnwick self test ===\n[INFO] launched by init: false\n[FAIL] no main screen\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
}

// The services a laptop has: UPower at 42 % on the system bus, a sound server
// with an output, and a player playing on the session bus that answers what
// it is asked and signals nothing. Each group waits for its first answer.
TEST_F(DesktopSession, TheSelfTestReadsTheServicesThatAnswerAfterItStarted) {
    ASSERT_TRUE(test::DBusMock::available()) << "python3-dbusmock is not installed";
    ASSERT_TRUE(test::PulseServer::installed()) << "pulseaudio is not installed";
    test::PrivateBus system;
    ASSERT_TRUE(system.isRunning());
    test::DBusMock upower(system.address(), "upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
    ASSERT_TRUE(upower.start());
    upower.call("/org/freedesktop/UPower", "org.freedesktop.DBus.Mock", "SetupDisplayDevice",
                {2u, 2u, 42.0, 40.0, 50.0, 10.0, qint64(7200), qint64(0), true, QString(), 1u});
    test::PulseServer sound;
    ASSERT_TRUE(sound.start());
    QProcess player;
    QProcessEnvironment playerEnvironment = environment;
    player.setProcessEnvironment(playerEnvironment);
    player.start("/usr/bin/python3", {MPRIS_PLAYER, "Blue in Green", "Miles Davis", "337"});
    ASSERT_TRUE(test::waitFor([&] { return player.canReadLine() || player.state() == QProcess::NotRunning; }, 20));
    ASSERT_EQ(player.readLine().trimmed(), "ready") << player.readAllStandardError().toStdString();

    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", system.address());
    environment.insert("PULSE_SERVER", sound.address());
    const QString out = run({"--self-test"}, 90);
    player.kill();
    player.waitForFinished(2000);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("[INFO] battery: 42%, plugged in: false")) << out.toStdString();
    EXPECT_TRUE(lines.contains("[PASS] battery was detected  (42%)"));
    EXPECT_EQ(lines.filter("[PASS] volume is readable through the sound server  (").size(), 1);
    EXPECT_TRUE(lines.contains("[INFO] now playing: Blue in Green — Miles Davis [playing]"));
    EXPECT_TRUE(lines.contains("[INFO] track duration: 337s"));
    EXPECT_EQ(lines.value(lines.size() - 1).toStdString(), "=== all checks passed ===");
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(DesktopSession, SelfTestToldToQuitMidwayFailsAndLeavesTheUsersDataAsItWas) {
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
