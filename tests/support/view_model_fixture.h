/*
 * Builds a NotchViewModel on fake screens, feeds and haptics, with settings in memory and a manual
 * queue, so that tests decide what happens and when. Tests publish through the fakes, which store
 * the new value and then notify their observers. Every subscription handed out by a feed passes
 * through counted(), so `following` tells how many are still held.
 */
#pragma once

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "platform/haptics.h"
#include "platform/manual_main_queue.h"
#include "support/fake_screens.h"
#include "support/memory_defaults_store.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <memory>

namespace tw {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in namespace tw with
// NotchViewModel; it makes failed comparisons show the two numbers.
inline void PrintTo(const NotchViewModel::Insets& insets, std::ostream* os) {
    *os << "(" << insets.leading << ", " << insets.trailing << ")";
}
} // namespace tw

namespace tw::test {

// Counts the subscriptions that are live; the counter outlives them.
inline FeedSubscription counted(FeedSubscription inner, int& live) {
    ++live;
    // Held through a shared pointer so that the closure below can be copied even if a
    // FeedSubscription cannot.
    auto held = std::make_shared<FeedSubscription>(std::move(inner));
    return FeedSubscription([held, &live] {
        held->reset();
        --live;
    });
}

class FakeTrackFeed final : public TrackFeed {
public:
    TrackInfo track = TrackInfo::empty(0);
    TrackInfo currentTrack() const override { return track; }
    FeedSubscription observeTrack(std::function<void(const TrackInfo&)> observer) override {
        return counted(observers.add(std::move(observer)), following);
    }
    void publish(const QString& title) {
        // Changes the title alone; other fields keep what the test last put in `track`. It is
        // stored before notifying, so an observer that asks currentTrack() gets the same value it
        // was handed.
        track.title = title;
        observers.notify(track);
    }
    FeedObservers<TrackInfo> observers;
    // Goes up with each observeTrack() and down when that subscription ends; back at 0, nobody is
    // listening.
    int following = 0;
};

class FakeFocusFeed final : public FocusFeed {
public:
    bool active = false;
    bool isActive() const override { return active; }
    FeedSubscription observeActive(std::function<void(const bool&)> observer) override {
        return counted(observers.add(std::move(observer)), following);
    }
    void publish(bool value) {
        // Observers are notified even when the value is the same as before.
        active = value;
        observers.notify(active);
    }
    FeedObservers<bool> observers;
    int following = 0;
};

class CountingHaptics final : public Haptics {
public:
    bool isAvailable() const override { return available; }
    void performAlignment() override { ++performed; }
    bool available = true;
    int performed = 0;
};

// One notch on a 1920 × 1080 screen with a 32-point top panel, so the
// collapsed notch measures 185 × 32.
struct ViewModelTest : ::testing::Test {
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    FakeScreens screens;
    FakeTrackFeed track;
    FakeFocusFeed focus;
    CountingHaptics haptics;
    ScreenInfo screen = FakeScreens::plain("DELL P2419H", 3, QRectF(0, 0, 1920, 1080), 32);
    std::unique_ptr<NotchViewModel> vm;

    ViewModelTest() {
        // A copy: changing `screen` later does not change the listed one. It is in place before
        // the model is built, so the model can find its screen from the start.
        screens.list = {screen};
        vm = make(&screen);
    }

    // Tests may call this again for another model; it shares the settings, queue and feeds with
    // the first, so `following` then covers both.
    std::unique_ptr<NotchViewModel> make(const ScreenInfo* on) {
        return std::make_unique<NotchViewModel>(
            on, NotchViewModel::Dependencies{settings, queue, notifications, screens, &track, &focus, &haptics});
    }
};

} // namespace tw::test
