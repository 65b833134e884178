// Times a burst of writes to a defaults file that holds a large clipboard
// history, the way the app makes them: settings and history writes mixed.
// Built twice by run.sh: against the store as it was (every write parses and
// rewrites the file) and as it is (cached, coalesced writes).
#include "platform/linux/json_defaults_store.h"
#ifndef TW_BENCH_OLD_STORE
#include "platform/qt/qt_main_queue.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

namespace {

quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <defaults file> <writes> <history MiB>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int writes = QString::fromLocal8Bit(argv[2]).toInt();
    const double historyMiB = QString::fromLocal8Bit(argv[3]).toDouble();

    QVariantList history;
    const int textBytes = int(historyMiB * 1048576.0 / 50.0);
    for (int i = 0; i < 50; ++i) history.append(QString(textBytes, QLatin1Char('a' + i % 26)));
    {
        tw::JsonDefaultsStore seed(path);
        seed.setValue(QStringLiteral("clipboardTextHistory"), history);
        for (int i = 0; i < 100; ++i) seed.setValue(QStringLiteral("setting%1").arg(i), i);
    }

#ifdef TW_BENCH_OLD_STORE
    tw::JsonDefaultsStore store(path);
#else
    tw::QtMainQueue queue;
    tw::JsonDefaultsStore store(path, &queue);
#endif
    const double fileMiB = double(QFile(path).size()) / 1048576.0;
    int fileWrites = 0;
    quint64 inode = inodeOf(path);
    auto countWrite = [&] {
        const quint64 now = inodeOf(path);
        if (now != inode) ++fileWrites;
        inode = now;
    };

    QElapsedTimer timer;
    timer.start();
    double slowest = 0;
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer one;
        one.start();
        if (i % 2) {
            // The oldest text copied again: the history keeps its size.
            history.prepend(history.takeLast());
            store.setValue(QStringLiteral("clipboardTextHistory"), history);
        } else {
            store.setValue(QStringLiteral("setting%1").arg(i % 100), i);
        }
        // A read between writes, as observers do after a change.
        store.value(QStringLiteral("setting1"));
        slowest = std::max(slowest, one.nsecsElapsed() / 1e6);
        countWrite();
    }
    const double burstMs = timer.nsecsElapsed() / 1e6;

    // Let the coalesced write happen on the event loop, as in the app.
    timer.restart();
#ifndef TW_BENCH_OLD_STORE
    while (store.hasPendingWrites()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
#endif
    const double settleMs = timer.nsecsElapsed() / 1e6;
    countWrite();

    std::printf("%d writes, file %.1f MiB: %.1f ms on the caller (slowest write %.1f ms), %d file write(s)%s\n", writes,
                fileMiB, burstMs, slowest, fileWrites,
#ifdef TW_BENCH_OLD_STORE
                ""
#else
                qPrintable(QStringLiteral(" (on the event loop, %1 ms after the burst)").arg(settleMs, 0, 'f', 0))
#endif
    );
    return 0;
}
