#pragma once

#include <QString>

namespace tw {

// The product word and the reverse-domain identifier: folder names, the
// session-bus name, the autostart file and the log queue all derive from them.
// The identifier is set once in CMake, which also names the installed
// desktop entry, metainfo and icons after it.
inline const QString productName = QStringLiteral("Tarnwick");
inline const QString appId = QStringLiteral(TARNWICK_APP_ID);
// The installed symbolic icon the tray item shows, from the icon theme.
inline const QString trayIconName = QStringLiteral(TARNWICK_APP_ID "-symbolic");

} // namespace tw
