#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tw {

// Named start steps, run once in the order they were added. A step without
// a start function belongs to a service this build does not have yet; it
// keeps its place in the order and is passed over.
class StartupSequence {
public:
    struct Step {
        QString name;
        std::function<void()> start;
    };

    void add(QString name, std::function<void()> start);
    void run() const;
    QStringList names() const;
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

// How each long-lived service is started.
struct LongLivedServices {
    std::function<void()> systemActivityMonitor;
    std::function<void()> musicManager;
    std::function<void()> batteryManager;
    std::function<void()> calendarManager;
    std::function<void()> fullscreenMediaDetector;
    std::function<void()> screenshotWatcher;
    std::function<void()> downloadWatcher;
    std::function<void()> clipboardManager;
    std::function<void()> bluetoothMonitor;
    // Also wires and starts the mouse tracker.
    std::function<void()> notchWindowManager;
    std::function<void()> hudManager;
};

// The one place that fixes the order in which the long-lived services start.
StartupSequence longLivedServiceSequence(const LongLivedServices& services);

} // namespace tw
