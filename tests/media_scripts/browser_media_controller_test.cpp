/*
 * Drives BrowserMediaController by hand: a test advances a manual queue to make polls fire, checks
 * the script that is waiting, and answers it with the text a browser would return. A scan lists
 * the tabs, a page read follows for the chosen tab, and the resulting tracks collect in published.
 * Replies have to be given in the order the scripts are asked for, since each answer decides the
 * next script. Two parameterized suites cover how page replies and bare tab titles turn into
 * tracks.
 */
#include "core/diagnostic_log.h"
#include "media/browser_media_controller.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "script_fixture.h"

#include <cmath>

namespace tw::test {
namespace {

const QString chromeId = "com.google.Chrome";
// The fixture runs chromeId and expects scripts for this entry, so the two must stay the same
// browser.
const BrowserTarget& chrome() { return BrowserMediaController::scriptableBrowsers()[0]; }
const QString watch = "https://www.youtube.com/watch?v=abc123";
// One line for each tab: window, tab, address and title, joined by "|~|". The media tab is window
// 1, tab 2, which pageRead() takes as its defaults.
const QString tabList = "1|~|1|~|https://example.com/|~|Example\n1|~|2|~|" + watch + "|~|Song - YouTube\n";

struct BrowserFixture : ScriptFixture {
    bool screenIdle = false;
    std::unique_ptr<BrowserMediaController> source;

