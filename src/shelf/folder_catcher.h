#pragma once

#include "feeds/notch_announcements.h"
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
// per restart, a short moment after the last folder event, and again when a
// file is renamed onto a name whose size it was following without success.
// The download and screenshot watchers differ only in what they catch and
// what they do then.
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
    // A folder that takes over from the watched one once it appears in it;
    // empty for none.
    virtual QString awaitedFolder() const { return {}; }

    // Calls `stable` once the file's size has held for a second and is above
    // 0. One check per file: a new one replaces the one under way.
    void waitUntilStable(const QString& path, std::function<void(const QString&)> stable, int attempt = 0);
    bool isFresh(const QString& path) const;
    FolderCatcherServices& services() { return services_; }
    const FolderCatcherServices& services() const { return services_; }
    const Rules& rules() const { return rules_; }
    double startedAt() const { return startedAt_; }

private:
    bool startWatch();
    void entriesAppeared(const QStringList& names);
    void scheduleScan();
    void scan();
    void followAwaitedFolder();
    void folderGone();

    FolderCatcherServices services_;
    Rules rules_;
    QString folder_;
    QSet<QString> seen_;
    // Files handed to a size check since watching started that did not
    // settle; one renamed onto them is looked at afresh.
    QSet<QString> unsettled_;
    // Names that appeared since the last scan.
    QSet<QString> appeared_;
    double startedAt_ = 0;
    std::unique_ptr<FolderWatchToken> watch_;
    TimerToken firstLook_;
    TimerToken rescan_;
    // Size checks by file; they go on after a stop and end with the watcher.
    std::map<QString, TimerToken> sizeChecks_;
    NotificationCenter::Subscription settingsSubscription_;
};

} // namespace tw
