/*
 * Wraps the TARNWICK_VERSION and TARNWICK_BUILD macros, which must be string literals, as
 * QStrings.
 */
#include "app/core/app_version.h"

namespace tw {

QString appVersion() { return QStringLiteral(TARNWICK_VERSION); }
QString appBuild() { return QStringLiteral(TARNWICK_BUILD); }

} // namespace tw
