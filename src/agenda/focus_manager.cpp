/*
 * Counts an interval down from a wall-clock end date and drives the session's side effects from
 * it. start() opens the first interval; a one-second timer then runs tick(), which recomputes the
 * time left and calls finish() at zero, where the session moves on to its next interval or ends.
 * Progress and credited minutes are worked out from the time left and the total length, so minutes
 * are credited before these are overwritten. The website blocker reads the active flag through a
 * callback, so the flag must be set before a blocking pass.
 */
#include "agenda/focus_manager.h"

#include "agenda/focus_music_control.h"
#include "core/diagnostic_log.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/url_host.h"
#include "platform/app_windows.h"
#include "platform/script_engine.h"
#include "platform/shortcut_runner.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {
const QString workIcon = QStringLiteral("cup.and.saucer.fill");
const QString breakIcon = QStringLiteral("figure.walk");
const QString doneIcon = QStringLiteral("checkmark.circle.fill");
constexpr Seconds startStopAnnouncement = 2.5;
constexpr Seconds switchAnnouncement = 4.0;

qint64 wholeSeconds(Seconds remaining) {
    return qint64(std::max<Seconds>(0, remaining));
}
} // namespace

// The blocker takes the active flag as a callback so that it sees later changes. The flag is
// declared after blocker_ and not initialised yet here, so the blocker's constructor may store the
// callback but not call it.
FocusManager::FocusManager(FocusServices services)
    : services_(std::move(services)),
      blocker_(services_.settings, services_.scripts, services_.browserTabs, [this] { return isActive_; }) {
    blocker_.setPageAddress(BlockedPage::address(services_.blockedPagePath));
    connect(&blocker_, &WebsiteBlocker::changed, this, &FocusManager::changed);
}

FocusManager::~FocusManager() = default;

void FocusManager::start(qint64 minutes) {
    workMinutes_ = std::max<qint64>(1, minutes);
    completedCycles_ = 0;
    isOnBreak_ = false;
    runShortcut(services_.settings.get(key::focusStartShortcut));
    startInterval(workMinutes_);
}

// Also opens breaks and follow-up work intervals from finish(), so the caller sets isOnBreak_
// first: the icon and the app hiding depend on it. The end date comes before writeBlockedPage(),
// whose text is built from it.
void FocusManager::startInterval(qint64 minutes) {
    const Seconds length = Seconds(std::max<qint64>(1, minutes)) * 60;
    totalDuration_ = length;
    remaining_ = length;
    endDate_ = services_.queue.clock().now() + length;
    blocker_.resetCounts();
    setActive(true);
    writeBlockedPage();
    // The control can just toggle, so without the isPlaying() check paused music would start.
    if (services_.settings.get(key::focusPauseMusic) && services_.music.isPlaying())
        services_.music.togglePlayPause();
    timer_ = services_.queue.every(1.0, [this] { tick(); });
    startHidingApps();
    announce(isOnBreak_ ? breakIcon : workIcon);
    blocker_.enforce();
    emit changed();
}

void FocusManager::startHidingApps() {
    // Cancelled before the early return, so a break does not inherit the work interval's hiding
    // timer.
    appHideTimer_.cancel();
    if (services_.settings.get(key::focusBlockedApps).isEmpty() || isOnBreak_) return;
    hideBlockedApps();
    appHideTimer_ = services_.queue.every(2.0, [this] { hideBlockedApps(); });
}

void FocusManager::tick() {
    if (!isActive_ || !endDate_) return;
    // From the wall clock, so a machine that slept past the end finishes at
    // the first tick after waking.
    remaining_ = std::max<Seconds>(0, *endDate_ - services_.queue.clock().now());
    if (remaining_ <= 0) {
        finish();
        return;
    }
    // The counter goes 0, 1, 2, so in a first session enforcement runs on the second tick, the
    // fourth and so on, about every two seconds.
    if (enforcementTick_++ % 2 == 1) blocker_.enforce();
    emit changed();
}

void FocusManager::finish() {
    // Goes first because the next steps overwrite the break flag and the time left. A full
    // 25-minute interval has 1500 - 0 seconds elapsed and credits 25.
    recordCompletedTime();
    if (services_.settings.get(key::focusPomodoro)) {
        // With 25 work minutes and a stored break of 5, the lengths run 25, 5, 25 and so on until
        // stop() or until pomodoro is switched off.
        qint64 next = workMinutes_;
        if (!isOnBreak_) {
            ++completedCycles_;
            services_.settings.set(key::focusSessionsCompleted, services_.settings.get(key::focusSessionsCompleted) + 1);
            isOnBreak_ = true;
            next = services_.settings.get(key::focusBreakMinutes);
        } else {
            isOnBreak_ = false;
        }
        startInterval(next);
        announceEverywhere(isOnBreak_ ? breakIcon : workIcon);
        return;
    }
    // A break that runs out after pomodoro was switched off ends the session
    // but is no completed work interval.
    if (!isOnBreak_)
        services_.settings.set(key::focusSessionsCompleted, services_.settings.get(key::focusSessionsCompleted) + 1);
    endSession();
    announceEverywhere(doneIcon);
}

