// The tests' own session: the homes, buses and window managers they start
// and the scripts that run them answer for the project alone, whatever the
// user's desktop has installed or set, and leave nothing behind.
#include "core/diagnostic_log.h"
#include "support/child_services.h"
#include "support/temp_home.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tw::test {
namespace {

const QString scripts = QStringLiteral(SCRIPTS_DIR);

bool writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A service of the desktop's, where a standard session bus finds it: the
// user's data folder and a system data folder.
void installStandIn(const QString& dataFolder, const QString& name) {
    ASSERT_TRUE(writeFile(dataFolder + "/dbus-1/services/" + name + ".service",
                          "[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=/bin/true\n"));
}

QStringList activatableNames(const QString& address) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("activatable"));
    const QStringList names = bus.interface()->activatableServiceNames().value();
    QDBusConnection::disconnectFromBus(QStringLiteral("activatable"));
    return names;
}

TEST(TestSession, ATestsHomeIsNeverTheUsers) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(home + '/')) << name;
    EXPECT_TRUE(DiagnosticLog::standardPath().startsWith(home + '/'));
}

TEST(TestSession, ThePrivateBusStartsOnlyTheTestsServices) {
    TempHome home;
    QTemporaryDir system;
    installStandIn(home.data(), "org.freedesktop.FileManager1");
    installStandIn(system.path(), "org.gnome.NautilusPreviewer");
    qputenv("XDG_DATA_DIRS", (system.path() + ":/usr/local/share:/usr/share").toUtf8());
    PrivateBus bus;
    qunsetenv("XDG_DATA_DIRS");
    ASSERT_TRUE(bus.isRunning());
    const QStringList names = activatableNames(bus.address());
    EXPECT_FALSE(names.contains("org.freedesktop.FileManager1"));
    EXPECT_FALSE(names.contains("org.gnome.NautilusPreviewer"));
    for (const QString& name : names)
        EXPECT_TRUE(name == "org.freedesktop.DBus" || testBusServices.contains(name)) << name.toStdString();
}

// A log line written once a home has gone lands in the home now in force,
// and never makes the old one's folder again.
TEST(TestSession, AHomeTakesItsLogAlongAndLeavesNothingBehind) {
    QString gone;
    {
        TempHome home;
        gone = home.path();
        DiagnosticLog::write("test", "inside");
        DiagnosticLog::flush();
        EXPECT_EQ(DiagnosticLog::fileURL(), home.state() + "/Tarnwick/tarnwick.log");
        EXPECT_TRUE(DiagnosticLog::tail(4096).contains("[test] inside"));
    }
    {
        TempHome home;
        gone = home.path();
        (void)DiagnosticLog::fileURL();
    }
    DiagnosticLog::write("test", "after");
    DiagnosticLog::flush();
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(DiagnosticLog::tail(4096).contains("[test] after"));
}

// xfwm4 takes its settings from its settings daemon: a user's settings with
// the compositor switched off must not reach the tests' xfwm4.
TEST(TestSession, Xfwm4ComposesWhateverTheUsersSettingsSay) {
    if (!WindowManagerProcess::isInstalled("xfwm4")) GTEST_FAIL() << "xfwm4 is not installed";
    TempHome home;
    ASSERT_TRUE(writeFile(home.config() + "/xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml",
                          R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="use_compositing" type="bool" value="false"/>
  </property>
</channel>
)"));
    // The session the manager would otherwise find: one whose settings
    // daemon runs in that home.
    PrivateBus session;
    ASSERT_TRUE(session.isRunning());
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.address().toUtf8());
    VirtualXServer x;
    ASSERT_TRUE(x.isRunning());
    {
        WindowManagerProcess manager(x.display(), WindowManager::xfwm4);
        EXPECT_TRUE(manager.isRunning());
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

struct ScriptRun {
    int status = -1;
    QString output, errors;
};

ScriptRun run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
              double seconds = 60) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    const bool ended = p.waitForFinished(int(seconds * 1000));
    if (!ended) p.kill();
    p.waitForFinished(2000);
    return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The session `make test` runs in: a home and XDG folders of its own, gone
// after the run, and a bus that starts none of the desktop's services.
TEST(TestSession, TheTestSessionHasItsOwnHomeAndBusAndRemovesThem) {
    TempHome home;
    QTemporaryDir tmp;
    installStandIn(home.data(), "org.freedesktop.FileManager1");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp.path());
    const ScriptRun inside = run("bash",
                                 {scripts + "/test-session.sh", "sh", "-c",
                                  "printf '%s\\n' \"$HOME\" \"$XDG_CONFIG_HOME\" \"$XDG_CACHE_HOME\" "
                                  "\"$XDG_DATA_HOME\" \"$XDG_STATE_HOME\" \"$XDG_RUNTIME_DIR\"; "
                                  "gdbus call --session --dest org.freedesktop.DBus --object-path "
                                  "/org/freedesktop/DBus --method org.freedesktop.DBus.ListActivatableNames"},
                                 environment);
    ASSERT_EQ(inside.status, 0) << inside.errors.toStdString();
    const QStringList lines = inside.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << inside.output.toStdString() << inside.errors.toStdString();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(lines[i].startsWith(tmp.path() + '/')) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].startsWith(home.path())) << lines[i].toStdString();
    }
    EXPECT_EQ(lines.last(), "(['org.freedesktop.DBus'],)");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// `make run` without a display, started from a shell with no terminal (su -l,
// runuser -l): when that shell is ended, the app, its X server and its bus
// end with it, and the run's folder goes.
TEST(TestSession, AHeadlessRunEndsWithTheShellThatStartedIt) {
    TempHome home;
    QTemporaryDir tmp;
    const QString notes = home.path() + "/app";
    const QString app = home.path() + "/stand-in-app";
    ASSERT_TRUE(writeFile(
        app, "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$$\" \"$DISPLAY\" \"$DBUS_SESSION_BUS_ADDRESS\" >\"$NOTES.part\"\n"
             "mv \"$NOTES.part\" \"$NOTES\"\nexec sleep 600\n"));
    QFile::setPermissions(app, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("XDG_RUNTIME_DIR", home.runtime());
    environment.insert("TMPDIR", tmp.path());
    environment.insert("NOTES", notes);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    // A shell of its own session, without a terminal, that does not hand its
    // place to the script.
    shell.start("setsid", {"bash", "-c", "bash \"$0\" \"$1\"; echo ended", scripts + "/run-app.sh", app});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(notes); }, 30)) << shell.readAll().toStdString();
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_GE(seen.size(), 3);
    const pid_t appPid = seen[0].toInt();
    const QString display = seen[1];
    const QString socket = "/tmp/.X11-unix/X" + display.mid(1);
    ASSERT_TRUE(display.startsWith(':'));
    ASSERT_TRUE(QFileInfo::exists(socket));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(seen[2], "run-bus");
        EXPECT_TRUE(bus.isConnected());
        QDBusConnection::disconnectFromBus("run-bus");
    }

    ::kill(pid_t(shell.processId()), SIGKILL);
    shell.waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return ::kill(appPid, 0) != 0; }, 20)) << "the app runs on";
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(socket); }, 20)) << "the X server runs on";
    EXPECT_TRUE(waitFor(
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(seen[2], "run-bus-after");
            const bool up = bus.isConnected();
            QDBusConnection::disconnectFromBus("run-bus-after");
            return !up;
        },
        20))
        << "the bus runs on";
    EXPECT_TRUE(waitFor(
        [&] { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(); },
        20))
        << QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    if (::kill(appPid, 0) == 0) ::kill(appPid, SIGKILL);
}

} // namespace
} // namespace tw::test
