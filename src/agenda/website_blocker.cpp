/*
 * Runs blocking as two rounds of scripts. enforce() asks the running browsers for their tabs; the
 * reply comes back to a callback that passes it to redirectBlockedTabs(), which parses the lines,
 * checks hosts against the blocklist and sends one redirect script per blocked tab. A set of
 * outstanding listings keeps passes from piling up, and an interval number ties a redirect's
 * result to the count it belongs to. setPageAddress() has to come before the first pass, since
 * redirects point at that address.
 */
#include "agenda/website_blocker.h"

#include "core/settings.h"
#include "core/url_host.h"
#include "platform/browser_tabs.h"
#include "platform/script_engine.h"

#include <QPointer>

namespace tw {

namespace {

// Trims spaces and tabs but keeps line breaks, like the entries were typed.
QString trimmedOfSpaces(const QString& text) {
    qsizetype start = 0, end = text.size();
    const auto isSpace = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// Gives nothing for blank text, for anything that is not a whole number and for values beyond 64
// bits.
std::optional<qint64> decimal(const QString& text) {
    const QString trimmed = trimmedOfSpaces(text);
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

WebsiteBlocker::WebsiteBlocker(Settings& settings, ScriptEngine& engine, BrowserTabs& browserTabs,
                               std::function<bool()> isActive)
    : settings_(settings), engine_(engine), browserTabs_(browserTabs), isActive_(std::move(isActive)) {}

const std::vector<BrowserTarget>& WebsiteBlocker::browsers() {
    // The identifier serves to look a browser up, the application name to address it in scripts.
    static const std::vector<BrowserTarget> table = {
        {"com.apple.Safari", "Safari", false},
        {"com.google.Chrome", "Google Chrome", true},
        {"com.brave.Browser", "Brave Browser", true},
        {"com.microsoft.edgemac", "Microsoft Edge", true},
        {"company.thebrowser.Browser", "Arc", true},
    };
    return table;
}

bool WebsiteBlocker::isBlocked(const QString& host, const QStringList& entries) {
    for (const QString& raw : entries) {
        QString entry = trimmedOfSpaces(raw.toLower());
        // Only a leading "www." goes: removing it elsewhere would turn
        // "awww.com" into "acom".
        if (entry.startsWith(QStringLiteral("www."))) entry.remove(0, 4);
        if (entry.isEmpty()) continue;
        if (host == entry || host.endsWith(QLatin1Char('.') + entry)) return true;
    }
    return false;
}

// The reply has one line per listed tab, such as "1|~|2|~|" and then the address for tab 2 of
// window 1. The nested try blocks let a tab or window that fails be skipped while the rest is
// still listed.
QString WebsiteBlocker::tabListScript(const QString& applicationName) {
    return QStringLiteral("tell application %1\n").arg(scriptStringLiteral(applicationName)) +
           QStringLiteral(
               "    set out to \"\"\n"
               "    try\n"
               "        repeat with w from 1 to count of windows\n"
               "            try\n"
               "                repeat with t from 1 to count of tabs of window w\n"
               "                    try\n"
               "                        set u to (URL of tab t of window w) as string\n"
               "                        set out to out & w & \"|~|\" & t & \"|~|\" & u & linefeed\n"
               "                    end try\n"
               "                end repeat\n"
               "            end try\n"
               "        end repeat\n"
               "    end try\n"
               "    return out\n"
               "end tell");
}

QString WebsiteBlocker::redirectScript(const QString& applicationName, qint64 tab, qint64 window,
                                       const QString& pageAddress) {
    // The four values go in with one arg() call, which does not scan inserted text again; with
    // chained calls a percent sign in the page address could be taken for a placeholder.
    return QStringLiteral("tell application %1\n"
                          "    try\n"
                          "        set URL of tab %2 of window %3 to %4\n"
                          "    end try\n"
                          "end tell")
        .arg(scriptStringLiteral(applicationName), QString::number(tab), QString::number(window),
             scriptStringLiteral(pageAddress));
}

QStringList WebsiteBlocker::supportedInstalledBrowsers(const BrowserTabs& browserTabs, const ScriptEngine& engine) {
    QStringList names;
    if (!engine.isAvailable()) return names;
    for (const auto& browser : browsers())
        if (browserTabs.isInstalled(browser.bundleIdentifier)) names << browser.applicationName;
    return names;
}

void WebsiteBlocker::enforce() {
    if (!isActive_() || !settings_.get(key::focusBlockWebsites) || !engine_.isAvailable()) return;
    const QStringList blocklist = settings_.get(key::focusBlocklist);
    if (blocklist.isEmpty()) return;

    for (const auto& browser : browsers()) {
        if (listingsInFlight_.contains(browser.bundleIdentifier)) continue;
        if (!browserTabs_.isRunning(browser.bundleIdentifier)) continue;
        // Marked before the script runs, so even a reply that came at once would find the mark and
        // clear it.
        listingsInFlight_.insert(browser.bundleIdentifier);
        QPointer<WebsiteBlocker> self(this);
        engine_.run(tabListScript(browser.applicationName),
                    [self, browser, blocklist](std::optional<QString> error, QString reply) {
                        if (!self) return;
                        // Cleared before the checks below, or a failed listing would shut this
                        // browser out of later passes.
                        self->listingsInFlight_.remove(browser.bundleIdentifier);
                        if (error || reply.isEmpty() || !self->isActive_()) return;
                        self->redirectBlockedTabs(browser, reply, blocklist);
                    });
    }
}

void WebsiteBlocker::redirectBlockedTabs(const BrowserTarget& browser, const QString& tabList,
                                         const QStringList& blocklist) {
    for (const QString& line : tabList.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QStringLiteral("|~|"));
        if (parts.size() < 3) continue;
        const auto window = decimal(parts[0]);
        const auto tab = decimal(parts[1]);
        if (!window || !tab) continue;
        const QString& url = parts[2];
        // Any string starts with an empty one, so without the first test an unset page address
        // would skip all tabs.
        if (!pageAddress_.isEmpty() && url.startsWith(pageAddress_)) continue;
        const auto host = hostOf(url);
        if (!host || !isBlocked(*host, blocklist)) continue;

        // Counted once the engine has carried the redirect out, so a browser
        // that refuses automation shows no blocked tabs.
        QPointer<WebsiteBlocker> self(this);
        // The number is kept as it was when the script was sent: a result sent in interval 4 and
        // arriving in interval 5 is dropped by the comparison.
        const quint64 interval = interval_;
        engine_.run(redirectScript(browser.applicationName, *tab, *window, pageAddress_),
                    [self, interval, host = *host](std::optional<QString> error, QString) {
                        if (!self || error || self->interval_ != interval) return;
                        ++self->blockedCount_;
                        self->lastBlockedHost_ = host;
                        emit self->changed();
                    });
    }
}

void WebsiteBlocker::resetCounts() {
    ++interval_;
    blockedCount_ = 0;
    lastBlockedHost_.reset();
    emit changed();
}

} // namespace tw
