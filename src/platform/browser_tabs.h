#pragma once

#include <QString>

namespace tw {

// A browser reached by script: the Chromium family shares one dictionary of
// script terms, Safari has its own.
struct BrowserTarget {
    QString bundleIdentifier;
    QString applicationName;
    bool isChromeFamily = false;
};

// Which scriptable applications (browsers, the Music and Spotify players)
// are installed and running, by bundle identifier.
class BrowserTabs {
public:
    virtual ~BrowserTabs() = default;
    virtual bool isInstalled(const QString& bundleIdentifier) const = 0;
    virtual bool isRunning(const QString& bundleIdentifier) const = 0;
};

} // namespace tw
