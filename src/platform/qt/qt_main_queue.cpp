/*
 * Runs timed and posted work on Qt's event loop and supplies the clock. Both after and every go
 * through start, which ties a QTimer to a TimerState shared by the timeout handler and the
 * returned token. Timers are children of the application object, so they must be started on its
 * thread, whereas post may be called from any thread and never runs work inline.
 */
#include "platform/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace tw {

Seconds SystemClock::now() const {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

Seconds SystemClock::monotonic() const {
    // Counts from the first call, so only differences between readings mean anything.
    static QElapsedTimer started = [] { QElapsedTimer t; t.start(); return t; }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}

TimerToken QtMainQueue::start(Seconds interval, bool repeating, std::function<void()> work) {
    auto state = std::make_shared<detail::TimerState>();
    QPointer<QTimer> timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(static_cast<int>(std::lround(std::max(0.0, interval) * 1000.0)));
    QObject::connect(timer, &QTimer::timeout, timer, [state, timer, repeating, work = std::move(work)] {
        if (state->cancelled) return;
        if (!repeating) {
            // Marked done before work runs, so a cancel from inside work has no callback left to
            // run. deleteLater waits for the event loop, which keeps this handler and its work
            // alive until they return.
            state->cancelled = true;
            state->onCancel = nullptr;
            if (timer) timer->deleteLater();
        }
        work();
    });
    state->onCancel = [timer] {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    };
    timer->start();
    return TimerToken(state);
}

TimerToken QtMainQueue::after(Seconds delay, std::function<void()> work) {
    return start(delay, false, std::move(work));
}

TimerToken QtMainQueue::every(Seconds interval, std::function<void()> work) {
    return start(interval, true, std::move(work));
}

void QtMainQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace tw