    BrowserFixture() {
        DiagnosticLog::useFile(home.state() + "/browser.log");
        apps.running = {chromeId};
        make();
    }
    void make() {
        // The idle check reads screenIdle through this at the time of the call, so a test can flip
        // it later without a new controller. As a member of the derived fixture, source is
        // destroyed before the base's runner, apps and queue that it was given.
        source = std::make_unique<BrowserMediaController>(
            BrowserMediaController::Services{runner, apps, queue, artwork, [this] { return screenIdle; }});
        source->setOnUpdate([this](const TrackInfo& t) { published.push_back(t); });
    }
    QString pageRead(qint64 window = 1, qint64 tab = 2) const {
        return BrowserMediaController::javaScriptScript(chrome(), window, tab, BrowserMediaController::pageReadJavaScript());
    }
    // Starts and follows the video tab, reading `page`.
    void follow(const QString& page = "Title|~|Artist|~|Album|~|200|~|10|~|playing|~|") {
        // The page reply has seven fields: title, artist, album, duration, elapsed, state and
        // artwork address. The default ends in a separator, so its address is blank and no cover
        // is requested. A failed ASSERT here leaves only this helper, not the calling test.
        source->start();
        ASSERT_EQ(pendingScript(), BrowserMediaController::tabListScript(chrome()));
        answer(tabList);
        ASSERT_EQ(pendingScript(), pageRead());
        answer(page);
    }
};

TEST_F(BrowserFixture, AvailableWhileABrowserRunsAndHasMediaTabs) {
    EXPECT_TRUE(source->isAvailable());
    engine.available = false;
    EXPECT_FALSE(source->isAvailable()) << "tabs are reached by script only";
    engine.available = true;
    apps.running.clear();
    EXPECT_FALSE(source->isAvailable());
    // Until a scan has finished, a running browser is enough to be available. refresh() scans
    // without start(), and its result then counts.
    apps.running = {chromeId};
    source->refresh();
    answer("1|~|1|~|https://example.com/|~|Example\n");
    EXPECT_FALSE(source->isAvailable()) << "a scan found no media tab";
}

TEST_F(BrowserFixture, FollowsTheFirstMediaTabAndReadsItsPage) {
    follow("Title|~|Artist|~|Album|~|200|~|10|~|playing|~|https://img.example/a.jpg");
    ASSERT_EQ(published.size(), 1u);
    const TrackInfo& t = published[0];
    EXPECT_EQ(t.title, "Title");
    EXPECT_EQ(t.artist, "Artist");
    EXPECT_EQ(t.album, "Album");
    EXPECT_EQ(t.duration, 200);
    EXPECT_EQ(t.elapsed, 10);
    EXPECT_TRUE(t.isPlaying);
    EXPECT_EQ(t.bundleIdentifier, chromeId);
    ASSERT_EQ(artwork.requests.size(), 1u);
    EXPECT_EQ(artwork.requests[0].address, "https://img.example/a.jpg");
    // The track is published at once without waiting for its cover; the cover's arrival publishes
    // it a second time.
    artwork.requests[0].done(pngBytes(3));
    ASSERT_EQ(published.size(), 2u);
    ASSERT_TRUE(published[1].artwork);
    EXPECT_TRUE(source->isFollowingTab());
}

TEST_F(BrowserFixture, PollsOftenWhilePlayingAndSlowlyWhileTheScreenIsIdle) {
    source->start();
    EXPECT_EQ(source->scheduledInterval(), 12.0) << "nothing known yet";
    answer(tabList);
    answer("Title|~|Artist|~||~|200|~|10|~|playing|~|");
    // The interval is picked when a poll fires, from what was known before its replies. The first
    // replies say "playing", yet the 12 s wait runs out before the interval becomes 2 s; likewise
    // "paused" shows as 5 s only after the next 2 s have passed.
    queue.advance(12.0);
    EXPECT_EQ(source->scheduledInterval(), 2.0) << "playing";
    ASSERT_EQ(pendingScript(), BrowserMediaController::singleTabScript(chrome(), 1, 2)) << "the followed tab only";
    answer("1|~|2|~|" + watch + "|~|Song - YouTube");
    answer("Title|~|Artist|~||~|200|~|10|~|paused|~|");
    queue.advance(2.0);
    EXPECT_EQ(source->scheduledInterval(), 5.0) << "a followed tab that does not play";
    answer("1|~|2|~|" + watch + "|~|Song - YouTube");
    answer("Title|~|Artist|~||~|200|~|10|~|playing|~|");
    screenIdle = true;
    queue.advance(5.0);
    EXPECT_EQ(source->scheduledInterval(), 30.0) << "idle screen, even while playing";
    source->stop();
    EXPECT_EQ(source->scheduledInterval(), std::nullopt);
}

TEST_F(BrowserFixture, AFailedReReadOrAnOldScanStartsAFullScan) {
    follow();
    queue.advance(12.0);
    ASSERT_EQ(pendingScript(), BrowserMediaController::singleTabScript(chrome(), 1, 2));
    // A blank re-read means the followed tab did not answer, and the full scan is asked for at
    // once, with no further wait.
    answer("");
    EXPECT_EQ(pendingScript(), BrowserMediaController::tabListScript(chrome()));
    answer(tabList);
    answer("Title|~|Artist|~||~|200|~|10|~|playing|~|");
    queue.advance(30.0); // polls every 2 s: re-reads, then a full scan once 30 s have passed
    bool scanned = false;
    // Which script is waiting depends on how the polls fell, so each one is recognized and given a
    // reply of its own kind. The limit of 20 rounds ends the loop, as a playing tab would go on
    // being polled.
    for (int i = 0; i < 20 && !engine.unanswered().empty(); ++i) {
        if (pendingScript() == BrowserMediaController::tabListScript(chrome())) scanned = true;
        if (pendingScript() == pageRead()) answer("Title|~|Artist|~||~|200|~|10|~|playing|~|");
        else if (pendingScript().contains("set u to")) answer("1|~|2|~|" + watch + "|~|Song");
        else answer(tabList);
        queue.advance(2.0);
    }
    EXPECT_TRUE(scanned);
}

struct PageCase {
    const char* name;
    QString reply;
    // "title/artist/album/duration/elapsed/playing", or empty for nothing published
    QString expected;
};
// GoogleTest prints a failing parameter with this, so the report names the case.
std::ostream& operator<<(std::ostream& os, const PageCase& c) { return os << c.name; }

class PageReads : public BrowserFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageReads, BecomeTheirTrack) {
    follow(GetParam().reply);
    QString got;
    // An empty got stands for nothing published, which is how a case with an empty expected
    // passes.
    if (!published.empty()) {
        const TrackInfo& t = published.back();
        got = QStringLiteral("%1/%2/%3/%4/%5/%6").arg(t.title, t.artist, t.album).arg(t.duration).arg(t.elapsed).arg(t.isPlaying ? 1 : 0);
    }
    EXPECT_EQ(got, GetParam().expected);
}

// Fields are counted from the right, as only the title may hold a separator. "A |~|
// B|~|Art|~|Alb|~|100|~|5|~|playing|~|" splits into eight parts; the last six are artist to
// artwork, and the first two join again as "A |~| B". The "short" reply has six parts, one too
// few, and publishes nothing. A missing title or artist becomes the site name, the idle title
// matches despite its spaces and lower case, and Infinity and -5 both become 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, PageReads,
    ::testing::Values(PageCase{"good", "T|~|A|~|B|~|200.5|~|10|~|playing|~|", "T/A/B/200.5/10/1"},
                      PageCase{"no artist", "T|~||~||~|0|~|0|~|paused|~|", "T/YouTube//0/0/0"},
                      PageCase{"no title", "|~|A|~||~|0|~|0|~|paused|~|", "YouTube/A//0/0/0"},
                      PageCase{"idle title", " youtube |~||~||~|0|~|0|~|playing|~|", ""},
                      PageCase{"short", "T|~|A|~|B|~|200|~|10|~|playing", ""},
                      PageCase{"separator in the title", "A |~| B|~|Art|~|Alb|~|100|~|5|~|playing|~|",
                               "A |~| B/Art/Alb/100/5/1"},
                      PageCase{"state must be exact", "T|~|A|~|B|~|1|~|0|~|Playing|~|", "T/A/B/1/0/0"},
                      PageCase{"garbage numbers", "T|~|A|~|B|~|Infinity|~|-5|~|playing|~|", "T/A/B/0/0/1"}));

