/*
 * Looks up the writable path of the Qt standard location for a folder kind.
 */
#include "core/standard_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace tw {

QString standardDirectory(StandardFolder kind, const QString& fallback) {
    QStandardPaths::StandardLocation location = QStandardPaths::GenericCacheLocation;
    switch (kind) {
    case StandardFolder::desktop: location = QStandardPaths::DesktopLocation; break;
    case StandardFolder::downloads: location = QStandardPaths::DownloadLocation; break;
    case StandardFolder::pictures: location = QStandardPaths::PicturesLocation; break;
    case StandardFolder::caches: location = QStandardPaths::GenericCacheLocation; break;
    }
    const QString found = QStandardPaths::writableLocation(location);
    // Qt gives an empty path when it cannot determine the location; only then does the home folder
    // plus "/" and the fallback serve.
    if (!found.isEmpty()) return found;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

} // namespace tw
