#pragma once

#include "support/child_services.h"
#include "support/temp_home.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw::test {

// The real binary in a session of the test's own: a temporary HOME, a session
// bus, and the environment its launches get (without QT_QPA_PLATFORM, so it
// picks its platform as a user's would). A test that needs a display gives it
// its own X server with `showOn`.
class RealBinarySession : public ::testing::Test {
public:
    static inline const QString binary = QStringLiteral(TARNWICK_BINARY);

protected:
    // `servicesApart`: the services the bus starts on demand (Evolution's,
    // dconf) keep their files in a HOME of their own, so the test's HOME shows
    // the app's doing alone.
    explicit RealBinarySession(bool servicesApart = false) : bus(servicesApart ? servicesHome.path() : QString()) {}

    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.remove("QT_QPA_PLATFORM");
    }

    void showOn(const VirtualXServer& x) {
        ASSERT_TRUE(x.isRunning());
        environment.insert("DISPLAY", x.display());
    }

    struct Run {
        int status = -1; // -1: did not end normally
        QString output, error;
    };
    // One launch to its end within `seconds`.
    Run runToEnd(const QStringList& arguments, double seconds = 60) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(binary, arguments);
        EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, seconds));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    TempHome home;
    QTemporaryDir servicesHome;
    PrivateBus bus;
    QProcessEnvironment environment;
};

} // namespace tw::test