struct TitleCase {
    const char* name;
    QString url;
    QString title;
    QString expected; // "title/artist", or empty for nothing published
};
std::ostream& operator<<(std::ostream& os, const TitleCase& c) { return os << c.name; }

class TitleOnlyReads : public BrowserFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleOnlyReads, SplitTheTabTitle) {
    const auto& c = GetParam();
    source->start();
    answer("3|~|4|~|" + c.url + "|~|" + c.title + "\n");
    // A blank page reply makes the controller fall back on the title from the tab list. Such a
    // track counts as playing, since the title says nothing about the state.
    answer(""); // page scripts refused
    QString got;
    if (!published.empty()) {
        EXPECT_TRUE(published.back().isPlaying);
        got = published.back().title + "/" + published.back().artist;
    }
    EXPECT_EQ(got, c.expected);
}

// The site's suffix goes first, then the first separator splits the rest: "A - B - C on Vimeo"
// becomes "A - B - C", then title "A" and artist "B - C". With no separator left the site name is
// the artist, and the leading play sign is dropped. Spotify's idle title is not a song, so nothing
// is published.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleOnlyReads,
    ::testing::Values(TitleCase{"dash", "https://twitch.tv/x", "A - B - Twitch", "A/B"},
                      TitleCase{"two dashes", "https://vimeo.com/1", "A - B - C on Vimeo", "A/B - C"},
                      TitleCase{"bullet", "https://soundcloud.com/x", "A \u2022 B", "A/B"},
                      TitleCase{"middle dot", "https://bandcamp.com/x", "A \u00B7 B", "A/B"},
                      TitleCase{"no separator", watch, "\u25B6 Song - YouTube", "Song/YouTube"},
                      TitleCase{"idle", "https://open.spotify.com/", "Spotify - Web Player: Music for everyone", ""}));

TEST_F(BrowserFixture, TitleOnlyOnAVideoPageTakesTheThumbnail) {
    source->start();
    answer("1|~|2|~|" + watch + "|~|Song - YouTube\n");
    answer("");
    ASSERT_EQ(artwork.requests.size(), 1u);
    // With no page to name a cover, the address is built from the v= value in the tab's address,
    // here abc123.
    EXPECT_EQ(artwork.requests[0].address, "https://i.ytimg.com/vi/abc123/mqdefault.jpg");
}

TEST_F(BrowserFixture, ReadModesAreLoggedWhenTheyChange) {
    follow();
    queue.advance(12.0);
    answer("1|~|2|~|" + watch + "|~|Song - YouTube");
    answer("Title|~|Artist|~||~|200|~|11|~|playing|~|");
    queue.advance(2.0);
    answer("1|~|2|~|" + watch + "|~|Song - YouTube");
    answer("");
    // Three reads give two lines: the second page read repeats the mode and logs nothing, and the
    // refused third one changes it.
    EXPECT_EQ(logLines("media"), QStringList({"reading Google Chrome via page", "reading Google Chrome via title-only"}));
    // The default of true makes a missing entry fail here, so false must really have been stored.
    EXPECT_EQ(BrowserReadModes::modes().value("Google Chrome", true), false);
}

TEST_F(BrowserFixture, ANewPositionKeepsTheCoverAndALateCoverIsDropped) {
    follow("T|~|A|~||~|200|~|10|~|playing|~|https://img.example/1.jpg");
    artwork.requests[0].done(pngBytes(2));
    const ArtworkRef cover = published.back().artwork;
    queue.advance(12.0);
    answer("1|~|2|~|" + watch + "|~|Song");
    answer("T|~|A|~||~|200|~|12|~|playing|~|https://img.example/1.jpg");
    // Only the elapsed time moved, from 10 to 12. The same track and cover address keep the
    // artwork already loaded and send no second request.
    EXPECT_EQ(published.back().artwork, cover);
    EXPECT_EQ(artwork.requests.size(), 1u);

    queue.advance(2.0);
    answer("1|~|2|~|" + watch + "|~|Song");
    answer("U|~|A|~||~|200|~|0|~|playing|~|https://img.example/2.jpg");
    queue.advance(2.0);
    answer("1|~|2|~|" + watch + "|~|Song");
    // V replaces U while U's cover is still loading, so requests[1] belongs to U and requests[2]
    // to V. Answering them in that order shows that a cover is accepted only for the track now on
    // show.
    answer("V|~|A|~||~|200|~|0|~|playing|~|https://img.example/3.jpg");
    ASSERT_EQ(artwork.requests.size(), 3u);
    const size_t before = published.size();
    artwork.requests[1].done(pngBytes(2));
    EXPECT_EQ(published.size(), before) << "the cover of U comes after V shows";
    artwork.requests[2].done(pngBytes(2));
    EXPECT_TRUE(published.back().artwork);
    EXPECT_EQ(published.back().title, "V");
}

