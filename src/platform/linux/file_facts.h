#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// What the folder watchers read of files, without ever opening one. Paths
// are kept as the file system gives them (platform/linux/native_names.h).
namespace fileFacts {
// Every name in the folder, hidden ones too; empty when it cannot be listed.
QStringList names(const QString& folder);
// Birth time where the file system keeps one, else the status change time;
// seconds since the epoch.
std::optional<double> creationTime(const QString& path);
std::optional<qint64> size(const QString& path);
bool exists(const QString& path);
bool isDirectory(const QString& path);
// A regular file, links followed: not a pipe, device, socket or a link that
// leads nowhere (or in a loop).
bool isRegularFile(const QString& path);
} // namespace fileFacts

} // namespace tw
