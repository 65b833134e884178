#pragma once

#include "platform/browser_tabs.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

class ScriptEngine;
class Settings;

// Turns away blocklisted sites in the running browsers while a focus session
// runs: lists every tab through the script engine and points blocked ones at
// the local blocked page.
class WebsiteBlocker : public QObject {
    Q_OBJECT
public:
    // `isActive` tells whether a session runs; replies that come back after
    // it ended redirect nothing.
    WebsiteBlocker(Settings& settings, ScriptEngine& engine, BrowserTabs& browserTabs,
                   std::function<bool()> isActive);

    static const std::vector<BrowserTarget>& browsers();
    // Whether `host`, compared as given, is an entry or a subdomain of one.
    static bool isBlocked(const QString& host, const QStringList& entries);
    static QString tabListScript(const QString& applicationName);
    static QString redirectScript(const QString& applicationName, qint64 tab, qint64 window,
                                  const QString& pageAddress);
    // Names of the supported browsers that are installed; none without a
    // script engine.
    static QStringList supportedInstalledBrowsers(const BrowserTabs& browserTabs, const ScriptEngine& engine);

    void setPageAddress(const QString& address) { pageAddress_ = address; }
    const QString& pageAddress() const { return pageAddress_; }

    // One pass over the running browsers; a browser whose listing is still
    // outstanding is not asked again.
    void enforce();
    void redirectBlockedTabs(const BrowserTarget& browser, const QString& tabList, const QStringList& blocklist);

    bool isEnforcing() const { return !listingsInFlight_.isEmpty(); }
    // Redirects carried out in the current interval.
    qint64 blockedCount() const { return blockedCount_; }
    const std::optional<QString>& lastBlockedHost() const { return lastBlockedHost_; }
    // A new interval starts: counts go back to zero, and replies to redirects
    // of the old interval no longer count.
    void resetCounts();
    // For the preview of a running session.
    void setBlockedCount(qint64 count) { blockedCount_ = count; }

signals:
    void changed();

private:
    Settings& settings_;
    ScriptEngine& engine_;
    BrowserTabs& browserTabs_;
    std::function<bool()> isActive_;
    QString pageAddress_;
    QSet<QString> listingsInFlight_;
    qint64 blockedCount_ = 0;
    std::optional<QString> lastBlockedHost_;
    quint64 interval_ = 0;
};

} // namespace tw
