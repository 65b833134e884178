#pragma once

#include <QString>

namespace tw {

// The version and build set in CMake; About and the report show the same pair.
QString appVersion();
QString appBuild();

} // namespace tw
