#pragma once

#include <QStringList>

namespace tw {

// Hides the windows of other applications, named by desktop-file id.
class AppWindows {
public:
    virtual ~AppWindows() = default;
    // Hides every shown window of the listed applications; our own windows
    // are never touched. Returns how many windows were asked to hide.
    virtual int hide(const QStringList& applicationIds) = 0;
};

} // namespace tw
