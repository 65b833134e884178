/*
 * Installs the build tree into a temporary stage and checks the result as a user would meet it.
 * One test compares the installed file list and renders the icons, one runs the desktop and
 * metainfo validators, and one starts the staged app and reads which modules it mapped. The tests
 * share the static stage and install result, so they must leave the staged tree unchanged.
 * External programs go through run(), except the app itself, which has to be inspected while it is
 * alive.
 */
#include "core/app_identity.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/module_entry.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tw {
namespace {

const QString buildDir = QStringLiteral(TARNWICK_BUILD_DIR);
// The installed file list is compared exactly, so a module added to the install must be named here
// too.
const QString modules[] = {QStringLiteral("tarnwick-calendar.so"), QStringLiteral("tarnwick-camera.so"),
                           QStringLiteral("tarnwick-geocode.so"), QStringLiteral("tarnwick-gio.so"),
                           QStringLiteral("tarnwick-network.so"), QStringLiteral("tarnwick-pulse.so")};

// status starts at -1, so an install that has not been run cannot pass the check in SetUp().
struct Finished {
    int status = -1;
    QString output;
};

// An empty env means the child inherits this process's environment. Standard error is merged into
// output, so a validator's warnings show up there, and a crash gives status -1.
Finished run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {}) {
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// One `cmake --install` of the build tree, staged with DESTDIR under a
// prefix with a space in it, shared by the suite: copying is the slow part.
class StagedInstall : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite, and StagedApp inherits it, so that suite makes an
    // install of its own.
    static void SetUpTestSuite() {
        stage = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnwick-stage-XXXXXX"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), stage->path());
        // CMake puts DESTDIR in front of the absolute prefix, so files land in a path like
        // /tmp/tarnwick-stage-ab12cd/opt/Tarnwick Test. Arguments are passed as a list, so the
        // space needs no quoting.
        installed = run(QStringLiteral(CMAKE_COMMAND_PATH), {"--install", buildDir, "--prefix", prefix}, env);
    }
    static void TearDownTestSuite() { stage.reset(); }
    // A fatal failure here skips the test body, so each test reports the install's output instead
    // of a missing file.
    void SetUp() override { ASSERT_EQ(installed.status, 0) << installed.output.toStdString(); }

    static QString root() { return stage->path() + prefix; }
    static QString executable() { return root() + QStringLiteral("/bin/tarnwick"); }
    // Paths are relative to root(), and sorted because QDirIterator promises no order. Hidden
    // files and empty directories are not listed.
    static QStringList files() {
        QStringList found;
        for (QDirIterator it(root(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            found << QDir(root()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    static inline const QString prefix = QStringLiteral("/opt/Tarnwick Test");
    static inline std::unique_ptr<QTemporaryDir> stage;
    static inline Finished installed;
};

TEST_F(StagedInstall, HoldsTheAppItsModulesAndEntriesNamedAfterTheAppId) {
    // The module folder is found from the executable's; a build tree keeps them beside it.
    const QString moduleFolder = tw::moduleFolder(root() + QStringLiteral("/bin"));
    EXPECT_NE(moduleFolder, root() + QStringLiteral("/bin"));
    EXPECT_EQ(tw::moduleFolder(QFileInfo(QStringLiteral(TARNWICK_BINARY)).absolutePath()),
              QFileInfo(QStringLiteral(TARNWICK_BINARY)).absolutePath());

    const QString icons = QStringLiteral("share/icons/hicolor/scalable/apps/");
    // Equality works both ways: a missing file fails, and so does an extra one.
    QStringList expected{QStringLiteral("bin/tarnwick"),
                         QStringLiteral("share/applications/") + appId + QStringLiteral(".desktop"),
                         QStringLiteral("share/metainfo/") + appId + QStringLiteral(".metainfo.xml"),
                         icons + appId + QStringLiteral(".svg"), icons + trayIconName + QStringLiteral(".svg")};
    for (const QString& module : modules) expected << QDir(root()).relativeFilePath(moduleFolder + '/' + module);
    expected.sort();
    EXPECT_EQ(files(), expected);

    for (const QString& icon : {appId, trayIconName}) {
        // QImage needs Qt's SVG plugin to read these, and is null if the file is missing or cannot
        // be parsed.
        const QImage image(root() + '/' + icons + icon + QStringLiteral(".svg"));
        ASSERT_FALSE(image.isNull()) << icon.toStdString();
        // An icon that loads but draws nothing would be transparent here. In a 48 × 48 render this
        // is pixel (24, 16).
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 3)), 255) << icon.toStdString();
    }
}

TEST_F(StagedInstall, ItsDesktopEntriesAndMetainfoValidate) {
    const Finished desktop = run(QStringLiteral("desktop-file-validate"),
                            {root() + QStringLiteral("/share/applications/") + appId + QStringLiteral(".desktop")});
    EXPECT_EQ(desktop.status, 0) << desktop.output.toStdString();
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(desktop.output, QString());

    // The login item the staged app writes: its path has a space, so Exec is quoted.
    QTemporaryDir autostart;
    XdgAutostartLoginItem item(autostart.path(), appId, executable());
    ASSERT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_FALSE(item.startsABuild());
    // The same class given the build tree's binary must report a build, which shows the answer
    // depends on the path.
    EXPECT_TRUE(XdgAutostartLoginItem(autostart.path(), appId, QStringLiteral(TARNWICK_BINARY)).startsABuild());
    const Finished login = run(QStringLiteral("desktop-file-validate"), {item.filePath()});
    EXPECT_EQ(login.status, 0) << login.output.toStdString();
    EXPECT_EQ(login.output, QString());
    // Exec is a command line, so a path with a space needs quotes; TryExec is a plain path and
    // takes none.
    EXPECT_TRUE(QString::fromUtf8(item.fileContents()).contains(QStringLiteral("Exec=\"") + executable() + '"'));
    EXPECT_TRUE(QString::fromUtf8(item.fileContents()).contains(QStringLiteral("\nTryExec=") + executable() + '\n'));

    const Finished metainfo = run(QStringLiteral("appstreamcli"),
                             {"validate", "--no-net", "--no-color",
                              root() + QStringLiteral("/share/metainfo/") + appId + QStringLiteral(".metainfo.xml")});
    EXPECT_EQ(metainfo.status, 0) << metainfo.output.toStdString();
}

// The staged executable under a display and bus of the test's own.
class StagedApp : public StagedInstall {
protected:
    // In a maps line such as "7f10-7f20 r-xp 00000000 08:01 42 /tmp/a b/tarnwick-gio.so" the first
    // slash starts the path, and taking all that follows keeps spaces. Anonymous mappings have no
    // slash. A library is mapped in several segments, hence the duplicate check. The executable
    // matches too, and a process that is gone gives an empty list.
    QStringList mappedModules(qint64 pid) const {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        QStringList paths;
        if (!maps.open(QIODevice::ReadOnly)) return paths;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash < 0) continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash));
            if (QFileInfo(path).fileName().startsWith(QStringLiteral("tarnwick")) && !paths.contains(path))
                paths << path;
        }
        return paths;
    }
    test::TempHome home;
    test::VirtualXServer x;
    test::PrivateBus bus;
};

