/*
 * Builds the version row from the compiled-in version and build and the processor Qt reports at
 * run time.
 */
#include "core/app_version.h"

#include <QSysInfo>

namespace tw {

QString appVersion() { return QStringLiteral(TARNWICK_VERSION); }
QString appBuild() { return QStringLiteral(TARNWICK_BUILD); }

QString versionRowText(const QString& version, const QString& build, const QString& architecture) {
    // Applied to each part alone, so an empty build still gives "0.1.0 (?) · x86_64".
    const auto orUnknown = [](const QString& s) { return s.isEmpty() ? QStringLiteral("?") : s; };
    return orUnknown(version) + QStringLiteral(" (") + orUnknown(build) + QStringLiteral(") · ") + orUnknown(architecture);
}

QString versionRowText() { return versionRowText(appVersion(), appBuild(), QSysInfo::currentCpuArchitecture()); }

} // namespace tw
