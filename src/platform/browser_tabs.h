#pragma once

#include <QString>

namespace tw {

// Which scriptable browsers are installed and running, by bundle identifier.
class BrowserTabs {
public:
    virtual ~BrowserTabs() = default;
    virtual bool isInstalled(const QString& bundleIdentifier) const = 0;
    virtual bool isRunning(const QString& bundleIdentifier) const = 0;
};

// Browser tabs are reached only through the script engine, which Linux does
// not have: no browser counts as installed or running for that purpose.
class UnavailableBrowserTabs final : public BrowserTabs {
public:
    bool isInstalled(const QString&) const override { return false; }
    bool isRunning(const QString&) const override { return false; }
};

} // namespace tw
