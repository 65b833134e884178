#include "shell/startup_sequence.h"

namespace tw {

void StartupSequence::add(QString name, std::function<void()> start) {
    steps_.push_back({std::move(name), std::move(start)});
}

void StartupSequence::run() const {
    for (const Step& step : steps_)
        if (step.start) step.start();
}

QStringList StartupSequence::names() const {
    QStringList names;
    for (const Step& step : steps_) names << step.name;
    return names;
}

StartupSequence longLivedServiceSequence(const LongLivedServices& s) {
    StartupSequence sequence;
    sequence.add(QStringLiteral("SystemActivityMonitor"), s.systemActivityMonitor);
    sequence.add(QStringLiteral("MusicManager"), s.musicManager);
    sequence.add(QStringLiteral("BatteryManager"), s.batteryManager);
    sequence.add(QStringLiteral("CalendarManager"), s.calendarManager);
    sequence.add(QStringLiteral("FullscreenMediaDetector"), s.fullscreenMediaDetector);
    sequence.add(QStringLiteral("ScreenshotWatcher"), s.screenshotWatcher);
    sequence.add(QStringLiteral("DownloadWatcher"), s.downloadWatcher);
    sequence.add(QStringLiteral("ClipboardManager"), s.clipboardManager);
    sequence.add(QStringLiteral("BluetoothMonitor"), s.bluetoothMonitor);
    sequence.add(QStringLiteral("NotchWindowManager"), s.notchWindowManager);
    sequence.add(QStringLiteral("HUDManager"), s.hudManager);
    return sequence;
}

} // namespace tw
