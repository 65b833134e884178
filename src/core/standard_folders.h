#pragma once

#include <QString>

namespace tw {

enum class StandardFolder { desktop, downloads, pictures, caches };
// The user's folder of that kind, or `fallback` inside the home folder.
QString standardDirectory(StandardFolder kind, const QString& fallback);

} // namespace tw