TEST_F(StagedApp, LoadsItsModulesFromTheStagedTreeNeverFromTheBuild) {
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // An inherited platform choice such as offscreen would keep the app off the test's display.
    env.remove("QT_QPA_PLATFORM");
    QProcess app;
    app.setProcessEnvironment(env);
    // The self test starts the calendar service, which loads its module.
    app.start(executable(), {"--self-test"});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto calendarLoaded = [&] {
        return mappedModules(app.processId()).filter(QStringLiteral("/tarnwick-calendar.so")).size() > 0;
    };
    // The wait also ends when the app exits, so the module is looked for once more to tell the two
    // apart.
    const bool loaded = test::waitFor([&] { return calendarLoaded() || app.state() == QProcess::NotRunning; }, 30) &&
                        calendarLoaded();
    // Read before terminate(), since the maps vanish with the process.
    const QStringList mapped = mappedModules(app.processId());
    app.terminate();
    app.waitForFinished(10000);
    // Asserted only after the app was told to stop, so a failure does not leave it running and its
    // error output can be shown.
    ASSERT_TRUE(loaded) << app.readAllStandardError().toStdString();
    const QString moduleFolder = tw::moduleFolder(root() + QStringLiteral("/bin"));
    EXPECT_TRUE(mapped.contains(moduleFolder + QStringLiteral("/tarnwick-calendar.so"))) << mapped.join('\n').toStdString();
    for (const QString& path : mapped) {
        // The closing slash keeps a sibling folder with the same beginning from matching.
        EXPECT_TRUE(path.startsWith(root() + '/')) << path.toStdString();
        EXPECT_FALSE(path.startsWith(buildDir + '/')) << path.toStdString();
    }
}

} // namespace
} // namespace tw
