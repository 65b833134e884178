/*
 * Checks the text that the browser controller builds and the text it reads back, as plain values
 * and without running a script. One half compares generated AppleScript, and the JavaScript
 * embedded in it, with full expected texts. The other half feeds in reply lines, page titles and
 * addresses and looks at the tab, site, idle state or thumbnail that comes out. Both halves meet
 * in the "|~|" separator: the tab scripts join window, tab, address and title with it, and
 * parseTab splits on it.
 */
#include "media/browser_media_controller.h"
#include "support/fake_browser_tabs.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The indexes 0 and 4 rely on the table order pinned by the first test. A browser added before
// Safari would shift safari() to another entry, and the Safari script cases would then fail.
const BrowserTarget& chrome() { return BrowserMediaController::scriptableBrowsers()[0]; }
const BrowserTarget& safari() { return BrowserMediaController::scriptableBrowsers()[4]; }

// Order is part of the contract here: later tests pick browsers 0 and 4 and sites 1 and 2 by
// position, so a reordered table breaks them too.
TEST(BrowserTables, BrowsersAndSitesInTheirScanOrder) {
    QStringList names;
    for (const auto& b : BrowserMediaController::scriptableBrowsers())
        names << b.applicationName + "/" + b.bundleIdentifier + (b.isChromeFamily ? "/chromium" : "");
    EXPECT_EQ(names, QStringList({"Google Chrome/com.google.Chrome/chromium", "Brave Browser/com.brave.Browser/chromium",
                                  "Microsoft Edge/com.microsoft.edgemac/chromium",
                                  "Arc/company.thebrowser.Browser/chromium", "Safari/com.apple.Safari"}));
    QStringList sites;
    for (const auto& s : BrowserMediaController::sites()) sites << s.name;
    EXPECT_EQ(sites, QStringList({"YouTube Music", "YouTube", "Spotify", "SoundCloud", "Apple Music", "Bandcamp",
                                  "Twitch", "Vimeo"}));
    // The same seven entries stand written out in the "next" and "previous" cases of the script
    // test, so a new selector means changing the count and that text.
    EXPECT_EQ(BrowserMediaController::allNextSelectors().size(), 7);
    EXPECT_EQ(BrowserMediaController::allPreviousSelectors().size(), 7);
}

// The name is used just to tell which case failed, since the texts themselves are long.
struct ScriptCase {
    const char* name;
    QString actual;
    QString expected;
};

