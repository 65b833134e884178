#include "platform/desktop_settings.h"

#include <QFile>
#include <QStandardPaths>

namespace tw::desktopSettings {

QString configFileText(const QString& name) {
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + name);
    // Small settings files only; anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace tw::desktopSettings
