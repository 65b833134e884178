/*
 * Judges which screens have a fullscreen window on top and keeps the hidden state of their notches
 * in line with that. Window, screen and setting changes and rebuilt view models all go through
 * scheduleApply, which folds a burst into one run on the queue, while a change in playing state
 * applies at once. The window list is cached in windows_ and read again only when a window event
 * asked for it. Nothing is connected or read until start().
 */
#include "notch/fullscreen_media_detector.h"

#include "core/settings.h"
#include "notch/notch_view_model.h"
#include "notch/view_model_directory.h"

namespace tw {

FullscreenMediaDetector::FullscreenMediaDetector(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(dependencies) {}

FullscreenMediaDetector::~FullscreenMediaDetector() = default;

std::set<QString> FullscreenMediaDetector::fullscreenScreens(const std::vector<ScreenInfo>& screens,
                                                             const std::vector<StackedWindow>& windows) {
    std::set<QString> result;
    for (const ScreenInfo& screen : screens) {
        for (const StackedWindow& window : windows) {
            // The first window that touches the screen decides for it: an ordinary window stacked
            // above a fullscreen one means the screen is not fullscreen. A window that spans two
            // screens is weighed on both.
            if (!window.frame.intersects(screen.frame)) continue;
            if (window.fullscreen) result.insert(displayIdentifier(screen));
            break;
        }
    }
    return result;
}

void FullscreenMediaDetector::start() {
    if (started_) return;
    started_ = true;
    connect(&deps_.probe, &FullscreenProbe::changed, this, &FullscreenMediaDetector::scheduleRead);
    connect(&deps_.screens, &Screens::changed, this, &FullscreenMediaDetector::scheduleApply);
    settingWatch_ = deps_.settings.notifications().observe(notice::settingsChanged, [this](const Notification& n) {
        if (n.concerns(key::hideNotchOption.key())) scheduleApply();
    });
    if (deps_.track) {
        playing_ = deps_.track->currentTrack().isPlaying;
        trackWatch_ = deps_.track->observeTrack([this](const TrackInfo& track) {
            if (track.isPlaying == playing_) return;
            playing_ = track.isPlaying;
            apply();
        });
    }
    // The first look at the windows waits on the server: taken after the
    // start instead of before the first panel.
    deps_.queue.post(lifetime_, [this] {
        deps_.probe.start();
        windows_ = deps_.probe.stackedWindows();
        apply();
    });
}

void FullscreenMediaDetector::viewModelsChanged() { scheduleApply(); }

// A burst of window events is read once.
void FullscreenMediaDetector::scheduleRead() {
    // Set before the pending check in scheduleApply, so a window event that joins an already
    // queued run still gets its read.
    readDue_ = true;
    scheduleApply();
}

void FullscreenMediaDetector::scheduleApply() {
    if (!started_ || pending_.isPending()) return;
    pending_ = deps_.queue.after(0, [this] {
        // Taking the flag also clears it, so a later run caused only by a screen or setting change
        // uses the cached windows.
        if (std::exchange(readDue_, false)) windows_ = deps_.probe.stackedWindows();
        apply();
    });
}

void FullscreenMediaDetector::apply() {
    std::set<QString> screens = fullscreenScreens(deps_.screens.screens(), windows_);
    if (screens != fullscreenScreens_) {
        // Stored before the signal, so a listener that asks for fullscreenScreens() gets the new
        // set.
        fullscreenScreens_ = std::move(screens);
        emit fullscreenScreensChanged();
    }
    const HideNotchOption option = deps_.settings.get(key::hideNotchOption);
    for (NotchViewModel* viewModel : deps_.notches.viewModels()) {
        bool hidden = fullscreenScreens_.count(viewModel->screenIdentifier()) > 0;
        // Takes the plain finding, before the option narrows it: with "never", a covered screen
        // has underFullscreen true and hiddenForFullscreen false.
        viewModel->setUnderFullscreen(hidden);
        switch (option) {
        case HideNotchOption::always: break;
        case HideNotchOption::nowPlayingOnly: hidden = hidden && playing_; break;
        case HideNotchOption::never: hidden = false; break;
        }
        if (hidden == viewModel->hiddenForFullscreen()) continue;
        // Only an open notch that is not pinned closes.
        if (hidden) viewModel->close();
        // Comes after close(), so the hover released here finds the notch closed and starts no
        // closing delay. A pinned notch refuses to close but is still marked hidden.
        viewModel->setHiddenForFullscreen(hidden);
    }
}

} // namespace tw
