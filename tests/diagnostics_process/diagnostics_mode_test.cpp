#include "core/app_identity.h"
#include "support/real_binary_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tw {
namespace {

// A bus that starts no service, as on a desktop that never installed
// Evolution Data Server, or a system without UPower, BlueZ or NetworkManager.
class BareSessionBus {
public:
    BareSessionBus() {
        QFile config(folder_.filePath("session.conf"));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" +
                     folder_.path().toUtf8() +
                     "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        daemon_.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (test::waitFor([&] { return daemon_.canReadLine(); }, 10))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~BareSessionBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) daemon_.kill();
    }
    const QString& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// The diagnostics mode, printing a report made here or by a running instance.
class DiagnosticsMode : public test::RealBinarySession {
protected:
    void SetUp() override {
        RealBinarySession::SetUp();
        environment.remove("DISPLAY");
    }
    void TearDown() override {
        if (instance.state() != QProcess::NotRunning) {
            instance.terminate();
            if (!instance.waitForFinished(5000)) instance.kill();
            instance.waitForFinished(2000);
        }
    }
    struct Result {
        int status = -1;
        QStringList lines;
        QString text;
    };
    Result diagnostics() {
        const Run r = runToEnd({"--diagnostics"}, 30);
        return {r.status, r.output.split('\n'), r.output};
    }
    // The app itself, running on `x`.
    void startInstance(const test::VirtualXServer& x) {
        QProcessEnvironment withDisplay = environment;
        withDisplay.insert("DISPLAY", x.display());
        instance.setProcessEnvironment(withDisplay);
        instance.start(binary, QStringList());
    }
    // The app on a bus of its own that starts no service, named by `variable`.
    void startOnBareBus(const char* variable) {
        bareBus = std::make_unique<BareSessionBus>();
        ASSERT_FALSE(bareBus->address().isEmpty());
        environment.insert(variable, bareBus->address());
        display = std::make_unique<test::VirtualXServer>();
        ASSERT_TRUE(display->isRunning());
        startInstance(*display);
    }
    // The instance's report once `ready` holds of it: it asks its services
    // once its panels are up, and until then has not asked.
    bool waitForLiveReport(Result& r, const std::function<bool(const Result&)>& ready) {
        return test::waitFor(
            [&] {
                r = diagnostics();
                return r.lines.value(0).startsWith("Tarnwick diagnostics") && ready(r);
            },
            60);
    }

    std::unique_ptr<BareSessionBus> bareBus;
    std::unique_ptr<test::VirtualXServer> display;

