#pragma once

#include "agenda/blocked_page.h"
#include "agenda/website_blocker.h"
#include "feeds/feed_observers.h"
#include "feeds/focus_feed.h"
#include "feeds/notch_announcements.h"
#include "platform/main_queue.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tw {

class AppWindows;
class BrowserTabs;
class MusicControl;
class ScriptEngine;
class Settings;
class ShortcutRunner;

// Everything a focus session reaches outside itself.
struct FocusServices {
    Settings& settings;
    MainQueue& queue;
    NotchAnnouncements& notches;
    MusicControl& music;
    ShortcutRunner& shortcuts;
    AppWindows& appWindows;
    ScriptEngine& scripts;
    BrowserTabs& browserTabs;
    QString blockedPagePath = BlockedPage::defaultPath();
};

// Runs focus sessions: a countdown of work intervals, optionally alternating
// with breaks, that hides chosen applications, pauses music, runs the start
// and end shortcuts, turns blocked sites away and announces itself in the
// notch. Session state lives in memory only; two lifetime counters are kept
// in the settings. Creating it starts nothing.
class FocusManager : public QObject, public FocusFeed {
    Q_OBJECT
public:
    explicit FocusManager(FocusServices services);
    ~FocusManager() override;

    // A new session of work intervals of max(1, minutes); starts over when
    // one runs.
    void start(qint64 minutes);
    void stop();
    void extend(qint64 minutes);

    bool isActive() const override { return isActive_; }
    [[nodiscard]] FeedSubscription observeActive(std::function<void(const bool&)> observer) override {
        return activeObservers_.add(std::move(observer));
    }
    bool isOnBreak() const { return isOnBreak_; }
    std::optional<Seconds> endDate() const { return endDate_; }
    Seconds totalDuration() const { return totalDuration_; }
    Seconds remaining() const { return remaining_; }
    qint64 completedCycles() const { return completedCycles_; }
    qint64 workMinutes() const { return workMinutes_; }
    qint64 blockedCount() const { return blocker_.blockedCount(); }
    std::optional<QString> lastBlockedHost() const { return blocker_.lastBlockedHost(); }
    bool isEnforcing() const { return blocker_.isEnforcing(); }

    double progress() const;
    QString remainingText() const { return formatRemaining(remaining_); }
    QString compactRemainingText() const { return formatCompactRemaining(remaining_); }
    static QString formatRemaining(Seconds remaining);
    static QString formatCompactRemaining(Seconds remaining);

    // Website blocking.
    static std::optional<QString> host(const QString& address);
    static bool isBlocked(const QString& host, const QStringList& entries) {
        return WebsiteBlocker::isBlocked(host, entries);
    }
    static const std::vector<BrowserTarget>& browsers() { return WebsiteBlocker::browsers(); }
    QStringList supportedInstalledBrowsers() const;
    // Whether sites can be blocked here at all: browsers are driven by scripts.
    bool canScriptBrowsers() const;
    const QString& blockedPagePath() const { return services_.blockedPagePath; }

    // A session as the preview images show it: no timer, page or announcement.
    void injectPreviewSession(qint64 minutes, double elapsedFraction);
    void clearPreviewSession();

signals:
    void changed();
    void activeChanged(bool active);

private:
    void startInterval(qint64 minutes);
    void startHidingApps();
    void tick();
    void finish();
    void recordCompletedTime();
    void announce(const QString& icon);
    void announceEverywhere(const QString& icon);
    void hideBlockedApps();
    void runShortcut(const QString& name);
    void writeBlockedPage();
    void endSession();
    void setActive(bool active);

    FocusServices services_;
    WebsiteBlocker blocker_;
    bool isActive_ = false;
    std::optional<Seconds> endDate_;
    Seconds totalDuration_ = 0;
    Seconds remaining_ = 0;
    bool isOnBreak_ = false;
    qint64 completedCycles_ = 0;
    qint64 workMinutes_ = 25;
    TimerToken appHideTimer_;
    TimerToken timer_;
    qint64 enforcementTick_ = 0;
    FeedObservers<bool> activeObservers_;
};

} // namespace tw
