#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <time.h>

// Local time is Berlin's for the whole run, before anything reads the zone.
// Qt's loop runs without GLib, to show the adapters need no help from it.
int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("QT_NO_GLIB", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tw::test::TempHome home;
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
