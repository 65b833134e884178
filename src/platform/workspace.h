#pragma once

#include <QStringList>
#include <QUrl>

namespace tw {

// Hands addresses and applications to the desktop.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Opens the address with the desktop's handler for its scheme.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts the first installed application among desktop-file ids (without
    // ".desktop"); false when none of them is installed or it fails to start.
    virtual bool launchApplication(const QStringList& desktopIds) = 0;
};

} // namespace tw
