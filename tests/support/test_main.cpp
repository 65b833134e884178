#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace {
bool isDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) return true;
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the run's own, under the homes the tests make themselves:
    // nothing a test does reaches the user's files. A death test's child
    // runs in its parent's and ends with _exit, which would leave one of
    // its own behind.
    std::optional<tw::test::TempHome> home;
    if (!isDeathTestChild(argc, argv)) home.emplace();
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
