#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <glib.h>
#include <gtest/gtest.h>

// GLib keeps one session bus per process: this whole run has a bus of its
// own on which no calendar service can be started, as on a system without
// Evolution Data Server.
int main(int argc, char** argv) {
    // A library misused (an object let go twice) says so as a critical: here
    // it ends the run, as the same fault crashes the app.
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    qputenv("QT_NO_GLIB", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tw::test::TempHome home;
    qputenv("GSETTINGS_BACKEND", "memory");
    tw::test::PrivateBus bus(QString(), {});
    if (!bus.isRunning()) {
        fprintf(stderr, "dbus-daemon could not be started\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
