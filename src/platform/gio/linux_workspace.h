#pragma once

#include "platform/workspace.h"

namespace tw {

// GIO's application launching: desktop files found in the XDG data folders,
// started from their own command lines (never through a shell), and GIO's
// default handlers of types and schemes.
class LinuxWorkspace final : public Workspace {
public:
    OpenResult openUrl(const QUrl& url) override;
    OpenResult launch(const ProgramChoice& choice) override;
};

} // namespace tw
