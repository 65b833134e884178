#pragma once

#include <QString>

namespace tw {

// The product word and the reverse-domain identifier: folder names, the
// session-bus name, the autostart file and the log queue all derive from them.
inline const QString productName = QStringLiteral("Tarnwick");
inline const QString appId = QStringLiteral("app.tarnwick.Tarnwick");

} // namespace tw
