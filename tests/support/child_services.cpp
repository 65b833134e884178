#include "support/child_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdio>

namespace tw::test {

namespace {
QString readLine(QProcess& process, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (process.state() == QProcess::NotRunning) return {};
        process.waitForReadyRead(100);
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

void stop(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(1000);
    }
}
} // namespace

VirtualXServer::VirtualXServer(const QString& screen) : process_(std::make_unique<QProcess>()) {
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), screen, QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("+extension"),
                                             QStringLiteral("XInputExtension")});
    if (!process_->waitForStarted(5000)) return;
    const QString number = readLine(*process_, 10000);
    if (!number.isEmpty()) display_ = QLatin1Char(':') + number;
}

VirtualXServer::~VirtualXServer() { stop(process_); }

OwnXDisplay::OwnXDisplay() {
    if (!server_.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return;
    }
    qputenv("DISPLAY", server_.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1");
}

PrivateBus::PrivateBus() : process_(std::make_unique<QProcess>()) {
    process_->start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!process_->waitForStarted(5000)) return;
    address_ = readLine(*process_, 10000);
}

PrivateBus::~PrivateBus() { stop(process_); }

bool waitFor(const std::function<bool()>& condition, double seconds) {
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace tw::test