TEST_F(BrowserFixture, AnIdleMediaTabListedFirstClearsTheTrack) {
    follow();
    ASSERT_FALSE(published.back().isEmpty());
    queue.advance(12.0);
    answer(""); // the re-read fails: full scan
    // Both tabs are on media sites, and the first in the list wins even though the second was
    // being followed. Its page then reports an idle title, which clears the track and lets go of
    // the tab.
    answer("1|~|1|~|https://open.spotify.com/|~|Spotify\n1|~|2|~|" + watch + "|~|Song\n");
    EXPECT_EQ(pendingScript(), pageRead(1, 1));
    answer("Spotify|~||~||~|0|~|0|~|paused|~|");
    EXPECT_TRUE(published.back().isEmpty());
    EXPECT_FALSE(source->isFollowingTab());
}

TEST_F(BrowserFixture, NoBrowserLeftClearsTheTrackOnce) {
    follow();
    apps.running.clear();
    queue.advance(12.0);
    queue.advance(12.0);
    // The two entries are the followed track and one empty track; the second poll without a
    // browser adds nothing.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[1].isEmpty());
    EXPECT_TRUE(engine.unanswered().empty());
}

TEST_F(BrowserFixture, CommandsGoIntoTheFollowedTabAndAreReadBack) {
    source->togglePlayPause();
    EXPECT_TRUE(engine.calls.empty()) << "no tab, no command";
    follow();
    // Each row pairs a command with the page script it must send. Seeking to 75.8 expects 75: the
    // seconds are cut, not rounded to 76.
    const struct {
        std::function<void()> command;
        QString body;
    } cases[] = {
        {[&] { source->togglePlayPause(); }, BrowserMediaController::playPauseJavaScript()},
        {[&] { source->nextTrack(); }, BrowserMediaController::clickJavaScript(BrowserMediaController::allNextSelectors())},
        {[&] { source->previousTrack(); },
         BrowserMediaController::clickJavaScript(BrowserMediaController::allPreviousSelectors())},
        {[&] { source->seek(75.8); }, BrowserMediaController::seekJavaScript(75)},
    };
    for (const auto& c : cases) {
        const size_t before = published.size();
        c.command();
        EXPECT_EQ(pendingScript(), BrowserMediaController::javaScriptScript(chrome(), 1, 2, c.body));
        answer("ok");
        // "ok" only confirms the command. The new state comes from a re-read 0.4 s later, which
        // leaves the page time to react.
        EXPECT_EQ(published.size(), before);
        queue.advance(0.4);
        EXPECT_EQ(pendingScript(), BrowserMediaController::singleTabScript(chrome(), 1, 2)) << "read back";
        // Answering the read-back leaves no script waiting, so the next row's pendingScript() sees
        // its own command.
        answer("1|~|2|~|" + watch + "|~|Song");
        answer("Title|~|Artist|~||~|200|~|10|~|playing|~|");
    }
    // A tab is still followed here, so it is the arguments and the unsupported commands that stop
    // these calls, not a missing tab.
    const size_t calls = engine.calls.size();
    source->seek(std::nan(""));
    source->seek(-3);
    source->toggleShuffle();
    source->cycleRepeat();
    EXPECT_EQ(engine.calls.size(), calls);
}

TEST_F(BrowserFixture, WithoutAnEngineNothingPolls) {
    // Chrome still counts as running in apps, so only the missing engine can make this controller
    // unavailable. The fixture's own source is never started, which lets the zero pending count
    // speak for browser alone.
    UnavailableScriptEngine linux(queue);
    AppleScriptRunner none(linux, queue.clock());
    BrowserMediaController browser({none, apps, queue, artwork, [] { return false; }});
    EXPECT_FALSE(browser.isAvailable());
    browser.start();
    queue.advance(60);
    EXPECT_EQ(browser.scheduledInterval(), std::nullopt);
    EXPECT_EQ(queue.pendingCount(), 0);
}

} // namespace
} // namespace tw::test
