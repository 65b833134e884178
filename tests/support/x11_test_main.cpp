#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// Every window test here runs on an X server of its own with the xcb platform.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tw::test::TempHome home;
    tw::test::OwnXDisplay display;
    if (!display.isReady()) return 1;
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    return RUN_ALL_TESTS();
}
