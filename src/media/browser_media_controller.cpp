/*
 * Polls running browsers by script for a tab that plays media and publishes what it finds as the
 * current track. A timer calls refresh, which rereads the followed tab or scans the browsers one
 * after another; the tab found goes through readTab to apply, or to applyTitleOnly when the page
 * gives no usable reply, and both end in publishTrack. The steps are chained through script
 * callbacks, and isScanning_ stays set along the chain so that a second refresh cannot start
 * another. Each way out of the chain has to clear it, or polling would do nothing from then on.
 */
#include "media/browser_media_controller.h"

#include "core/diagnostic_log.h"
#include "media/apple_script_runner.h"
#include "media/artwork_downloads.h"

#include <algorithm>
#include <cmath>

namespace tw {

std::mutex BrowserReadModes::lock_;
QHash<QString, bool> BrowserReadModes::modes_;

void BrowserReadModes::set(const QString& browser, bool scripted) {
    std::lock_guard guard(lock_);
    modes_[browser] = scripted;
}

// Returns a copy made under the lock, so the caller can walk it while set goes on changing the
// original.
QHash<QString, bool> BrowserReadModes::modes() {
    std::lock_guard guard(lock_);
    return modes_;
}

// The clock is read from s_ because the parameter has been moved from by then; this needs s_ to be
// declared before current_.
BrowserMediaController::BrowserMediaController(Services services)
    : s_(std::move(services)), current_(TrackInfo::empty(s_.queue.clock().now())) {}

BrowserMediaController::~BrowserMediaController() = default;

double BrowserMediaController::now() const { return s_.queue.clock().now(); }

std::vector<BrowserTarget> BrowserMediaController::runningBrowsers() const {
    std::vector<BrowserTarget> running;
    for (const BrowserTarget& browser : scriptableBrowsers())
        if (s_.apps.isRunning(browser.bundleIdentifier)) running.push_back(browser);
    return running;
}

bool BrowserMediaController::isAvailable() const {
    // Tabs are reached only by script.
    if (!s_.runner.isAvailable()) return false;
    // foundMediaTab_ starts out true and turns false only when a scan has gone through the
    // browsers without a hit, so a running browser counts as available until then.
    for (const BrowserTarget& browser : scriptableBrowsers())
        if (s_.apps.isRunning(browser.bundleIdentifier)) return foundMediaTab_;
    return false;
}

void BrowserMediaController::start() {
    timer_.cancel();
    refresh();
    // Without a script engine nothing could ever answer: no poll.
    if (s_.runner.isAvailable()) scheduleNextPoll();
}

void BrowserMediaController::stop() {
    timer_.cancel();
    scheduledInterval_.reset();
}

// Slow while nobody looks, quick while something plays, and in between
// while a tab is known.
void BrowserMediaController::scheduleNextPoll() {
    timer_.cancel();
    // The order of the tests decides: with the screen idle, even a playing track is polled every
    // 30 seconds instead of every 2. A paused track in a followed tab gets 5.
    Seconds interval = searchingInterval;
    if (s_.isScreenIdle && s_.isScreenIdle()) interval = idleInterval;
    else if (current_.isPlaying) interval = playingInterval;
    else if (activeTab_) interval = followingInterval;
    scheduledInterval_ = interval;
    timer_ = s_.queue.after(interval, [this] {
        // Refreshing comes first, so the next interval uses the state it leaves. Script replies
        // that arrive later count only from the following tick.
        refresh();
        scheduleNextPoll();
    });
}

void BrowserMediaController::refresh() {
    if (isScanning_) return;
    std::vector<BrowserTarget> running = runningBrowsers();
    if (running.empty()) {
        activeTab_.reset();
        clearIfNeeded();
        return;
    }
    isScanning_ = true;
    const double monotonic = s_.queue.clock().monotonic();
    // A followed tab is reread alone for less than 30 seconds after a full scan. With a scan at
    // 100 on the monotonic clock, a refresh at 129 reads the one tab and one at 130 scans again,
    // which lets a tab in an earlier browser take over.
    if (activeTab_ && monotonic - lastFullScan_ < fullScanAge) {
        // Copied, as activeTab_ may have been reset by the time the script answers.
        const ActiveTab followed = *activeTab_;
        const bool stillRunning = std::any_of(running.begin(), running.end(), [&](const BrowserTarget& b) {
            return b.bundleIdentifier == followed.browser.bundleIdentifier;
        });
        if (stillRunning) {
            s_.runner.runForString(singleTabScript(followed.browser, followed.window, followed.tab),
                                   lifetime_.guard([this, followed, running](const std::optional<QString>& text) {
                                       if (text) {
                                           if (auto tab = parseTab(*text)) {
                                               readTab(followed.browser, *tab);
                                               return;
                                           }
                                       }
                                       // The tab was closed, moved on to another page or could not
                                       // be read, so the search starts over within the same
                                       // refresh. lastFullScan_ keeps its value, so the regular
                                       // full scan is not put off.
                                       activeTab_.reset();
                                       scan(running, 0);
                                   }));
            return;
        }
    }
    lastFullScan_ = monotonic;
    scan(std::move(running), 0);
}

// Looks at one browser per call and goes on to the next from the script's callback. A browser
// whose script fails is passed over like one without a media tab; running past the end means that
// none had one.
void BrowserMediaController::scan(std::vector<BrowserTarget> browsers, size_t index) {
    if (index >= browsers.size()) {
        isScanning_ = false;
        foundMediaTab_ = false;
        clearIfNeeded();
        return;
    }
    // Copied out before the list is moved into the callback, which needs both.
    const BrowserTarget browser = browsers[index];
    s_.runner.runForString(tabListScript(browser), lifetime_.guard([this, browsers = std::move(browsers), index,
                                                                    browser](const std::optional<QString>& text) {
        if (text) {
            for (const QString& line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const auto tab = parseTab(line);
                if (!tab) continue;
                // The first line that parses as a media tab ends the whole search, so the order of
                // browsers and tabs sets the priority.
                activeTab_ = ActiveTab{browser, tab->window, tab->tab};
                foundMediaTab_ = true;
                readTab(browser, *tab);
                return;
            }
        }
        scan(browsers, index + 1);
    }));
}

// Ends the chain for a tab that was found. The site pointer is followed without a check, so
// parseTab has to set it, and the site has to outlive the script call.
void BrowserMediaController::readTab(const BrowserTarget& browser, const MediaTab& tab) {
    s_.runner.runForString(javaScriptScript(browser, tab.window, tab.tab, pageReadJavaScript()),
                           lifetime_.guard([this, browser, tab](const std::optional<QString>& text) {
                               isScanning_ = false;
                               // A page that was really read answers with separated fields; a
                               // reply without a separator is treated like a failed script.
                               if (text && text->contains(script_reply::separator)) {
                                   noteReadMode(true, browser);
                                   apply(*text, *tab.site, browser, tab.url);
                               } else {
                                   noteReadMode(false, browser);
                                   applyTitleOnly(tab.title, *tab.site, browser, tab.url);
                               }
                           }));
}

void BrowserMediaController::noteReadMode(bool scripted, const BrowserTarget& browser) {
    BrowserReadModes::set(browser.applicationName, scripted);
    const QString how = scripted ? QStringLiteral("page") : QStringLiteral("title-only");
    const QString mode = browser.applicationName + QLatin1Char('/') + how;
    // The mode is stored on each read, but logged only when the browser or the way of reading
    // differs from the last one.
    if (mode == lastReadMode_) return;
    lastReadMode_ = mode;
    DiagnosticLog::write(QStringLiteral("media"), QStringLiteral("reading ") + browser.applicationName +
                                                      QStringLiteral(" via ") + how);
}

TrackInfo BrowserMediaController::baseTrack(const BrowserTarget& browser) const {
    TrackInfo track = TrackInfo::empty(now());
    track.bundleIdentifier = browser.bundleIdentifier;
    // The old cover is carried along so that a repeated read of the same track keeps it;
    // publishTrack removes it when the track is new.
    track.artwork = current_.artwork;
    return track;
}

void BrowserMediaController::apply(const QString& rawState, const MediaSite& site, const BrowserTarget& browser,
                                   const QString& pageURL) {
    // title, artist, album, duration, position, state, artwork address
    const auto parts = script_reply::fields(rawState, 7, 0);
    // With too few fields, the last published track stays as it is.
    if (!parts) return;
    const QStringList& p = *parts;
    // An idle title alone is not enough: when the page also names an artist, it is taken as a
    // track. Clearing also drops the followed tab, so the next refresh scans again.
    if (site.isIdle(p[0]) && p[1].isEmpty()) {
        clearIfNeeded();
        return;
    }
    TrackInfo track = baseTrack(browser);
    track.title = p[0].isEmpty() ? site.name : p[0];
    track.artist = p[1].isEmpty() ? site.name : p[1];
    track.album = p[2];
    // Text such as "NaN" or "Infinity" in place of a length reads as 0.
    track.duration = script_reply::seconds(p[3]);
    track.elapsed = script_reply::seconds(p[4]);
    track.isPlaying = p[5] == QLatin1String("playing");
    publishTrack(std::move(track), p[6], pageURL);
}

void BrowserMediaController::applyTitleOnly(const QString& title, const MediaSite& site, const BrowserTarget& browser,
                                            const QString& pageURL) {
    const QString cleaned = cleanedTitle(title, site);
    if (site.isIdle(cleaned)) {
        clearIfNeeded();
        return;
    }
    TrackInfo track = baseTrack(browser);
    track.title = cleaned;
    track.artist = site.name;
    // Only the first separator found is used, and only its first occurrence splits: "Song - Band -
    // Live" gives the title "Song" and the artist "Band - Live". Without a separator, the whole
    // title stays and the site stands in as the artist.
    for (const QString& separator : {QStringLiteral(" - "), QStringLiteral(" \u2022 "), QStringLiteral(" \u00B7 ")}) {
        if (!cleaned.contains(separator)) continue;
        QStringList pieces = cleaned.split(separator);
        track.title = trimmed(pieces.takeFirst());
        track.artist = trimmed(pieces.join(separator));
        break;
    }
    // A tab title says nothing about pausing: it is taken as playing.
    track.isPlaying = true;
    publishTrack(std::move(track), QString(), pageURL);
}

void BrowserMediaController::publishTrack(TrackInfo track, const QString& artworkURL, const QString& pageURL) {
    const QString key = track.title + QLatin1Char('|') + track.artist;
    const QString art = !artworkURL.isEmpty() ? artworkURL : thumbnailURL(pageURL).value_or(QString());
    // Same title and artist: only the other values are renewed, and no cover is requested. A cover
    // that failed to load is therefore not tried again until the key changes.
    if (key == lastArtworkKey_) {
        current_ = std::move(track);
    } else {
        // Set before the fetch, because the callback compares against it. A new track is published
        // at once without a cover, and a second time when the picture arrives.
        lastArtworkKey_ = key;
        track.artwork = nullptr;
        current_ = std::move(track);
        if (!art.isEmpty()) {
            s_.artwork.fetch(art, lifetime_.guard([this, key](const QByteArray& bytes) {
                // A download for a track that is no longer shown is dropped.
                if (key != lastArtworkKey_) return;
                ArtworkRef image = decodeArtwork(bytes);
                if (!image) return;
                current_.artwork = std::move(image);
                publish(current_);
            }));
        }
    }
    publish(current_);
}

void BrowserMediaController::clearIfNeeded() {
    // These two resets come before the early return, since they are needed even when there is no
    // change to publish.
    isScanning_ = false;
    activeTab_.reset();
    if (current_.isEmpty() && !current_.isPlaying) return;
    current_ = TrackInfo::empty(now());
    // Lets the same track fetch its cover again when it comes back. A download still under way is
    // dropped too, as its key holds at least the "|" and never equals an empty one.
    lastArtworkKey_.clear();
    publish(current_);
}

void BrowserMediaController::runJavaScript(const QString& body) {
    if (!activeTab_) return;
    s_.runner.execute(javaScriptScript(activeTab_->browser, activeTab_->window, activeTab_->tab, body));
    // Gives the page 0.4 seconds to react before its new state is read. If a scan is running at
    // that moment, the refresh does nothing and the next poll picks up the change.
    commandReread_ = s_.queue.after(commandRereadDelay, [this] { refresh(); });
}

void BrowserMediaController::togglePlayPause() { runJavaScript(playPauseJavaScript()); }
void BrowserMediaController::nextTrack() { runJavaScript(clickJavaScript(allNextSelectors())); }
void BrowserMediaController::previousTrack() { runJavaScript(clickJavaScript(allPreviousSelectors())); }

void BrowserMediaController::seek(double seconds) {
    // Only a real position goes into the page.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > script_reply::maximumSeconds) return;
    // Fractions are cut off, so 83.9 seeks to 83. The limit above also keeps the conversion to an
    // integer in range.
    runJavaScript(seekJavaScript(qint64(std::trunc(seconds))));
}

} // namespace tw
