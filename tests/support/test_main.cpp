#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the run's own, under the homes the tests make themselves:
    // nothing a test does reaches the user's files.
    tw::test::TempHome home;
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
