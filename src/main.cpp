#include "platform/dbus/early_session_bus.h"
#include "platform/freed_memory.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/native_names.h"
#include "platform/x11/x11_connection.h"
#include "shell/app_root.h"
#include "shell/command_line.h"
#include "shell/self_test_mode.h"
#include "shell/startup_adapters.h"

#include <QApplication>
#include <cstdio>

namespace {

QStringList argumentsAfterProgram(int argc, char** argv) {
    QStringList arguments;
    // Bytes that are not UTF-8 (a file name) are kept, so they still name their file.
    for (int i = 1; i < argc; ++i) arguments << tw::nativeNames::decode(argv[i]);
    return arguments;
}

int answerEarly(const tw::CommandLine::EarlyExit& early) {
    std::fputs(early.output.toUtf8().constData(), stdout);
    std::fputs(early.error.toUtf8().constData(), stderr);
    return early.status;
}

int sayTheDisplayIsMissing(tw::LaunchMode mode) {
    // The self test's readers take its lines from standard output.
    if (mode == tw::LaunchMode::selfTest) {
        std::fputs(tw::selfTestWithoutDisplay().toUtf8().constData(), stdout);
    } else {
        std::fputs(
            "Tarnwick needs an X display (DISPLAY is unset or cannot be opened); run it under a virtual one with "
            "`xvfb-run -a tarnwick`, or use `tarnwick --render-preview <folder>`, which renders without one.\n",
            stderr);
    }
    return 1;
}

// Sets what Qt reads when it connects; true when the user chose the
// shared-memory setting, which is then left to them.
bool choosePlatform(bool needsDisplay) {
    // Should Qt still fail to connect, it falls back to offscreen instead of
    // aborting, and the check after it says what is wrong.
    qputenv("QT_QPA_PLATFORM", needsDisplay ? "xcb;offscreen" : "offscreen");
    // The panels repaint small areas often (a playing spectrum, 30 times a
    // second). Qt's shared-memory flush waits on the server after each one;
    // a plain image upload does not, and costs no more even for a whole
    // open panel. Qt reads this when it connects, so the programs we start
    // keep their default.
    const bool shmChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!shmChosen) qputenv("QT_XCB_NO_MITSHM", "1");
    return shmChosen;
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = argumentsAfterProgram(argc, argv);
    // Answered before anything starts: no display, bus name or file.
    if (const auto early = tw::CommandLine::earlyExit(arguments)) return answerEarly(*early);
    tw::configureAllocatorForLongRun();
    // A long clipboard history makes the file tens of MB: read while Qt
    // connects to the display and loads its fonts.
    auto settingsReadAhead = std::make_unique<tw::JsonDefaultsStore::ReadAhead>(tw::JsonDefaultsStore::standardPath());
    const tw::LaunchMode mode = tw::CommandLine::dispatch(arguments).mode;
    // The windows are X11 panels (XWayland under Wayland); the modes that
    // draw nothing on screen get by without a display.
    const bool needsDisplay = tw::CommandLine::needsDisplay(mode);
    tw::X11Connection::DisplayHold display = needsDisplay ? tw::X11Connection::holdDisplay()
                                                          : tw::X11Connection::DisplayHold(nullptr, nullptr);
    if (needsDisplay && !display) return sayTheDisplayIsMissing(mode);
    const bool shmChosen = choosePlatform(needsDisplay);
    tw::EarlySessionBus bus;
    QApplication app(argc, argv);
    bus.finish();
    if (!shmChosen) qunsetenv("QT_XCB_NO_MITSHM");
    tw::adapters::keepDisplayForWatchers(std::move(display));
    if (needsDisplay && QGuiApplication::platformName() != QLatin1String("xcb")) return sayTheDisplayIsMissing(mode);

    tw::AppRoot root(mode, std::move(settingsReadAhead));
    return root.run(arguments);
}
