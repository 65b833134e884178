#pragma once

#include "platform/workspace.h"

#include <vector>

namespace tw::test {

// Records what would have been handed to the desktop, and answers `result`.
class FakeWorkspace final : public Workspace {
public:
    OpenResult openUrl(const QUrl& url) override {
        opened.push_back(url);
        return result;
    }
    // The candidates as tried on no desktop in particular.
    OpenResult launch(const ProgramChoice& choice) override {
        launched.push_back(choice.desktopIdsFor({}));
        return result;
    }
    std::vector<QUrl> opened;
    std::vector<QStringList> launched;
    OpenResult result;
};

} // namespace tw::test
