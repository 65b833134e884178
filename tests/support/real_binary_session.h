#pragma once

#include "support/child_services.h"
#include "support/temp_home.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw::test {

// The real binary in a session of the test's own: a temporary HOME, a session
// bus, and the environment its launches get (without QT_QPA_PLATFORM, so it
// picks its platform as a user's would), on the test's own X server when it
// names one.
class RealBinarySession : public ::testing::Test {
public:
    static inline const QString binary = QStringLiteral(TARNWICK_BINARY);

protected:
    // `display`: a member of the fixture, up by SetUp. `servicesApart`: the
    // services the bus starts on demand (Evolution's, dconf) keep their files
    // in a HOME of their own, so the test's HOME shows the app's doing alone.
    explicit RealBinarySession(const VirtualXServer* display = nullptr, bool servicesApart = false)
        : display_(display), bus(servicesApart ? servicesHome.path() : QString()) {}

    void SetUp() override {
        if (display_) {
            ASSERT_TRUE(display_->isRunning());
        }
        ASSERT_TRUE(bus.isRunning());
        // The accessibility bus and its registry then work on the test's own
        // display, not on the one the whole run shares.
        if (display_) {
            ASSERT_TRUE(bus.setServicesDisplay(display_->display()));
        }
        environment = QProcessEnvironment::systemEnvironment();
        if (display_) environment.insert("DISPLAY", display_->display());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.remove("QT_QPA_PLATFORM");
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

private:
    const VirtualXServer* display_;

protected:
    TempHome home;
    QTemporaryDir servicesHome;
    PrivateBus bus;
    QProcessEnvironment environment;
};

} // namespace tw::test
