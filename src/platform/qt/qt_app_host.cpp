/*
 * Connects the application to its process: detached programs, output streams, leaving the event
 * loop and termination signals. A signal handler may do very little, so it only writes the
 * signal's number into a socket pair; a notifier on the other end picks it up in the event loop,
 * tells the callback and quits.
 */
#include "platform/qt/qt_app_host.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace tw {

namespace {
// The handler writes to [0] and the notifier reads from [1]. It is global because a signal handler
// receives no context, so there is one pair per process.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int signal) {
    const char byte = char(signal);
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

bool loopRuns() { return QThread::currentThread()->loopLevel() > 0; }
} // namespace

QString QtAppHost::executablePath() const { return QCoreApplication::applicationFilePath(); }

bool QtAppHost::startDetached(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The error text is written only on failure; on success the caller's string is left untouched.
    if (process.startDetached()) return true;
    if (error) *error = process.errorString();
    return false;
}

void QtAppHost::quit() {
    if (!loopRuns()) return queue_.post([] { QCoreApplication::quit(); });
    QCoreApplication::quit();
}

void QtAppHost::exit(int status) {
    // Flushed here, before the loop is told to end or the exit is queued.
    flushAll();
    if (!loopRuns()) return queue_.post([status] { QCoreApplication::exit(status); });
    QCoreApplication::exit(status);
}

void QtAppHost::writeOutput(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void QtAppHost::writeError(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void QtAppHost::flushAll() const {
    if (flushLog_) flushLog_();
    std::fflush(stdout);
    std::fflush(stderr);
}

void QtAppHost::quitOnTerminationSignals(std::function<void(int signal)> received) {
    // Only the first successful call counts; a later one returns here and its callback is not
    // used.
    if (signalPipe[0] >= 0) return;
    // The pair comes before the handlers, which need somewhere to write. If it fails, the signals
    // keep their previous behaviour.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [received = std::move(received)] {
        char byte = 0;
        // SIGTERM arrives as the byte 15 and is passed on as 15.
        if (::read(signalPipe[1], &byte, 1) == 1 && received) received(int(byte));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Started with hang-ups ignored (nohup): they stay ignored.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

} // namespace tw
