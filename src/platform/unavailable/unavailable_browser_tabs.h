#pragma once

#include "platform/browser_tabs.h"

namespace tw {

// Browser tabs are reached only through the script engine, which Linux does
// not have: no browser counts as installed or running for that purpose.
class UnavailableBrowserTabs final : public BrowserTabs {
public:
    bool isInstalled(const QString&) const override { return false; }
    bool isRunning(const QString&) const override { return false; }
};

} // namespace tw
