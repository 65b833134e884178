/*
 * Declares the inotify folder watch; the watch lasts as long as the returned token, and null means
 * it could not be set up.
 */
#pragma once

#include "platform/folder_watch.h"

namespace tw {

// The same through inotify.
class InotifyFolderWatch final : public FolderWatch {
public:
    std::unique_ptr<FolderWatchToken> watch(const QString& folder,
                                            std::function<void(const QStringList& appeared)> changed,
                                            std::function<void()> gone) override;
};

} // namespace tw
