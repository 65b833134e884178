#include "shell/app_ending.h"

#include "core/diagnostic_log.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace tw {

namespace {

AppEnding* watching = nullptr;
QtMessageHandler previousHandler = nullptr;

// Qt says this and then ends the process with exit(1): the only moment left
// to write what is waiting.
void noticeLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (watching && type == QtWarningMsg && AppEnding::isLostDisplayMessage(message))
        watching->end(QStringLiteral("the connection to the X server broke"));
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

AppEnding::AppEnding(std::function<void()> flushPendingWrites) : flush_(std::move(flushPendingWrites)) {}

AppEnding::~AppEnding() {
    if (watching != this) return;
    watching = nullptr;
    qInstallMessageHandler(previousHandler);
}

bool AppEnding::isLostDisplayMessage(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void AppEnding::watch() {
    if (watching) return;
    watching = this;
    previousHandler = qInstallMessageHandler(noticeLostDisplay);
    // The bus says so to its own connection before it is gone.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                          QStringLiteral("org.freedesktop.DBus.Local"),
                                          QStringLiteral("Disconnected"), this, SLOT(sessionBusDisconnected()));
}

void AppEnding::sessionBusDisconnected() {
    end(QStringLiteral("the session bus went away"));
    // Nothing can find this instance any more, and the session has gone.
    QCoreApplication::quit();
}

void AppEnding::end(const QString& reason) {
    if (std::exchange(ended_, true)) return;
    if (!quiet_) {
        DiagnosticLog::write(QStringLiteral("app"), QStringLiteral("ending: ") + reason);
        // The reason is on disk before anything that could still hang.
        DiagnosticLog::flush();
    }
    if (flush_) flush_();
    DiagnosticLog::flush();
}

} // namespace tw
