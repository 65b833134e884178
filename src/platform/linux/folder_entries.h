#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tw {

// Every entry of the folder but "." and "..", hidden ones too, each name as
// the file system holds it (platform/native_names.h); none when the folder
// cannot be listed.
std::optional<QStringList> folderEntries(const QString& folder);

} // namespace tw
