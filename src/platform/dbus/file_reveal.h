#pragma once

#include <QString>

namespace tw {

// Shows the file selected in the desktop's file manager
// (org.freedesktop.FileManager1), else opens its folder. Returns at once.
void revealInFileManager(const QString& path);

} // namespace tw
