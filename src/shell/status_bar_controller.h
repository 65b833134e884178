#pragma once

#include "feeds/track_info.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tw {

class Settings;
class StatusItem;
struct AgendaItem;
struct StatusImage;

// The application's tray item: a symbol chosen by "menubarGlyph", a short
// live text chosen by "menubarReadout" (refreshed every 5 s while one is
// chosen), and a menu of status lines and commands. It follows the four
// menu bar settings live.
class StatusBarController {
public:
    static constexpr Seconds readoutInterval = 5;
    static constexpr int trackLineTag = 100, shelfTag = 101, focusTag = 102;

    // What the readouts and the status lines read, and what the commands do.
    struct Sources {
        std::function<TrackInfo()> track;
        // None on a machine without a battery.
        std::function<std::optional<double>()> batteryLevel;
        std::function<bool()> focusIsActive;
        std::function<QString()> focusRemainingText;
        std::function<QString()> focusCompactRemainingText;
        std::function<std::vector<AgendaItem>()> agenda;
        std::function<int()> shelfCount;

        std::function<void(qint64 minutes)> startFocus;
        std::function<void()> stopFocus;
        std::function<void()> clearShelf;
        std::function<void()> openSettings;
        std::function<void()> restart;
        std::function<void()> quit;
        // Where the icon files go; empty: the app's cache folder.
        QString iconFolder;
    };

    StatusBarController(StatusItem& item, Settings& settings, NotificationCenter& notifications, MainQueue& queue,
                        Sources sources);

    // Installs the item when "menubarIcon" is on.
    void start();
    void install();
    void refreshAppearance();
    // Retitles the status lines, as each opening of the menu does.
    void menuWillOpen();

    QString readoutText() const;
    bool isReadoutTimerRunning() const { return readoutTimer_.isPending(); }

    // The first `length` − 1 grapheme clusters and "…" when longer than
    // `length`; `length` of 1 or less leaves the title whole.
    static QString shortened(const QString& title, qint64 length);
    // The symbol of a glyph's raw setting, "" for none.
    static QString glyphSymbol(const QString& rawGlyph);

private:
    void settingsChanged(const Notification& n);
    StatusImage image(const QString& symbol) const;
    std::optional<AgendaItem> nextAgendaItem() const;

    StatusItem& item_;
    Settings& settings_;
    NotificationCenter& notifications_;
    MainQueue& queue_;
    Sources sources_;
    TimerToken readoutTimer_;
    // What the item was last given.
    QString shownSymbol_;
    std::optional<QString> shownTitle_;
    NotificationCenter::Subscription subscription_;
};

} // namespace tw