void FocusManager::stop() {
    if (!isActive_) return;
    recordCompletedTime();
    endSession();
    // endSession() clears remaining_ but keeps totalDuration_, so progress() gives 1 here.
    announce(doneIcon);
}

void FocusManager::endSession() {
    isOnBreak_ = false;
    endDate_.reset();
    remaining_ = 0;
    timer_.cancel();
    appHideTimer_.cancel();
    setActive(false);
    runShortcut(services_.settings.get(key::focusEndShortcut));
    emit changed();
}

// End and total move together, which keeps the elapsed time as it was. Ten minutes into 25, adding
// 5 gives a total of 30 with 20 left, so progress drops from 0.4 to a third.
void FocusManager::extend(qint64 minutes) {
    if (!isActive_ || !endDate_) return;
    *endDate_ += Seconds(minutes) * 60;
    totalDuration_ += Seconds(minutes) * 60;
    remaining_ = *endDate_ - services_.queue.clock().now();
    emit changed();
}

void FocusManager::recordCompletedTime() {
    if (isOnBreak_ || totalDuration_ <= 0) return;
    // Fractions of a minute are cut off: stopping 10 minutes 40 seconds into an interval credits
    // 10.
    const qint64 minutes = qint64(std::max<Seconds>(0, totalDuration_ - remaining_) / 60);
    services_.settings.set(key::focusMinutesTotal, services_.settings.get(key::focusMinutesTotal) + minutes);
}

double FocusManager::progress() const {
    if (totalDuration_ <= 0) return 0;
    return std::clamp(1 - remaining_ / totalDuration_, 0.0, 1.0);
}

QString FocusManager::formatRemaining(Seconds remaining) { return clockDuration(wholeSeconds(remaining)); }

// Minutes after an hour carry no unit: 5400 seconds give 1h30, 125 give 2m and 45 give 45s.
QString FocusManager::formatCompactRemaining(Seconds remaining) {
    const qint64 s = wholeSeconds(remaining);
    if (s >= 3600) return localDigits(s / 3600) + QLatin1Char('h') + localDigits(s % 3600 / 60);
    if (s >= 60) return localDigits(s / 60) + QLatin1Char('m');
    return localDigits(s) + QLatin1Char('s');
}

void FocusManager::announce(const QString& icon) {
    services_.notches.expandOnAll(SneakContentType::focus, progress(), icon, startStopAnnouncement, true);
}

void FocusManager::announceEverywhere(const QString& icon) {
    services_.notches.expandOnAll(SneakContentType::focus, 1, icon, switchAnnouncement);
}

void FocusManager::hideBlockedApps() {
    const QStringList apps = services_.settings.get(key::focusBlockedApps);
    if (!apps.isEmpty()) services_.appWindows.hide(apps);
}

void FocusManager::runShortcut(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    if (const auto error = services_.shortcuts.launch(trimmed))
        DiagnosticLog::write(QStringLiteral("focus"), QStringLiteral("could not run shortcut %1: %2").arg(trimmed, *error));
    else
        DiagnosticLog::write(QStringLiteral("focus"), QStringLiteral("ran shortcut %1").arg(trimmed));
}

void FocusManager::writeBlockedPage() {
    // Best effort: a failed write leaves redirected tabs on a missing page.
    BlockedPage::write(services_.blockedPagePath, BlockedPage::timeText(endDate_, QLocale()));
}

std::optional<QString> FocusManager::host(const QString& address) {
    return hostOf(address);
}

QStringList FocusManager::supportedInstalledBrowsers() const {
    return WebsiteBlocker::supportedInstalledBrowsers(services_.browserTabs, services_.scripts);
}

bool FocusManager::canScriptBrowsers() const { return services_.scripts.isAvailable(); }

void FocusManager::injectPreviewSession(qint64 minutes, double elapsedFraction) {
    totalDuration_ = Seconds(minutes) * 60;
    remaining_ = (1 - elapsedFraction) * totalDuration_;
    endDate_ = services_.queue.clock().now() + remaining_;
    blocker_.setBlockedCount(3);
    setActive(true);
    emit changed();
}

void FocusManager::clearPreviewSession() {
    setActive(false);
    endDate_.reset();
    remaining_ = 0;
    totalDuration_ = 0;
    blocker_.resetCounts();
    emit changed();
}

void FocusManager::setActive(bool active) {
    const bool changedState = isActive_ != active;
    isActive_ = active;
    // Observers are told on each call, also when a follow-up interval sets the flag it already
    // had; the signal needs a real change.
    activeObservers_.notify(active);
    if (changedState) emit activeChanged(active);
}

} // namespace tw