// Line feeds and indents inside the raw literals are part of the expected text, so reformatting
// them breaks the test. The "js" delimiter is needed because the embedded JavaScript call ends in
// a parenthesis followed by a double quote, which would close a plain raw string early.
TEST(BrowserScripts, EveryTextIsExact) {
    // The numbers passed in are window first, then tab: singleTabScript(safari(), 2, 7) must give
    // "tab 7 of window 2" and reply "2|~|7|~|address|~|title". The two families differ in wording:
    // Chromium uses "title" and "execute tab ... javascript", Safari uses "name" and "do
    // JavaScript ... in tab".
    const ScriptCase cases[] = {
        {"tab list, Chromium", BrowserMediaController::tabListScript(chrome()), QString::fromUtf8(R"js(tell application "Google Chrome"
    set out to ""
    try
        repeat with w from 1 to count of windows
            try
                set us to URL of tabs of window w
                set ns to title of tabs of window w
                repeat with i from 1 to count of us
                    try
                        set out to out & w & "|~|" & i & "|~|" & (item i of us) & "|~|" & (item i of ns) & linefeed
                    end try
                end repeat
            end try
        end repeat
    end try
    return out
end tell)js")},
        {"single tab, Safari", BrowserMediaController::singleTabScript(safari(), 2, 7), QString::fromUtf8(R"js(tell application "Safari"
    try
        set u to (URL of tab 7 of window 2) as string
        set n to (name of tab 7 of window 2) as string
        return 2 & "|~|" & 7 & "|~|" & u & "|~|" & n
    on error
        return ""
    end try
end tell)js")},
        {"page read, Chromium", BrowserMediaController::javaScriptScript(chrome(), 1, 3, BrowserMediaController::pageReadJavaScript()),
         QString::fromUtf8(R"js(tell application "Google Chrome"
    try
        return execute tab 3 of window 1 javascript "(function(){var m=(navigator.mediaSession&&navigator.mediaSession.metadata)||null;var v=document.querySelector('video')||document.querySelector('audio');var t=m&&m.title?m.title:document.title;var a=m&&m.artist?m.artist:'';var b=m&&m.album?m.album:'';var art='';if(m&&m.artwork&&m.artwork.length){art=m.artwork[m.artwork.length-1].src;}var d=v&&isFinite(v.duration)?v.duration:0;var p=v?v.currentTime:0;var s=v?(v.paused?'paused':'playing'):'paused';return [t,a,b,d,p,s,art].join('|~|');})()"
    on error
        return ""
    end try
end tell)js")},
        {"play/pause, Safari", BrowserMediaController::javaScriptScript(safari(), 2, 5, BrowserMediaController::playPauseJavaScript()),
         QString::fromUtf8(R"js(tell application "Safari"
    try
        return do JavaScript "(function(){var v=document.querySelector('video')||document.querySelector('audio');if(!v)return '';v.paused?v.play():v.pause();return 'ok';})()" in tab 5 of window 2
    on error
        return ""
    end try
end tell)js")},
        {"seek", BrowserMediaController::seekJavaScript(75),
         "(function(){var v=document.querySelector('video')||document.querySelector('audio');if(v)v.currentTime=75;return 'ok';})()"},
        {"next", BrowserMediaController::clickJavaScript(BrowserMediaController::allNextSelectors()),
         "(function(){var s=['.next-button','tp-yt-paper-icon-button.next-button','.ytp-next-button','[data-testid=control-button-skip-forward]','.skipControl__next','button.next','.nextbutton'];for(var i=0;i<s.length;i++){var e=document.querySelector(s[i]);if(e){e.click();return 'ok';}}return '';})()"},
        {"previous", BrowserMediaController::clickJavaScript(BrowserMediaController::allPreviousSelectors()),
         "(function(){var s=['.previous-button','tp-yt-paper-icon-button.previous-button','.ytp-prev-button','[data-testid=control-button-skip-back]','.skipControl__previous','button.previous','.prevbutton'];for(var i=0;i<s.length;i++){var e=document.querySelector(s[i]);if(e){e.click();return 'ok';}}return '';})()"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
    // A second guard next to the comparison above: changing the script and its expected text
    // together still fails here if the length changes. The script quotes with single quotes
    // because it is placed inside a double-quoted AppleScript string.
    EXPECT_EQ(BrowserMediaController::pageReadJavaScript().size(), 491);
}

// The lookup takes the application name with its exact letter case, so "Arc" is found while "arc"
// gives nothing, the same as a browser outside the table.
TEST(BrowserScripts, DiagnosticScriptsNameTheirBrowserExactly) {
    const auto scripts = BrowserMediaController::diagnosticScripts("Arc");
    // Both assertions must stop the test, because the lines after them dereference the optional
    // and index three entries.
    ASSERT_TRUE(scripts);
    ASSERT_EQ(scripts->size(), 3u);
    EXPECT_EQ((*scripts)[0].first, "tab list");
    EXPECT_EQ((*scripts)[1].first, "metadata read");
    EXPECT_EQ((*scripts)[2].first, "play/pause");
    // Arc is marked as Chromium in the table, so it gets the "execute" form, aimed at the first
    // tab of the first window.
    EXPECT_TRUE((*scripts)[1].second.contains("execute tab 1 of window 1 javascript"));
    EXPECT_FALSE(BrowserMediaController::diagnosticScripts("arc"));
    EXPECT_FALSE(BrowserMediaController::diagnosticScripts("Firefox"));
}

TEST(BrowserScripts, NoBrowserCountsAsInstalledWithoutAnEngine) {
    FakeBrowserTabs apps;
    // Listed with Safari first on purpose: the result must come back in table order, and as
    // application names instead of bundle identifiers.
    apps.installed = {"com.apple.Safari", "com.google.Chrome"};
    EXPECT_EQ(BrowserMediaController::supportedInstalledBrowsers(apps, true), QStringList({"Google Chrome", "Safari"}));
    // The same installs with the engine flag off give an empty list, so the flag overrules what is
    // installed.
    EXPECT_TRUE(BrowserMediaController::supportedInstalledBrowsers(apps, false).isEmpty());
}

struct TabCase {
    const char* name;
    QString line;
    // "window/tab/site/title", or empty for none
    QString expected;
};

// GoogleTest prints a parameter through this operator. Without it a failing case would be shown as
// raw bytes. It has to stay in the namespace of TabCase to be found.
std::ostream& operator<<(std::ostream& os, const TabCase& c) { return os << c.name; }

class TabLines : public ::testing::TestWithParam<TabCase> {};

// Turns the parsed tab into one line of text, so that a single comparison covers window, tab, site
// and title.
TEST_P(TabLines, ParseToTheirTabOrNone) {
    const auto tab = BrowserMediaController::parseTab(GetParam().line);
    // Title and site name go in through one two-argument call, which replaces both places in a
    // single pass, so a "%3" inside a site name or title is not taken for a placeholder. No tab
    // gives a null string, which QString compares as equal to the empty expected text.
    const QString got = tab ? QStringLiteral("%1/%2/%3/%4").arg(tab->window).arg(tab->tab).arg(tab->site->name, tab->title)
                            : QString();
    EXPECT_EQ(got, GetParam().expected);
}

// A line needs four parts, and whatever follows the third separator is the title, so "A |~| B"
// survives whole. Window and tab must be numbers from 1 up; " +2 " still reads as 2. A host
// matches a site by itself or as a subdomain: "m.soundcloud.com" counts, "notvimeo.com" does not.
// YouTube also needs a watch page, while YouTube Music accepts its home page.
INSTANTIATE_TEST_SUITE_P(
    Replies, TabLines,
    ::testing::Values(
        TabCase{"video page", "1|~|3|~|https://www.youtube.com/watch?v=abc|~|Song", "1/3/YouTube/Song"},
        TabCase{"video home page", "1|~|3|~|https://www.youtube.com/|~|YouTube", ""},
        TabCase{"music subdomain needs no watch path", "2|~|1|~|https://music.youtube.com/|~|YouTube Music",
                "2/1/YouTube Music/YouTube Music"},
        TabCase{"mobile subdomain", "1|~|1|~|https://m.soundcloud.com/a/b|~|T", "1/1/SoundCloud/T"},
        TabCase{"host only ending like a site", "1|~|1|~|https://notvimeo.com/1|~|T", ""},
        TabCase{"three parts", "1|~|3|~|https://vimeo.com/1", ""},
        TabCase{"window not a number", "x|~|3|~|https://vimeo.com/1|~|T", ""},
        TabCase{"signs and spaces", " +2 |~|\t4|~|https://vimeo.com/1|~|T", "2/4/Vimeo/T"},
        TabCase{"window 0 refused", "0|~|1|~|https://vimeo.com/1|~|T", ""},
        TabCase{"negative tab refused", "1|~|-1|~|https://vimeo.com/1|~|T", ""},
        TabCase{"separator in title stays in it", "1|~|1|~|https://twitch.tv/x|~|A |~| B", "1/1/Twitch/A |~| B"},
        TabCase{"quotes in title", "1|~|1|~|https://twitch.tv/x|~|say \"hi\"", "1/1/Twitch/say \"hi\""},
        TabCase{"not an address", "1|~|1|~|garbage|~|T", ""},
        TabCase{"garbage", "nothing here", ""}));

// An idle title is one that says nothing about a track: empty, the bare site name, or the site's
// landing page title. Case and surrounding spaces are ignored for the site name.
TEST(MediaSites, IdleTitlesAndCleaning) {
    const auto& sites = BrowserMediaController::sites();
    const MediaSite& spotify = sites[2];
    EXPECT_TRUE(spotify.isIdle("  spotify  "));
    EXPECT_TRUE(spotify.isIdle(""));
    EXPECT_TRUE(spotify.isIdle("Spotify \u2013 Web Player: Music for everyone"));
    EXPECT_FALSE(spotify.isIdle("Blue in Green"));
    const MediaSite& youtube = sites[1];
    // Cleaning removes the leading play sign and the trailing site name. The suffix is matched
    // with its letter case, so the next line keeps " - youtube".
    EXPECT_EQ(BrowserMediaController::cleanedTitle("\u25B6 Song Name - YouTube", youtube), "Song Name");
    EXPECT_EQ(BrowserMediaController::cleanedTitle("Song Name - youtube", youtube), "Song Name - youtube");
    // Either part can make a tab idle: here the address is a watch page but the title is just the
    // site name, and on the next line the title is fine but the address belongs to no site.
    EXPECT_TRUE(BrowserMediaController::isIdleTab("https://www.youtube.com/watch?v=1", "YouTube"));
    EXPECT_TRUE(BrowserMediaController::isIdleTab("https://example.com/", "Song"));
    EXPECT_FALSE(BrowserMediaController::isIdleTab("https://www.youtube.com/watch?v=1", "Song - YouTube"));
    EXPECT_TRUE(BrowserMediaController::isMediaURL("https://bandcamp.com/album"));
    // Being on a known host is not enough for YouTube, where a page other than a watch page is not
    // media.
    EXPECT_FALSE(BrowserMediaController::isMediaURL("https://youtube.com/feed"));
    EXPECT_FALSE(BrowserMediaController::isMediaURL("no address"));
}

// The "v" value ends up in the path of the image address, so a value that decodes to dots, slashes
// or quotes gives no address at all. Letters, digits, "_" and "-" pass, and other parameters such
// as "&t=1" are left out. An empty or absent id, or another site's "v", also gives none.
TEST(MediaSites, ThumbnailsOnlyForPlainVideoIds) {
    const struct {
        const char* page;
        std::optional<QString> expected;
    } cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1", "https://i.ytimg.com/vi/dQw4w9WgXcQ/mqdefault.jpg"},
        {"https://music.youtube.com/watch?v=a_b-C", "https://i.ytimg.com/vi/a_b-C/mqdefault.jpg"},
        {"https://www.youtube.com/watch", std::nullopt},
        {"https://www.youtube.com/watch?v=", std::nullopt},
        {"https://www.youtube.com/watch?v=..%2F..%2Fx", std::nullopt},
        {"https://www.youtube.com/watch?v=a%22b", std::nullopt},
        {"https://vimeo.com/watch?v=abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserMediaController::thumbnailURL(c.page), c.expected) << c.page;
}

} // namespace
} // namespace tw::test
