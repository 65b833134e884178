#include "support/child_services.h"
#include "support/temp_home.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

// The drag tests run on an X server of their own with the xcb platform.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tw::test::TempHome home;
    tw::test::OwnXDisplay display;
    if (!display.isReady()) return 1;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
