/*
 * Asks the desktop's file manager over the session bus to show a file, and opens the file's folder
 * through QDesktopServices when there is no bus or the call fails.
 */
#include "platform/dbus/file_reveal.h"

#include "platform/native_names.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tw {

void revealInFileManager(const QString& path) {
    const QUrl file = nativeNames::fileUrl(path);
    const QUrl folder = nativeNames::fileUrl(QFileInfo(path).absolutePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // The watcher outlives this function, so its handler holds the folder by value and deletes the
    // watcher once a reply, an error or the 5000 ms limit arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError()) QDesktopServices::openUrl(folder);
        watcher->deleteLater();
    });
}

} // namespace tw
