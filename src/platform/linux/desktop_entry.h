#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw {

// The value of `key` in the [Desktop Entry] group of a desktop file's text;
// none when the group does not set it.
std::optional<QString> desktopEntryValue(const QByteArray& contents, const QString& key);
// The same, read from the file at `path`; none when it cannot be read.
std::optional<QString> desktopEntryFileValue(const QString& path, const QString& key);

} // namespace tw
