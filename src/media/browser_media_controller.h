#pragma once

#include "media/media_controller.h"
#include "platform/browser_tabs.h"
#include "platform/main_queue.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tw {

class AppleScriptRunner;
class ArtworkDownloads;

// A site whose tabs count as media tabs.
struct MediaSite {
    QString host; // lower case, no leading "www."
    QString name;
    QString titleSuffix;
    QStringList idleTitles;
    QStringList nextSelectors;
    QStringList previousSelectors;
    // The video site's tabs count only on a "/watch" page.
    bool needsWatchPath = false;

    // A front page or an empty title: nothing plays.
    bool isIdle(const QString& title) const;
    bool matches(const QString& host) const;
};

// One line of a tab list that belongs to a media site.
struct MediaTab {
    qint64 window = 0;
    qint64 tab = 0;
    const MediaSite* site = nullptr;
    QString title;
    QString url;
};

// Whether the page of a browser could be read by script, per browser name;
// the diagnostics report reads it.
class BrowserReadModes {
public:
    static void set(const QString& browser, bool scripted);
    static QHash<QString, bool> modes();

private:
    static std::mutex lock_;
    static QHash<QString, bool> modes_;
};

// The media source that finds a media tab in a running browser and reads
// its page by script, or its title when the browser refuses page scripts.
class BrowserMediaController final : public MediaController {
public:
    struct Services {
        AppleScriptRunner& runner;
        BrowserTabs& apps;
        MainQueue& queue;
        ArtworkDownloads& artwork;
        // Whether the screen sleeps, is locked or shows the screensaver.
        std::function<bool()> isScreenIdle;
    };

    static constexpr Seconds idleInterval = 30;
    static constexpr Seconds playingInterval = 2;
    static constexpr Seconds followingInterval = 5;
    static constexpr Seconds searchingInterval = 12;
    static constexpr Seconds fullScanAge = 30;
    static constexpr Seconds commandRereadDelay = 0.4;

    explicit BrowserMediaController(Services services);
    ~BrowserMediaController() override;

    MediaControllerType type() const override { return MediaControllerType::browser; }
    bool isAvailable() const override;
    void start() override;
    void stop() override;
    void refresh() override;
    void togglePlayPause() override;
    void nextTrack() override;
    void previousTrack() override;
    void seek(double seconds) override;
    void toggleShuffle() override {}
    void cycleRepeat() override {}

    const TrackInfo& current() const { return current_; }
    bool isFollowingTab() const { return activeTab_.has_value(); }
    // Seconds until the next poll; none while not polling.
    std::optional<Seconds> scheduledInterval() const { return scheduledInterval_; }

    // The scriptable browsers, in scan order.
    static const std::vector<BrowserTarget>& scriptableBrowsers();
    // Names of the browsers installed; none without a script engine.
    static QStringList supportedInstalledBrowsers(const BrowserTabs& apps, bool engineAvailable);
    static const std::vector<MediaSite>& sites();
    static QString tabListScript(const BrowserTarget& browser);
    static QString singleTabScript(const BrowserTarget& browser, qint64 window, qint64 tab);
    static QString javaScriptScript(const BrowserTarget& browser, qint64 window, qint64 tab, const QString& body);
    static QString pageReadJavaScript();
    static QString playPauseJavaScript();
    static QString seekJavaScript(qint64 seconds);
    static QString clickJavaScript(const QStringList& selectors);
    static QStringList allNextSelectors();
    static QStringList allPreviousSelectors();
    static std::optional<MediaTab> parseTab(const QString& line);
    static QString cleanedTitle(const QString& title, const MediaSite& site);
    static bool isMediaURL(const QString& url);
    static bool isIdleTab(const QString& url, const QString& title);
    static std::optional<QString> thumbnailURL(const QString& pageURL);
    static std::optional<std::vector<std::pair<QString, QString>>> diagnosticScripts(const QString& browserName);
    // Tab and Unicode space separators; line breaks stay.
    static QString trimmed(const QString& text);

private:
    struct ActiveTab {
        BrowserTarget browser;
        qint64 window = 0;
        qint64 tab = 0;
    };
    std::vector<BrowserTarget> runningBrowsers() const;
    void scheduleNextPoll();
    void clearIfNeeded();
    void scan(std::vector<BrowserTarget> browsers, size_t index);
    void readTab(const BrowserTarget& browser, const MediaTab& tab);
    void apply(const QString& rawState, const MediaSite& site, const BrowserTarget& browser, const QString& pageURL);
    void applyTitleOnly(const QString& title, const MediaSite& site, const BrowserTarget& browser,
                        const QString& pageURL);
    void noteReadMode(bool scripted, const BrowserTarget& browser);
    void publishTrack(TrackInfo track, const QString& artworkURL, const QString& pageURL);
    void runJavaScript(const QString& body);
    TrackInfo baseTrack(const BrowserTarget& browser) const;
    double now() const;

    Services s_;
    TimerToken timer_;
    std::optional<Seconds> scheduledInterval_;
    TimerToken commandReread_;
    TrackInfo current_;
    QString lastArtworkKey_;
    QString lastReadMode_;
    std::optional<ActiveTab> activeTab_;
    bool foundMediaTab_ = true;
    bool isScanning_ = false;
    double lastFullScan_ = -1e300;
    Lifetime lifetime_;
};

} // namespace tw
