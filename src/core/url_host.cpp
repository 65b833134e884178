/*
 * Parses strictly and yields nothing for an invalid, relative or hostless address.
 */
#include "core/url_host.h"

#include <QUrl>

namespace tw {

std::optional<QString> hostOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    QString host = url.host().toLower();
    if (host.isEmpty()) return std::nullopt;
    if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
    return host;
}

} // namespace tw
