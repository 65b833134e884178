// How long the running app's main thread keeps a caller waiting: calls its
// single-instance Diagnostics method (answered on the main thread) over the
// session bus again and again for a while and sums up the round trips.
//
//   tarnwick-freeze-probe <seconds> [label]
//       Prints: label, calls, median, 99th percentile and longest round trip
//       in milliseconds, and how many took 100 ms or more; stops early (and
//       prints) on SIGTERM.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <vector>

namespace {
std::atomic<bool> stopped{false};
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { stopped = true; });
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seconds> [label]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const char* label = argc > 2 ? argv[2] : "";
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::vector<double> trips;
    int failures = 0;
    QElapsedTimer total;
    total.start();
    while (!stopped && total.elapsed() < qint64(seconds * 1000)) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("app.tarnwick.Tarnwick"), QStringLiteral("/app/tarnwick/Tarnwick"),
            QStringLiteral("app.tarnwick.Tarnwick"), QStringLiteral("Diagnostics"));
        QElapsedTimer trip;
        trip.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
        const double ms = double(trip.nsecsElapsed()) / 1e6;
        if (reply.type() == QDBusMessage::ReplyMessage) trips.push_back(ms);
        else ++failures;
        QThread::msleep(20);
    }
    if (trips.empty()) {
        std::printf("%s: no answer (%d failed calls)\n", label, failures);
        return 1;
    }
    std::vector<double> sorted = trips;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))]; };
    const auto slow = std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms >= 100; });
    std::printf("%s: %zu calls, median %.1f ms, p99 %.1f ms, longest %.1f ms, %td calls of 100 ms or more, %d failed\n",
                label, trips.size(), at(0.5), at(0.99), sorted.back(), slow, failures);
    return 0;
}
