#pragma once

#include <QString>
#include <optional>

namespace tw {

// Settings that other desktop programs keep, read without changing them.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;
    // A string key of a GSettings schema; none when the schema or the key is
    // not installed, or the key holds no string.
    virtual std::optional<QString> gsettingsString(const QString& schema, const QString& key) const = 0;
};

namespace desktopSettings {
// The text of a file in $XDG_CONFIG_HOME (~/.config); "" when there is none.
QString configFileText(const QString& name);
} // namespace desktopSettings

} // namespace tw
