// A burst of small downloads landing in Downloads while the shelf already
// holds many items, with the real inotify watch, the real defaults store
// (written on its thread) and the real main queue. Prints the longest stall
// of the main thread, the main thread's CPU time per file and how often the
// notch was told to announce; with --quit, asks the app to quit while the
// burst is still being shelved and prints how long the quit took.
//   tarnwick-burst-bench [--files N] [--shelf M] [--quit]
// Built by CMake with everything else, and by run.sh (optimised) against
// this tree or an older one.
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/bookmarks.h"
#include "platform/linux/file_bookmarks.h"
#include "platform/linux/inotify_folder_watch.h"
#include "platform/linux/json_defaults_store.h"
#include "platform/linux/local_file_ops.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/thumbnails.h"
#include "shelf/download_watcher.h"
#include "shelf/shelf_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>

namespace {

// Answers nothing: the burst's own cost, without the thumbnails (made on
// pool threads, and only for the tiles shown).
class NoThumbnails final : public tw::Thumbnails {
public:
    void request(const QString&, int, Completion) override {}
};

class CountingNotch final : public tw::NotchAnnouncer, public tw::NotchAnnouncements {
public:
    bool isCollapsed() const override { return true; }
    void showSneakPeek(tw::SneakContentType, double, const QString&, std::optional<double>) override {}
    void showExpandingView(tw::SneakContentType, double, const QString&, double) override { ++shown; }
    std::vector<tw::NotchAnnouncer*> notches() const override { return {const_cast<CountingNotch*>(this)}; }
    int shown = 0;
};

// The seams the causes of a slow burst show through, counted.
struct Counts {
    long timers = 0;  // delayed work armed on the main queue
    long records = 0; // shelf records made (each a stat and an encoding)
    long stores = 0;  // values handed to the defaults store
};
Counts counts;

class CountingQueue final : public tw::MainQueue {
public:
    explicit CountingQueue(tw::MainQueue& real) : real_(real) {}
    const tw::Clock& clock() const override { return real_.clock(); }
    tw::TimerToken after(tw::Seconds delay, std::function<void()> work) override {
        ++counts.timers;
        return real_.after(delay, std::move(work));
    }
    tw::TimerToken every(tw::Seconds interval, std::function<void()> work) override {
        ++counts.timers;
        return real_.every(interval, std::move(work));
    }
    void post(std::function<void()> work) override { real_.post(std::move(work)); }

private:
    tw::MainQueue& real_;
};

class CountingBookmarks final : public tw::Bookmarks {
public:
    std::optional<tw::BookmarkRecord> make(const QString& path, bool shelfMade, double addedAt) const override {
        ++counts.records;
        return real_.make(path, shelfMade, addedAt);
    }
    std::optional<QString> resolve(const tw::BookmarkRecord& record) const override { return real_.resolve(record); }

private:
    tw::FileBookmarks real_;
};

class CountingStore final : public tw::DefaultsStore {
public:
    explicit CountingStore(tw::DefaultsStore& real) : real_(real) {}
    QVariant value(const QString& key) const override { return real_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        ++counts.stores;
        real_.setValue(key, value);
    }

private:
    tw::DefaultsStore& real_;
};

// A shelf that holds its save back writes it when the app quits, as the
// app's quit path has it do.
template <typename Shelf> void flushOnQuit(QCoreApplication& app, Shelf& shelf) {
    if constexpr (requires { shelf.flush(); })
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&shelf] { shelf.flush(); });
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void writeFile(const QString& path, int bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(bytes, 'd'));
}

} // namespace

