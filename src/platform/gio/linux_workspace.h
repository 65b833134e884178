#pragma once

#include "platform/workspace.h"

namespace tw {

// GIO's application launching: desktop files found in the XDG data folders,
// started from their own command lines (never through a shell).
class LinuxWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override;
    bool launchApplication(const QStringList& desktopIds) override;
};

} // namespace tw
