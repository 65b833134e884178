#pragma once

#include "feeds/feed_observers.h"
#include "feeds/track_feed.h"
#include "platform/fullscreen_probe.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/screens.h"

#include <QObject>
#include <QString>
#include <set>
#include <vector>

namespace tw {

class Settings;
class ViewModelDirectory;

// Hides the notch of each screen that a fullscreen window covers, as
// "hideNotchOption" says: always, only while a track plays, or never. A
// screen is fullscreen when its topmost window is; the detector follows the
// probe's change signal, the screens, the track and the setting, and never
// polls.
//
//     FullscreenMediaDetector detector({settings, queue, screens, probe, notches, &music});
//     detector.start();
class FullscreenMediaDetector : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Settings& settings;
        MainQueue& queue;
        Screens& screens;
        FullscreenProbe& probe;
        ViewModelDirectory& notches;
        TrackFeed* track = nullptr; // none: nothing ever plays
    };

    explicit FullscreenMediaDetector(Dependencies dependencies, QObject* parent = nullptr);
    ~FullscreenMediaDetector() override;

    // Once; there is no stop. The windows are first read on the queue's next turn.
    void start();

    // Display identifiers of the screens judged fullscreen last.
    const std::set<QString>& fullscreenScreens() const { return fullscreenScreens_; }
    // The window manager made its view models again: they are brought in line.
    void viewModelsChanged();

    // The screens whose topmost window (`windows` topmost first) is fullscreen.
    static std::set<QString> fullscreenScreens(const std::vector<ScreenInfo>& screens,
                                               const std::vector<StackedWindow>& windows);

signals:
    void fullscreenScreensChanged();

private:
    void scheduleRead();
    void scheduleApply();
    void apply();

    Dependencies deps_;
    bool started_ = false;
    std::vector<StackedWindow> windows_;
    std::set<QString> fullscreenScreens_;
    bool playing_ = false;
    bool readDue_ = false;
    TimerToken pending_;
    NotificationCenter::Subscription settingWatch_;
    FeedSubscription trackWatch_;
    Lifetime lifetime_;
};

} // namespace tw
