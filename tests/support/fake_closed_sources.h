/*
 * Supplies the closed notch with state the test sets and records the actions it asks for. Readings
 * are returned as they stand, while subscriptions are counted so a test can check that they start
 * and end. Openings, joins and launches are logged, and failures or launches can be tied to real
 * workspace objects through two optional pointers.
 */
#pragma once

#include "platform/main_queue.h"
#include "views/closed/closed_sources.h"

namespace tw::test {

// Monitors whose readings the test sets. A subscribed service polls every
// 3 s on the manual queue, so a test can see that nothing polls unseen.
class FakeReadouts final : public ReadoutSources {
public:
    explicit FakeReadouts(MainQueue& queue) : queue_(queue) {}

    BatteryReadoutState batteryState;
    StatsReadoutState statsState;
    WeatherReadoutState weatherState;
    std::optional<BluetoothReadoutChange> bluetooth;
    QString download, screenshot;
    int statsSubscribers = 0, weatherSubscribers = 0;
    int statsStarts = 0, weatherStarts = 0, statsReads = 0, locationRequests = 0;

    BatteryReadoutState battery() const override { return batteryState; }
    StatsReadoutState stats() const override { return statsState; }
    FeedSubscription statsSubscription() override {
        // Only the first subscriber starts the service and reads at once; later ones share its
        // poller. Two subscribers give one start and one read, and a second read after 3 s.
        if (++statsSubscribers == 1) {
            ++statsStarts;
            ++statsReads;
            poller_ = queue_.every(3, [this] { ++statsReads; });
        }
        // The closure captures this object, so the fake must outlive its subscriptions. When the
        // count returns to zero the poller is cancelled, and the next subscriber counts as a new
        // start.
        return FeedSubscription([this] {
            if (--statsSubscribers == 0) poller_.cancel();
        });
    }
    WeatherReadoutState weather() const override { return weatherState; }
    FeedSubscription weatherSubscription() override {
        // Weather counts starts and subscribers but has no poller.
        if (++weatherSubscribers == 1) ++weatherStarts;
        return FeedSubscription([this] { --weatherSubscribers; });
    }
    void requestLocationAccess() override { ++locationRequests; }
    std::optional<BluetoothReadoutChange> lastBluetoothChange() const override { return bluetooth; }
    QString lastDownload() const override { return download; }
    QString lastScreenshot() const override { return screenshot; }
    // While `reporting` is set, `openFailure` is ignored.
    OpenFailureNotice lastOpenFailure() const override { return reporting ? reporting->lastFailure() : openFailure; }
    OpenFailureNotice openFailure;
    // Set: the failures come from it, as in the running app.
    const ReportingWorkspace* reporting = nullptr;

private:
    MainQueue& queue_;
    TimerToken poller_;
};

class FakeClosedSources final : public ClosedNotchSources {
public:
    explicit FakeClosedSources(MainQueue& queue) : fakeReadouts(queue) {}
    FakeReadouts fakeReadouts;
    MediaState mediaState;
    FocusState focusState;
    AgendaState agendaState;
    int playingAppOpens = 0;
    std::vector<QString> openedItems, joinedMeetings;
    std::vector<QStringList> launched;

    MediaState media() const override { return mediaState; }
    FocusState focus() const override { return focusState; }
    AgendaState agenda() const override { return agendaState; }
    ReadoutSources& readouts() override { return fakeReadouts; }
    void openPlayingApp() override { ++playingAppOpens; }
    // Just the title is kept, so items with equal titles look the same in the log.
    void openAgendaItem(const AgendaItem& item) override { openedItems.push_back(item.title); }
    void joinMeeting(const AgendaItem& item) override { joinedMeetings.push_back(item.title); }
    void launch(const ProgramChoice& choice) override {
        // Logged before the hand-over, so a launch is recorded with or without a workspace.
        launched.push_back(choice.desktopIdsFor({}));
        if (workspace) workspace->launch(choice);
    }
    // Set: clicks are handed to it, as in the running app.
    Workspace* workspace = nullptr;
};

} // namespace tw::test
