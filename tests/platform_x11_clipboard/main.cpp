/*
 * Runs the clipboard tests on an X display of their own, or acts as a second X client when started
 * with "--copy" or "--paste". The client role lets a test start this same binary again to own or
 * read the clipboard from another process.
 */
#include "support/child_services.h"
#include "support/paint_warnings.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Another X client: "--copy TEXT" owns the clipboard with TEXT until its
// standard input closes; "--paste" prints what the clipboard holds.
int runClient(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (std::strcmp(argv[1], "--paste") == 0) {
        std::printf("%s\n", QGuiApplication::clipboard()->text().toUtf8().constData());
        return 0;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[2]));
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        // Zero means the other end closed the pipe; until then the event loop keeps answering
        // paste requests.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Decided before a display is made, so that a client joins the display it inherits from the
    // test.
    if (argc >= 2 && (std::strcmp(argv[1], "--paste") == 0 || (argc >= 3 && std::strcmp(argv[1], "--copy") == 0))) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return runClient(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    tw::test::TempHome home;
    tw::test::OwnXDisplay display;
    if (!display.isReady()) return 1;
    QApplication app(argc, argv);
    tw::test::failTestsThatBreakAPaint();
    return RUN_ALL_TESTS();
}
