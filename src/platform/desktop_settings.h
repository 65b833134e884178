#pragma once

#include <QString>

namespace tw {

// Settings that other desktop programs keep, read without changing them.
namespace desktopSettings {
// The text of a file in $XDG_CONFIG_HOME (~/.config); "" when there is none.
QString configFileText(const QString& name);
// A string of a GSettings schema, "" when unset or when the schema is not installed.
QString gsettingsString(const QString& schema, const QString& key);
} // namespace desktopSettings

} // namespace tw