int main(int argc, char** argv) {
    int files = 1000, shelved = 2000;
    bool quit = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc) files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--shelf") && i + 1 < argc) shelved = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--quit")) quit = true;
    }
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/.local/state"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/.cache"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString downloads = home.path() + "/Downloads";
    const QString parked = home.path() + "/Parked";
    QDir().mkpath(downloads);
    QDir().mkpath(parked);
    tw::DiagnosticLog::useFile(home.path() + "/bench.log");

    tw::QtMainQueue realQueue;
    CountingQueue queue(realQueue);
    const QString storePath = home.path() + "/.config/tarnwick/defaults.json";
    {
        // The shelf of an earlier session, as it stored it.
        tw::JsonDefaultsStore earlier(storePath);
        QVariantList records;
        tw::FileBookmarks bookmarks;
        for (int i = 0; i < shelved; ++i) {
            const QString path = parked + QStringLiteral("/parked-%1.txt").arg(i);
            writeFile(path, 1024);
            records.append(bookmarks.make(path, false, 1.7e9)->encode());
        }
        earlier.setValue(QStringLiteral("shelfBookmarks"), records);
    }
    tw::JsonDefaultsStore store(storePath, &realQueue);
    CountingStore countingStore(store);
    tw::NotificationCenter notifications;
    tw::Settings settings(countingStore, notifications);
    tw::LocalFileOps fileOps;
    CountingBookmarks bookmarks;
    NoThumbnails thumbnails;
    tw::ShelfManager shelf(settings, queue, fileOps, bookmarks, thumbnails);
    QElapsedTimer restoring;
    restoring.start();
    shelf.start();
    // A shelf may leave its restore for later: the first read does it.
    const std::size_t restored = shelf.items().size();
    const double restoreMs = restoring.nsecsElapsed() / 1e6;
    if (int(restored) != shelved) {
        std::printf("restored %zu of %d items\n", shelf.items().size(), shelved);
        return 1;
    }
    flushOnQuit(app, shelf);

    CountingNotch notch;
    tw::InotifyFolderWatch folders;
    tw::DownloadWatcher watcher({settings, notifications, queue, folders, fileOps, notch,
                                 [&](const QUrl& url) { return shelf.add(url, false); }});
    watcher.start();

    // The longest gap between two turns of a 5 ms timer, less its 5 ms.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1, longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0) longestStall = std::max(longestStall, now - lastTick - 5'000'000);
        lastTick = now;
    });

    std::thread writer;
    std::atomic<bool> written{false};
    double writtenAt = 0, cpuBefore = 0, doneAt = -1, cpuDone = 0, quitAskedAt = -1;
    const std::size_t target = std::size_t(shelved + files);
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (doneAt < 0 && shelf.items().size() >= target) {
            doneAt = clock.nsecsElapsed() / 1e9;
            cpuDone = threadCpuSeconds();
            app.quit();
        }
        // Asked to quit from outside (as SIGTERM is) half a second after the
        // first file of the burst was shelved, while most are still queued.
        if (quit && shelf.items().size() > std::size_t(shelved)) {
            std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                quitAskedAt = clock.nsecsElapsed() / 1e9;
                QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            }).detach();
            watch.stop();
        }
    });
    QTimer::singleShot(300, [&] {
        if (!watcher.isWatching()) {
            std::printf("the watcher is not watching\n");
            app.exit(1);
            return;
        }
        probe.start();
        watch.start();
        counts = {};
        cpuBefore = threadCpuSeconds();
        writer = std::thread([&] {
            for (int i = 0; i < files; ++i) writeFile(downloads + QStringLiteral("/file-%1.txt").arg(i), 1024);
            writtenAt = clock.nsecsElapsed() / 1e9;
            written = true;
        });
    });
    const double startedAt = 0.3;
    QTimer::singleShot(600'000, &app, [&] { app.exit(2); });
    const int status = app.exec();
    // The app's quit path ends with the store's flush too.
    store.flush();
    const double endedAt = clock.nsecsElapsed() / 1e9;
    if (writer.joinable()) writer.join();
    const Counts seen = counts;
    const std::size_t added = shelf.items().size() - std::size_t(shelved);
    const auto printCounts = [&] {
        std::printf("during the burst: %ld timers armed, %ld shelf records made, %ld shelf saves handed to the store\n",
                    seen.timers, seen.records, seen.stores);
    };
    std::printf("restore of %d items: %.0f ms\n", shelved, restoreMs);
    std::printf("%d files written in %.2f s; ", files, writtenAt - startedAt);
    if (quit) {
        std::printf("quit asked with %zu of %d shelved; ended %.0f ms later, the shelf and the store flushed\n", added,
                    files, (endedAt - quitAskedAt) * 1000);
        std::printf("longest main-thread stall: %.0f ms; announcements: %d\n", longestStall / 1e6, notch.shown);
        printCounts();
        return status == 0 ? 0 : 1;
    }
    if (doneAt < 0) {
        std::printf("only %zu of %d were shelved\n", added, files);
        return 1;
    }
    std::printf("all shelved %.2f s after the first was written\n", doneAt - startedAt);
    std::printf("longest main-thread stall: %.0f ms; main-thread CPU per file: %.0f us; announcements: %d\n",
                longestStall / 1e6, (cpuDone - cpuBefore) / files * 1e6, notch.shown);
    printCounts();
    return 0;
}
