#pragma once

#include "platform/workspace.h"

#include <vector>

namespace tw::test {

// Records what would have been handed to the desktop.
class FakeWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    bool launchApplication(const QStringList& desktopIds) override {
        launched.push_back(desktopIds);
        return true;
    }
    std::vector<QUrl> opened;
    std::vector<QStringList> launched;
};

} // namespace tw::test
