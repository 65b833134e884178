/*
 * Runs the program with --diagnostics and checks the text it prints, first alone and then beside a
 * second process of the same binary. Both processes share the private bus, which is how the short
 * run finds the long-lived one. The running instance gets a virtual display, while the diagnostics
 * run has no DISPLAY.
 */
#include "app/core/app_identity.h"
#include "binary_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The diagnostics mode, printing a report made here or by a running instance.
class DiagnosticsMode : public test::BinarySession {
protected:
    void SetUp() override {
        BinarySession::SetUp();
        // Taken out after the base SetUp has filled the environment; the running instance gets its
        // own copy with a display put back.
        environment.remove("DISPLAY");
    }
    void TearDown() override {
        if (instance.state() != QProcess::NotRunning) {
            instance.terminate();
            // The instance gets five seconds to end by itself before it is killed; the last wait
            // lets the kill take effect before the QProcess goes.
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
        const Run r = run({"--diagnostics"}, 30);
        return {r.status, r.output.split('\n'), r.output};
    }

    QProcess instance;
};

TEST_F(DiagnosticsMode, AloneItBuildsTheReportItselfAndSaysSo) {
    const Result r = diagnostics();
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3) << r.text.toStdString();
    EXPECT_EQ(r.lines[0], "(no running instance: services were not started)");
    EXPECT_TRUE(r.lines[1].startsWith("Tarnwick diagnostics — ")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("## Permissions"));
    EXPECT_TRUE(r.lines.contains("  Backend: Browser")) << r.text.toStdString();
    EXPECT_TRUE(r.lines.contains("  Calendars: not asked yet")) << r.text.toStdString();
    EXPECT_TRUE(r.text.endsWith("\n\n"));
}

TEST_F(DiagnosticsMode, BesideARunningInstanceItPrintsThatInstancesReport) {
    test::VirtualXServer x;
    ASSERT_TRUE(x.isRunning());
    QProcessEnvironment withDisplay = environment;
    withDisplay.insert("DISPLAY", x.display());
    instance.setProcessEnvironment(withDisplay);
    instance.start(binary, QStringList());
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "diagnostics-mode-test");
    // Without this wait the diagnostics run could come before the instance owns its name, and
    // would then build its own report.
    ASSERT_TRUE(test::waitFor([&] { return connection.interface()->isServiceRegistered(appId).value(); }, 20));

    const Result r = diagnostics();
    QDBusConnection::disconnectFromBus("diagnostics-mode-test");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3) << r.text.toStdString();
    EXPECT_TRUE(r.lines[0].startsWith("Tarnwick diagnostics — ")) << r.text.toStdString();
    // The running playback owner found no browser source and reads MPRIS.
    EXPECT_TRUE(r.lines.contains("  Backend: set to Browser, actually reading Now Playing")) << r.text.toStdString();
    // Asking for the report must not end the instance that gave it.
    EXPECT_EQ(instance.state(), QProcess::Running);
}

} // namespace
} // namespace tw
