/*
 * Starts the built program as a child process and hands back its exit status and printed text.
 * SetUp prepares the environment with the private bus address, and run passes it to the child, so
 * a derived fixture changes it after calling this SetUp.
 */
#pragma once

#include "support/child_services.h"
#include "support/temp_home.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tw::test {

// The real binary with a temporary HOME, on a session bus of the test's own.
class BinarySession : public ::testing::Test {
protected:
    static inline const QString binary = QStringLiteral(TARNWICK_BINARY);

    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        environment.remove("QT_QPA_PLATFORM");
    }

    struct Run {
        int status = -1; // -1: did not end normally
        QString output, error;
    };
    Run run(const QStringList& arguments, double seconds = 60) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(binary, arguments);
        // A run past the limit fails the test but still returns a result; p's destructor then
        // kills the child.
        EXPECT_TRUE(waitFor([&] { return p.state() == QProcess::NotRunning; }, seconds));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    TempHome home;
    PrivateBus bus;
    QProcessEnvironment environment;
};

} // namespace tw::test
