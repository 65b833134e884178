/*
 * Lists a folder in the order readdir gives, unsorted, and tells a folder that cannot be opened
 * (none) from an empty one (an empty list).
 */
#include "platform/linux/folder_entries.h"

#include "platform/native_names.h"

#include <dirent.h>

namespace tw {

std::optional<QStringList> folderEntries(const QString& folder) {
    DIR* dir = ::opendir(nativeNames::encode(folder).constData());
    if (!dir) return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.append(nativeNames::decode(name));
    }
    ::closedir(dir);
    return names;
}

} // namespace tw
