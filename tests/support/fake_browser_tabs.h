#pragma once

#include "platform/browser_tabs.h"

#include <QSet>

namespace tw::test {

// Browsers installed and running as the test says, by bundle identifier.
class FakeBrowserTabs final : public BrowserTabs {
public:
    QSet<QString> installed;
    QSet<QString> running;

    bool isInstalled(const QString& id) const override { return installed.contains(id); }
    bool isRunning(const QString& id) const override { return running.contains(id); }
};

} // namespace tw::test