    QProcess instance;
};

// A new user asks for the report: it is built here, and the account's
// settings folder stays as it was, empty. Made without a display or a
// running instance, it claims no panel, no screen state and no question
// asked of the user.
TEST_F(DiagnosticsMode, AloneItBuildsTheReportItselfSaysSoAndStoresNothing) {
    environment.insert("LC_ALL", "en_US.UTF-8");
    const Result r = diagnostics();
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3) << r.text.toStdString();
    EXPECT_EQ(r.lines[0], "(no running instance: services were not started)");
    const QRegularExpression title(QStringLiteral("^Tarnwick diagnostics — \\d{1,2}/\\d{1,2}/\\d{4}, \\d{1,2}:\\d{2}\\s[AP]M$"));
    EXPECT_TRUE(title.match(r.lines[1]).hasMatch()) << r.lines[1].toStdString();
    EXPECT_TRUE(r.lines.contains("## Permissions"));
    EXPECT_TRUE(r.lines.contains("  Backend: Browser")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Displays with a notch: none — no display is open, so no panel is drawn"))
        << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Screen: unknown — not watched in this process")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Calendars: not read yet")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Last error: no script engine on this system, so no script has run"));
    EXPECT_TRUE(r.text.endsWith("\n\n"));
    EXPECT_TRUE(QDir(home.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << QDir(home.config()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}

TEST_F(DiagnosticsMode, BesideARunningInstanceItPrintsThatInstancesReport) {
    test::VirtualXServer x;
    ASSERT_TRUE(x.isRunning());
    startInstance(x);
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "diagnostics-mode-test");
    ASSERT_TRUE(test::waitFor([&] { return connection.interface()->isServiceRegistered(appId).value(); }, 20));

    const Result r = diagnostics();
    QDBusConnection::disconnectFromBus("diagnostics-mode-test");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3) << r.text.toStdString();
    EXPECT_TRUE(r.lines[0].startsWith("Tarnwick diagnostics — ")) << r.text.toStdString();
    // The running playback owner found no browser source and reads MPRIS,
    // a browser's first: the preference working as meant.
    EXPECT_TRUE(r.lines.contains("  Backend: Browser — read from MPRIS players, a browser’s first"))
        << r.text.toStdString();
    // The instance draws its panel on the display and watches the screen.
    EXPECT_TRUE(r.lines.contains("  Displays with a notch: none — the panel is drawn where the notch would be"))
        << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Screen: awake")) << r.text.toStdString();
    EXPECT_EQ(instance.state(), QProcess::Running);
}

// A screen-reader user asks whether readers reach the app: with the
// accessibility bus running and Qt's bridge on (as Orca turns it on), the
// report says so; on a bus without it, it says readers cannot.
TEST_F(DiagnosticsMode, TheReportSaysWhetherScreenReadersReachTheApp) {
    test::VirtualXServer x;
    ASSERT_TRUE(x.isRunning());
    {
        // The bus starts the accessibility bus's launcher when asked for its
        // address, as a screen reader asks.
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "a11y-bus-start");
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    QDBusConnection::disconnectFromBus("a11y-bus-start");
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    startInstance(x);
    Result r;
    const QString exposed = "  Accessibility: the accessibility bus answers and Tarnwick's controls are shown to screen "
                            "readers";
    EXPECT_TRUE(waitForLiveReport(r, [&](const Result& report) { return report.lines.contains(exposed); }))
        << r.text.toStdString();
    instance.terminate();
    ASSERT_TRUE(instance.waitForFinished(10000));

    ASSERT_NO_FATAL_FAILURE(startOnBareBus("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(waitForLiveReport(r, [](const Result& report) {
        return !report.lines.contains("  Calendars: not asked yet");
    })) << r.text.toStdString();
    EXPECT_TRUE(
        r.lines.contains("  Accessibility: no accessibility bus in this session — screen readers cannot read Tarnwick"))
        << r.text.toStdString();
}

// Without a calendar service there is nothing to grant: the running
// instance's report says no service answers, not that the agenda works.
TEST_F(DiagnosticsMode, WithoutACalendarServiceTheReportSaysNoneAnswers) {
    ASSERT_NO_FATAL_FAILURE(startOnBareBus("DBUS_SESSION_BUS_ADDRESS"));
    Result r;
    ASSERT_TRUE(waitForLiveReport(r, [](const Result& report) {
        return !report.lines.contains("  Calendars: not read yet");
    })) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Calendars: no calendar service answers")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Reminders: no calendar service answers")) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains("Install evolution-data-server")) << r.text.toStdString();
    EXPECT_EQ(instance.state(), QProcess::Running);
}

// A system bus with none of the optional services on it: the running
// instance's report names the ones it asked, in one row.
TEST_F(DiagnosticsMode, OnASystemBusWithoutItsServicesTheReportNamesThemOnce) {
    ASSERT_NO_FATAL_FAILURE(startOnBareBus("DBUS_SYSTEM_BUS_ADDRESS"));
    Result r;
    ASSERT_TRUE(waitForLiveReport(r, [](const Result& report) {
        return report.text.contains("UPower (battery)") && report.text.contains("BlueZ (Bluetooth)");
    })) << r.text.toStdString();
    const QStringList rows = r.lines.filter(QRegularExpression("^  System services: "));
    ASSERT_EQ(rows.size(), 1) << r.text.toStdString();
    EXPECT_TRUE(rows[0].startsWith("  System services: not on the system bus: ")) << rows[0].toStdString();
    EXPECT_EQ(rows[0].count("UPower (battery)"), 1) << rows[0].toStdString();
    EXPECT_EQ(instance.state(), QProcess::Running);
}

} // namespace
} // namespace tw
