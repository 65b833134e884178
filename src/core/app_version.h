#pragma once

#include <QString>

namespace tw {

// The version and build set in CMake; About and the report show the same pair.
QString appVersion();
QString appBuild();

// What the report's version row says: "0.1.0 (1) · x86_64", "?" for what is
// not known.
QString versionRowText(const QString& version, const QString& build, const QString& architecture);
// The same of this build on this processor.
QString versionRowText();

} // namespace tw
