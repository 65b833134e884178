#pragma once

#include "app/feeds/notch_announcements.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

namespace tw {

class FolderWatch;
class FolderWatchToken;
class Settings;

// What a folder watcher needs of the rest of the system.
struct FolderCatcherServices {
    Settings& settings;
    NotificationCenter& notifications;
    MainQueue& queue;
    FolderWatch& folders;
    NotchAnnouncements& notches;
    // Puts a file on the shelf; true when it became a new item.
    std::function<bool(const QUrl&)> addToShelf;
};

// Watches one folder for files that newly appear in it. Names present when
// watching (re)starts are never caught; every later name is looked at once
// per restart, a short moment after the last folder event. The download and
// screenshot watchers differ only in what they catch and what they do then.
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    struct Rules {
        QString category;      // the log category
        QString settingKey;    // switches the watcher
        Seconds scanDelay = 0;
        int lastAttempt = 0;   // size checks one second apart, attempts 0…lastAttempt
        bool giveUpWhenGone = false;
    };

    FolderCatcher(FolderCatcherServices services, Rules rules, QObject* parent = nullptr);
    ~FolderCatcher() override;

    void start();
    void restart();
    void stop();
    bool isWatching() const { return watch_ != nullptr; }

signals:
    void changed();

protected:
    // The folder to watch now; empty: nothing to watch.
    virtual QString folder() = 0;
    // A fresh name that does not start with "."; `startedAt` is when
    // watching last started.
    virtual void consider(const QString& path) = 0;

    // Calls `stable` once the file's size has held for a second and is above 0.
    void waitUntilStable(const QString& path, std::function<void(const QString&)> stable, int attempt = 0);
    bool isFresh(const QString& path) const;
    FolderCatcherServices& services() { return services_; }
    const FolderCatcherServices& services() const { return services_; }
    const Rules& rules() const { return rules_; }
    double startedAt() const { return startedAt_; }

private:
    void scheduleScan();
    void scan();
    void folderGone();

    FolderCatcherServices services_;
    Rules rules_;
    QString folder_;
    QSet<QString> seen_;
    double startedAt_ = 0;
    std::unique_ptr<FolderWatchToken> watch_;
    TimerToken firstLook_;
    TimerToken rescan_;
    // Size checks go on after a stop; they end with the watcher.
    std::map<quint64, TimerToken> sizeChecks_;
    quint64 nextCheck_ = 0;
    NotificationCenter::Subscription settingsSubscription_;
};

} // namespace tw
