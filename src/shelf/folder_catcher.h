#pragma once

#include "core/settings_keys.h"
#include "feeds/notch_announcements.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QHash>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

class FileOps;
class FolderWatch;
class FolderWatchToken;
class Settings;

// What a folder watcher needs of the rest of the system.
struct FolderCatcherServices {
    Settings& settings;
    NotificationCenter& notifications;
    MainQueue& queue;
    FolderWatch& folders;
    // What is read of the folder and its files.
    const FileOps& files;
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
        BoolKey setting;       // switches the watcher
        Seconds scanDelay = 0;
        int lastAttempt = 0;   // size checks one second apart, attempts 0…lastAttempt
        bool giveUpWhenGone = false;
    };

    FolderCatcher(FolderCatcherServices services, Rules rules, QObject* parent = nullptr);
    ~FolderCatcher() override;

    void start();
    void restart();
    void stop();
    // Watching the folder itself.
    bool isWatching() const { return watch_ != nullptr && !waiting_; }
    // The folder to watch while it does not exist yet: the nearest folder
    // above it that exists is watched until it appears (and again once it
    // is removed).
    std::optional<QString> waitingFor() const;
    // The folder last looked up at a restart.
    const QString& watchedFolder() const { return folder_; }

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
    // 0. One check per file: a new one replaces the one under way. All files
    // share one timer; files that settle together are handed on a few per
    // turn of the queue, so a large burst never holds the main thread (nor a
    // quit) for long, and `settledTogether` follows the last of them.
    void waitUntilStable(const QString& path, std::function<void(const QString&)> stable);
    virtual void settledTogether() {}
    bool isFresh(const QString& path) const;
    // Links followed; what the kernel makes up (/proc, /sys) is neither.
    bool isFolder(const QString& path) const;
    bool isRegularFile(const QString& path) const;
    FolderCatcherServices& services() { return services_; }
    const FolderCatcherServices& services() const { return services_; }
    const Rules& rules() const { return rules_; }
    double startedAt() const { return startedAt_; }

private:
    bool startWatch();
    void entriesAppeared(const QStringList& names);
    void scheduleScan();
    void scan();
    void considerSome();
    void followAwaitedFolder();
    void folderGone();
    void awaitFolder();
    void parentChanged();
    void setWaiting(bool waiting);
    void checkSizes();
    void armSizeCheck();
    void handOnSettled();

    FolderCatcherServices services_;
    Rules rules_;
    QString folder_;
    bool waiting_ = false;
    // What is watched while waiting.
    QString awaitedParent_;
    TimerToken lookAgain_;
    QSet<QString> seen_;
    // Files handed to a size check since watching started that did not
    // settle; one renamed onto them is looked at afresh.
    QSet<QString> unsettled_;
    // Names that appeared since the last scan.
    QSet<QString> appeared_;
    // Fresh paths a scan found, looked at a slice per turn of the queue.
    std::deque<QString> toConsider_;
    TimerToken considerNext_;
    double startedAt_ = 0;
    std::unique_ptr<FolderWatchToken> watch_;
    TimerToken firstLook_;
    TimerToken rescan_;
    // Size checks in the order they fall due; they go on after a stop and
    // end with the watcher.
    struct SizeCheck {
        QString path;
        qint64 size = 0; // at the last reading, 0 when unreadable
        int attempt = 0;
        Seconds due = 0;            // monotonic
        quint64 id = 0;
        std::function<void(const QString&)> stable;
    };
    std::deque<SizeCheck> sizeChecks_;
    // The check under way for each file; an older one of the file is dropped.
    QHash<QString, quint64> checkIds_;
    quint64 lastCheckId_ = 0;
    TimerToken sizeTimer_;
    // Files that settled, not yet handed on.
    std::deque<std::pair<QString, std::function<void(const QString&)>>> settled_;
    TimerToken handOn_;
    NotificationCenter::Subscription settingsSubscription_;
};

} // namespace tw
