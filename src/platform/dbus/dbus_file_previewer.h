#pragma once

#include "platform/file_previewer.h"

#include <QDBusConnection>
#include <QObject>

namespace tw {

// GNOME's previewer (`org.gnome.NautilusPreviewer`, Sushi) and the file
// manager's `org.freedesktop.FileManager1` on the session bus; started by
// the bus where they are installed. A missing service or a failed call
// answers false.
class DBusFilePreviewer final : public QObject, public FilePreviewer {
public:
    explicit DBusFilePreviewer(QDBusConnection bus, QObject* parent = nullptr);
    void preview(const QUrl& file, Done done) override;
    void reveal(const QUrl& file, Done done) override;

    static constexpr int timeoutMs = 10000;

private:
    QDBusConnection bus_;
};

} // namespace tw
