#include "core/app_identity.h"
#include "core/app_version.h"
#include "platform/app_host.h"
#include "platform/dbus/dbus_single_instance.h"
#include "platform/linux/syslog.h"
#include "platform/linux/xdg_autostart_login_item.h"
#include "platform/qt/qt_app_host.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/single_instance.h"
#include "shell/command_line.h"
#include "shell/login_item_manager.h"
#include "support/child_services.h"
#include "support/real_binary_session.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <csignal>
#include <sys/time.h>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The real app in a session of the test's own: temporary HOME, its own X
// server and session bus, and a connection to that bus to watch its name.
class AppSession : public test::RealBinarySession {
protected:
    AppSession() : RealBinarySession(&x) {}
    void SetUp() override {
        RealBinarySession::SetUp();
        if (HasFatalFailure()) return;
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "app-process-test"));
        ASSERT_TRUE(connection->isConnected());
    }
    void TearDown() override {
        if (detachedPid > 0) ::kill(detachedPid, SIGTERM);
        for (auto& p : processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        connection.reset();
        QDBusConnection::disconnectFromBus("app-process-test");
    }

    QProcess& launch(const QStringList& arguments = {}, std::optional<QProcessEnvironment> env = std::nullopt) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& p = *processes.back();
        p.setProcessEnvironment(env.value_or(environment));
        p.start(binary, arguments);
        return p;
    }
    static bool finished(QProcess& p, double seconds = 10) {
        return test::waitFor([&] { return p.state() == QProcess::NotRunning; }, seconds);
    }
    QJsonObject defaults() const {
        QFile f(home.config() + "/tarnwick/defaults.json");
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    QString log() const {
        QFile f(home.state() + "/Tarnwick/tarnwick.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool nameHeld() const { return connection->interface()->isServiceRegistered(appId); }
    uint holderPid() const { return connection->interface()->servicePid(appId); }

    test::VirtualXServer x;
    std::unique_ptr<QDBusConnection> connection;
    std::vector<std::unique_ptr<QProcess>> processes;
    // A relaunched instance is not our child; TearDown ends it all the same.
    pid_t detachedPid = 0;
};

TEST_F(AppSession, RunsOnceHandsASecondLaunchOverAndEndsCleanlyOnSigterm) {
    QProcess& first = launch();
    ASSERT_TRUE(test::waitFor([&] { return defaults().value("hasCompletedOnboarding").toBool() && nameHeld(); }, 15));
    EXPECT_EQ(holderPid(), uint(first.processId()));

    QProcess& second = launch();
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(holderPid(), uint(first.processId()));

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Written while running, on disk once the process has gone.
    EXPECT_TRUE(log().contains("[app] asked to reopen; showing the settings window")) << log().toStdString();
    EXPECT_TRUE(test::waitFor([&] { return !nameHeld(); }, 5));
}

struct EndingSignal {
    const char* name;
    int number;
    const char* logLine;
};

void PrintTo(const EndingSignal& s, std::ostream* os) { *os << s.name; }

class EndedBy : public AppSession, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndedBy, EndsNormallyWithWhatItWasAboutToWriteOnDisk) {
    QProcess& app = launch();
    ASSERT_TRUE(test::waitFor([&] { return nameHeld() || app.state() == QProcess::NotRunning; }, 15));
    // Its first answer comes after the launch, whose first-launch mark is
    // stored but not yet written: writes reach the disk half a second later.
    DBusSingleInstance asker(*connection, appId);
    ASSERT_TRUE(asker.askForDiagnostics().has_value());
    ::kill(pid_t(app.processId()), GetParam().number);
    ASSERT_TRUE(finished(app));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(defaults().value("hasCompletedOnboarding").toBool());
    EXPECT_TRUE(log().contains(GetParam().logLine)) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBy,
                         ::testing::Values(EndingSignal{"terminate", SIGTERM, "[app] ending: received SIGTERM"},
                                           EndingSignal{"interrupt", SIGINT, "[app] ending: received SIGINT"},
                                           EndingSignal{"hangUp", SIGHUP, "[app] ending: received SIGHUP"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The ends that come from outside: the X server dying (a crashed Xorg, a
// logout) and the session bus going away. The test holds the store's lock
// file, so nothing reaches the disk while the app runs: what is in the file
// afterwards was written by the end itself.
struct OutsideEnd {
    const char* name;
    const char* logLine;
    int status;
};

void PrintTo(const OutsideEnd& e, std::ostream* os) { *os << e.name; }

class EndedFromOutside : public AppSession, public ::testing::WithParamInterface<OutsideEnd> {
protected:
    // Started on the bus when the app's calendar first asks for its sources.
    static constexpr const char* calendarSources = "org.gnome.evolution.dataserver.Sources5";
};

TEST_P(EndedFromOutside, WritesWhatItWasAboutToStoreAndSaysWhyItEnded) {
    QDir().mkpath(home.config() + "/tarnwick");
    const QString lockPath = home.config() + "/tarnwick/defaults.json.lock";
    QLockFile held(lockPath);
    ASSERT_TRUE(held.lock());
    // A lock untouched for ten seconds counts as stale, held or not.
    auto keepHolding = [&] { ::utimes(QFile::encodeName(lockPath).constData(), nullptr); };
    QProcess& app = launch();
    ASSERT_TRUE(test::waitFor([&] {
        keepHolding();
        return nameHeld() || app.state() == QProcess::NotRunning;
    }, 15));
    // Answered once the launch is done, whose first-launch mark is stored
    // and waiting for the lock.
    DBusSingleInstance asker(*connection, appId);
    ASSERT_TRUE(asker.askForDiagnostics().has_value());
    EXPECT_FALSE(defaults().contains("hasCompletedOnboarding"));

    if (QByteArray(GetParam().name) == "xServer") {
        ASSERT_TRUE(x.crash());
    } else {
        // The calendar reaches the bus through GLib as well, on a connection
        // of GLib's that sees the bus go too: it must not end the app first.
        ASSERT_TRUE(test::waitFor([&] {
            keepHolding();
            return connection->interface()->isServiceRegistered(calendarSources).value();
        }, 30));
        ASSERT_TRUE(bus.crash());
    }
    ASSERT_TRUE(test::waitFor([&] {
        keepHolding();
        return log().contains(GetParam().logLine);
    }, 15)) << log().toStdString();
    held.unlock();
    ASSERT_TRUE(finished(app, 30));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), GetParam().status);
    EXPECT_TRUE(defaults().value("hasCompletedOnboarding").toBool()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndedFromOutside,
    ::testing::Values(
        // Qt ends the process with status 1 once it has said so.
        OutsideEnd{"xServer", "[app] ending: the connection to the X server broke", 1},
        OutsideEnd{"sessionBus", "[app] ending: the session bus went away", 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(AppSession, ADisplayQtCannotReachAfterTheProbeGetsThePlainLineRatherThanAnAbort) {
    // $DISPLAY answers the probe; Qt is sent to a display that is not there.
    QProcess& p = launch({"-display", ":9999"});
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(errors.contains("xvfb-run -a tarnwick")) << errors.toStdString();
    EXPECT_FALSE(nameHeld());
}

// This test process plays the running instance that relaunches itself into
// the real binary.
class RelaunchingHost final : public AppHost {
public:
    QString executablePath() const override { return test::RealBinarySession::binary; }
    bool startDetached(const QString& program, const QStringList& arguments, QString* error) override {
        return real.startDetached(program, arguments, error);
    }
    void quit() override { quitRequested = true; }
    void exit(int) override {}
    void writeOutput(const QString&) override {}
    void writeError(const QString&) override {}
    QtMainQueue queue;
    QtAppHost real{{}, queue};
    bool quitRequested = false;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name), old_(qgetenv(name)) { qputenv(name, value.toUtf8()); }
    ~ScopedEnv() { qputenv(name_, old_); }

private:
    const char* name_;
    QByteArray old_;
};

TEST_F(AppSession, ARelaunchLeavesExactlyTheNewInstance) {
    // The detached child inherits this process's environment.
    ScopedEnv display("DISPLAY", x.display());
    ScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ScopedEnv platform("QT_QPA_PLATFORM", "xcb");

    DBusSingleInstance instance(*connection, appId);
    ASSERT_EQ(instance.acquire(), SingleInstance::Claim::acquired);
    RelaunchingHost host;
    QtMainQueue queue;
    XdgAutostartLoginItem item(home.config() + "/autostart", appId, binary);
    Syslog systemLog;
    LoginItemManager manager(item, systemLog, instance, host, queue);

    manager.relaunch();
    EXPECT_FALSE(instance.holdsName());
    ASSERT_TRUE(test::waitFor([&] { return host.quitRequested; }, 5));
    ASSERT_TRUE(test::waitFor([&] { return nameHeld(); }, 15));
    const uint newPid = holderPid();
    detachedPid = pid_t(newPid);
    EXPECT_NE(newPid, uint(QCoreApplication::applicationPid()));

    // A further launch finds the new instance and hands over to it.
    QProcess& another = launch();
    ASSERT_TRUE(finished(another));
    EXPECT_EQ(another.exitCode(), 0);
    EXPECT_EQ(holderPid(), newPid);

    ::kill(detachedPid, SIGTERM);
    EXPECT_TRUE(test::waitFor([&] { return !nameHeld(); }, 10));
    detachedPid = 0;
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    files.sort();
    return files;
}

// "--help", "--version" and an unknown option answer and end at once: no
// bus name, no window, no file.
TEST_F(AppSession, HelpVersionAndUnknownOptionsStartNothing) {
    const QStringList before = filesUnder(home.path());
    struct Case {
        QStringList arguments;
        int status;
    };
    for (const Case& c : {Case{{"--help"}, 0}, Case{{"--version"}, 0}, Case{{"--bogus"}, 2}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess& p = launch(c.arguments);
        ASSERT_TRUE(finished(p));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        if (c.status == 2) {
            EXPECT_EQ(out, QString());
            EXPECT_EQ(errors, "tarnwick: unknown option --bogus (tarnwick --help lists the options)\n");
        } else {
            EXPECT_EQ(errors, QString());
            EXPECT_EQ(out, c.arguments.first() == "--help" ? CommandLine::helpText()
                                                            : "Tarnwick " + versionRowText() + '\n');
        }
        EXPECT_FALSE(nameHeld());
    }
    EXPECT_EQ(filesUnder(home.path()), before);
}

struct NoDisplayCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* stderrText;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class WithoutDisplay : public AppSession, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(WithoutDisplay, SaysWhatToDoOrRunsTheModeThatNeedsNone) {
    QProcessEnvironment env = environment;
    env.remove("DISPLAY");
    QProcess& p = launch(GetParam().arguments, env);
    ASSERT_TRUE(finished(p));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), GetParam().status);
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(errors.contains(GetParam().stderrText)) << errors.toStdString();
    EXPECT_FALSE(nameHeld());
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"plain", {}, 1, "xvfb-run -a tarnwick"},
                                           // Its failed screen check goes to standard output, where its
                                           // readers look (tested with the self test).
                                           NoDisplayCase{"selfTest", {"--self-test"}, 1, ""},
                                           // The probe runs without a display and says nothing on standard error.
                                           NoDisplayCase{"fileProbe", {"--check-file", "/etc/hostname"}, 0, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace tw
