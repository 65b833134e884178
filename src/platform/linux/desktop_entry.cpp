/*
 * Finds one key in a desktop file's text by a line scan that tracks which group it is in; the
 * version for a path reads the whole file and hands it to that scan.
 */
#include "platform/linux/desktop_entry.h"

#include <QFile>

namespace tw {

std::optional<QString> desktopEntryValue(const QByteArray& contents, const QString& key) {
    bool inMainGroup = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) continue;
        const auto eq = line.indexOf(QLatin1Char('='));
        // The key is compared whole, so `Name` does not match a `Name[de]=` line; the first match
        // wins.
        if (eq < 0 || line.left(eq).trimmed() != key) continue;
        return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> desktopEntryFileValue(const QString& path, const QString& key) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return desktopEntryValue(file.readAll(), key);
}

} // namespace tw
