// How soon a small download is announced while a large one is still being
// written into the same Downloads folder, with the real inotify watch and
// the real main queue. Prints the delay from the small file's completion to
// its announcement, and how often the main thread woke while the large file
// was written. Built by run.sh against this tree or an older one.
#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "platform/linux/inotify_folder_watch.h"
#include "platform/linux/local_file_ops.h"
#include "platform/notification_center.h"
#include "platform/qt/qt_main_queue.h"
#include "shelf/download_watcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {

// Keeps the settings in a map, so no defaults file is read or written while the main thread's
// wake-ups are counted.
class MemoryStore final : public tw::DefaultsStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        // An invalid value removes the key, and a later read then gives an invalid QVariant, just
        // as for a key that was never set.
        if (value.isValid()) values_.insert(key, value);
        else values_.remove(key);
    }

private:
    QMap<QString, QVariant> values_;
};

// Plays both roles the watcher needs: the list of notches and the one notch in it. notches() is
// const but must hand out a mutable pointer to this object, hence the cast.
class TimedNotch final : public tw::NotchAnnouncer, public tw::NotchAnnouncements {
public:
    explicit TimedNotch(std::function<void()> announced) : announced_(std::move(announced)) {}
    bool isCollapsed() const override { return true; }
    void showSneakPeek(tw::SneakContentType, double, const QString&, std::optional<double>) override {}
    void showExpandingView(tw::SneakContentType, double, const QString&, double) override { announced_(); }
    std::vector<tw::NotchAnnouncer*> notches() const override { return {const_cast<TimedNotch*>(this)}; }

private:
    std::function<void()> announced_;
};

// Voluntary context switches, the times a thread gave up the CPU to wait. RUSAGE_THREAD covers the
// calling thread alone, so this must be called on the main thread.
long mainThreadWakeUps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

int main(int argc, char** argv) {
    const double writeSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/.local/state"));
    QCoreApplication app(argc, argv);
    const QString downloads = home.path() + "/Downloads";
    QDir().mkpath(downloads);
    tw::DiagnosticLog::useFile(home.path() + "/bench.log");

    MemoryStore store;
    tw::NotificationCenter notifications;
    tw::Settings settings(store, notifications);
    tw::QtMainQueue queue;
    tw::InotifyFolderWatch folders;
    tw::LocalFileOps files;
    QElapsedTimer clock;
    clock.start();
    double completedAt = -1, announcedAt = -1;
    std::atomic<bool> writing{true};
    // Only the first announcement sets the time. One that comes while the large file is still
    // being written leaves the loop running, so that the wake-ups are counted over the whole
    // write.
    TimedNotch notch([&] {
        if (announcedAt < 0) announcedAt = clock.nsecsElapsed() / 1e9;
        if (!writing) app.quit();
    });
    tw::DownloadWatcher watcher({settings, notifications, queue, folders, files, notch, {}});
    watcher.start();

    std::atomic<qint64> written{0};
    long wakeUpsBefore = 0, wakeUpsAfter = 0;
    std::thread writer;
    QTimer::singleShot(500, [&] {
        wakeUpsBefore = mainThreadWakeUps();
        writer = std::thread([&] {
            QFile big(downloads + "/big.iso.part");
            if (!big.open(QIODevice::WriteOnly)) return;
            const QByteArray chunk(64 * 1024, 'x');
            QElapsedTimer running;
            running.start();
            // Each flush hands its 64 KiB to the kernel, so the folder sees a steady run of
            // writes. The 2 ms sleep caps the rate near 31 MiB/s, or about 312 MiB in the default
            // 10 s.
            while (running.nsecsElapsed() / 1e9 < writeSeconds) {
                big.write(chunk);
                big.flush();
                written += chunk.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Queued to the main thread, where the second count has to be taken. If the
            // announcement has already come, the run ends here; otherwise the notch's callback
            // ends it.
            QMetaObject::invokeMethod(&app, [&] {
                wakeUpsAfter = mainThreadWakeUps();
                writing = false;
                if (announcedAt >= 0) app.quit();
            });
        });
    });
    // One second after the writer starts, so by default some nine seconds of writing remain. The
    // file is closed before the clock is read, since its last bytes may be written only then.
    QTimer::singleShot(1500, [&] {
        QFile small(downloads + "/small.pdf");
        if (small.open(QIODevice::WriteOnly)) small.write(QByteArray(200 * 1024, 'p'));
        small.close();
        completedAt = clock.nsecsElapsed() / 1e9;
    });
    // Nothing comes after the writer stops: the last chance, well after.
    QTimer::singleShot(int((writeSeconds + 10) * 1000), &app, [&] {
        if (!writing) app.quit();
    });
    app.exec();
    // The thread uses this function's locals and must be joined before they go; destroying a
    // joinable std::thread would end the process.
    writer.join();

    if (announcedAt < 0) std::printf("small.pdf was never announced; ");
    else std::printf("small.pdf announced %.2f s after it was complete; ", announcedAt - completedAt);
    std::printf("main-thread wake-ups while %lld MiB were written in %.0f s: %ld\n",
                static_cast<long long>(written / (1024 * 1024)), writeSeconds, wakeUpsAfter - wakeUpsBefore);
    return announcedAt < 0 ? 1 : 0;
}
