/*
 * Asks the desktop's previewer and file manager over D-Bus to show a file, without waiting for the
 * answer. Each request makes its own proxy, sends one call with a time limit and passes reply and
 * proxy to a shared helper, which tells the caller yes or no and disposes of the proxy.
 */
#include "platform/dbus/dbus_file_previewer.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.FileManager1.h"
#include "platform/dbus/org.gnome.NautilusPreviewer.h"

Q_LOGGING_CATEGORY(previewerLog, "tarnwick.dbus.previewer")

namespace tw {

namespace {

// done is shared because both handlers hold it, though only one of them runs. The proxy is the
// reply's context: if the previewer, its parent, is destroyed first, neither handler runs and done
// is not called.
template <typename Proxy> void answer(QDBusPendingReply<> reply, Proxy* proxy, FilePreviewer::Done done) {
    auto shared = std::make_shared<FilePreviewer::Done>(std::move(done));
    dbus::onReply(
        reply, proxy, previewerLog(),
        [proxy, shared]() {
            proxy->deleteLater();
            if (*shared) (*shared)(true);
        },
        [proxy, shared](const QDBusError&) {
            proxy->deleteLater();
            if (*shared) (*shared)(false);
        });
}

} // namespace

DBusFilePreviewer::DBusFilePreviewer(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void DBusFilePreviewer::preview(const QUrl& file, Done done) {
    auto* proxy = new OrgGnomeNautilusPreviewerInterface(QStringLiteral("org.gnome.NautilusPreviewer"),
                                                         QStringLiteral("/org/gnome/NautilusPreviewer"), bus_, this);
    proxy->setTimeout(timeoutMs);
    answer(proxy->ShowFile(file.toString(QUrl::FullyEncoded), 0, false), proxy, std::move(done));
}

void DBusFilePreviewer::reveal(const QUrl& file, Done done) {
    auto* proxy = new OrgFreedesktopFileManager1Interface(QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("/org/freedesktop/FileManager1"), bus_, this);
    proxy->setTimeout(timeoutMs);
    answer(proxy->ShowItems({file.toString(QUrl::FullyEncoded)}, QString()), proxy, std::move(done));
}

} // namespace tw
