/*
 * Checks the blocking of sites in browser tabs, from matching a host to counting a redirect. A
 * pass sends each running browser a script that lists its tabs; the reply is read line by line,
 * and every tab on a blocked host gets a redirect script of its own. The fake engine numbers its
 * calls from 0, listings and redirects alike, and nothing is answered until a test replies to or
 * fails a call by that number. That lets the tests hold replies back and choose what happens in
 * between.
 */
#include "agenda/website_blocker.h"
#include "core/settings.h"
#include "support/fake_browser_tabs.h"
#include "support/fake_script_engine.h"
#include "support/memory_defaults_store.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

const QString page = QStringLiteral("file:///home/u/.cache/app.tarnwick.Tarnwick/blocked.html");

// Kept apart from the fixture so that a plain test can build several of them, one for each gate.
struct BlockerOnFakeBrowsers {
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    FakeScriptEngine engine;
    FakeBrowserTabs tabs;
    bool active = true;
    // The lambda reads `active` at each call, so a test ends or resumes the session by setting the
    // flag.
    WebsiteBlocker blocker{settings, engine, tabs, [this] { return active; }};

    BlockerOnFakeBrowsers() {
        blocker.setPageAddress(page);
        tabs.running = {"com.apple.Safari"};
    }
};

struct BlockerFixture : ::testing::Test, BlockerOnFakeBrowsers {};

struct MatchCase {
    const char* host;
    QStringList entries;
    bool blocked;
};

TEST(WebsiteMatching, EntriesBlockTheirHostAndSubdomainsOnly) {
    const MatchCase cases[] = {
        {"youtube.com", {"youtube.com"}, true},
        {"m.youtube.com", {"youtube.com"}, true},
        {"www.youtube.com", {"youtube.com"}, true},
        {"youtube.com", {"  WWW.YouTube.com\t"}, true},
        {"music.youtube.com", {"www.youtube.com"}, true},
        {"example.org", {"youtube.com"}, false},
        {"notyoutube.com", {"youtube.com"}, false},
        {"youtube.com.example.net", {"youtube.com"}, false},
        // Only a leading "www." is dropped from an entry.
        {"awww.com", {"awww.com"}, true},
        {"acom", {"awww.com"}, false},
        {"example.com", {"www.", "", "  "}, false},
        {"reddit.com", {"www.", "reddit.com"}, true},
        // The host is compared as given.
        {"YouTube.com", {"youtube.com"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebsiteBlocker::isBlocked(QString::fromUtf8(c.host), c.entries), c.blocked)
            << c.host << " by " << c.entries.join(',').toStdString();
}

TEST(WebsiteScripts, AreBuiltExactly) {
    // Compared in full, because the reply parser depends on this layout: window, tab and address,
    // parted by "|~|", one tab to a line. The nested try blocks let a tab or window that raises an
    // error drop out while the others are still listed.
    EXPECT_EQ(WebsiteBlocker::tabListScript("Safari"),
              "tell application \"Safari\"\n"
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
    // The tab comes before the window in the arguments, the reverse of the order in a listing
    // line.
    EXPECT_EQ(WebsiteBlocker::redirectScript("Google Chrome", 3, 2, page),
              "tell application \"Google Chrome\"\n"
              "    try\n"
              "        set URL of tab 3 of window 2 to \"" + page + "\"\n"
              "    end try\n"
              "end tell");
    // Quotes and backslashes cannot end the literal.
    EXPECT_EQ(WebsiteBlocker::redirectScript("A", 1, 1, "x\" & do shell script \"y\\").section('\n', 2, 2),
              "        set URL of tab 1 of window 1 to \"x\\\" & do shell script \\\"y\\\\\"");
}

TEST(WebsiteBlocking, PassIsGatedBySessionSettingsEngineAndRunningBrowsers) {
    struct Gate {
        const char* name;
        std::function<void(BlockerOnFakeBrowsers&)> arrange;
        int scripts;
    };
    // The first gate changes nothing and must send a script, so each later one shows that its
    // single change is enough to stop the pass. A stored empty list means that nothing is blocked;
    // it does not fall back to the default one.
    const Gate gates[] = {
        {"default blocklist", [](BlockerOnFakeBrowsers&) {}, 1},
        {"blocking off", [](BlockerOnFakeBrowsers& f) { f.settings.set(key::focusBlockWebsites, false); }, 0},
        {"stored empty list", [](BlockerOnFakeBrowsers& f) { f.settings.set(key::focusBlocklist, QStringList{}); }, 0},
        {"no session", [](BlockerOnFakeBrowsers& f) { f.active = false; }, 0},
        {"no engine", [](BlockerOnFakeBrowsers& f) { f.engine.available = false; }, 0},
        {"no browser", [](BlockerOnFakeBrowsers& f) { f.tabs.running.clear(); }, 0},
    };
    for (const auto& gate : gates) {
        BlockerOnFakeBrowsers f;
        gate.arrange(f);
        f.blocker.enforce();
        EXPECT_EQ(int(f.engine.calls.size()), gate.scripts) << gate.name;
        EXPECT_EQ(f.blocker.isEnforcing(), gate.scripts > 0) << gate.name;
    }
}

TEST_F(BlockerFixture, KeepsOneListingPerBrowserInFlight) {
    tabs.running = {"com.google.Chrome", "com.apple.Safari"};
    blocker.enforce();
    ASSERT_EQ(engine.calls.size(), 2u);
    // Safari comes first although Chrome was named first above: the order is the blocker's own,
    // not that of the running list.
    EXPECT_TRUE(engine.calls[0].script.startsWith("tell application \"Safari\""));
    EXPECT_TRUE(engine.calls[1].script.startsWith("tell application \"Google Chrome\""));

    blocker.enforce();
    // Both listings are unanswered, so a second pass sends nothing.
    EXPECT_EQ(engine.calls.size(), 2u);

    // A failed listing frees its browser too.
    engine.fail(0, "not allowed");
    // Chrome's listing is still out. The next pass therefore asks Safari alone and makes three
    // calls, not four.
    EXPECT_TRUE(blocker.isEnforcing());
    blocker.enforce();
    ASSERT_EQ(engine.calls.size(), 3u);
    EXPECT_TRUE(engine.calls[2].script.startsWith("tell application \"Safari\""));
}

TEST_F(BlockerFixture, RedirectsBlockedTabsOfAReplyAndCountsCarriedOutRedirects) {
    settings.set(key::focusBlocklist, QStringList{"youtube.com", "reddit.com"});
    blocker.enforce();
    int changes = 0;
    QObject::connect(&blocker, &WebsiteBlocker::changed, [&] { ++changes; });
    // Three of these lines lead to a redirect. The blocked page itself, an unlisted host, a blank
    // line, a window that is no number, a line of two fields and an address without a host are
    // passed over. In the line for window 2, tab 7 the spaces and the plus sign are accepted, and
    // the separator inside the address does not spoil it. The last line shows that the host is
    // lowered before matching.
    engine.reply(0, "1|~|1|~|https://www.youtube.com/watch?v=1\n"
                    "1|~|2|~|" + page + "\n"
                    "\n"
                    "1|~|3|~|https://example.org/\n"
                    "x|~|4|~|https://reddit.com/\n"
                    "1|~|5\n"
                    "1|~|6|~|missing value\n"
                    " 2 |~|+7|~|https://old.reddit.com/r|~|tail\n"
                    "2|~|8|~|https://YouTube.com/\n");

    // Leaves out call 0, the listing, so redirects[0] is call 1 for the replies below.
    QStringList redirects = engine.scripts().mid(1);
    ASSERT_EQ(redirects.size(), 3);
    EXPECT_EQ(redirects[0], WebsiteBlocker::redirectScript("Safari", 1, 1, page));
    EXPECT_EQ(redirects[1], WebsiteBlocker::redirectScript("Safari", 7, 2, page));
    EXPECT_EQ(redirects[2], WebsiteBlocker::redirectScript("Safari", 8, 2, page));
    // Sending a redirect does not count it yet.
    EXPECT_EQ(blocker.blockedCount(), 0);

    engine.reply(1, "");
    engine.fail(2, "refused");
    engine.reply(3, "");
    // The refused redirect is left out of the count and sends no change signal either.
    EXPECT_EQ(blocker.blockedCount(), 2);
    EXPECT_EQ(blocker.lastBlockedHost(), "youtube.com");
    EXPECT_EQ(changes, 2);
}

TEST_F(BlockerFixture, LateRepliesChangeNothing) {
    blocker.enforce();
    active = false;
    // The session ended while the listing was out, so its blocked tab is left alone. The reply
    // still frees the browser, or the pass below could not list it again.
    engine.reply(0, "1|~|1|~|https://youtube.com/\n");
    EXPECT_EQ(engine.calls.size(), 1u);

    // A redirect of an earlier interval does not count in the next one.
    active = true;
    blocker.enforce();
    engine.reply(1, "1|~|1|~|https://youtube.com/\n");
    ASSERT_EQ(engine.calls.size(), 3u);
    // Comes between sending the redirect and its answer, so the answer belongs to counts that have
    // been cleared.
    blocker.resetCounts();
    engine.reply(2, "");
    EXPECT_EQ(blocker.blockedCount(), 0);
    EXPECT_EQ(blocker.lastBlockedHost(), std::nullopt);
}

TEST(WebsiteBrowsers, InstalledOnesNeedTheEngine) {
    FakeScriptEngine engine;
    FakeBrowserTabs tabs;
    tabs.installed = {"company.thebrowser.Browser", "com.apple.Safari", "org.mozilla.firefox"};
    // Listed in the blocker's own order, not in that of the installed list; Firefox is left out as
    // unsupported.
    EXPECT_EQ(WebsiteBlocker::supportedInstalledBrowsers(tabs, engine), (QStringList{"Safari", "Arc"}));
    engine.available = false;
    EXPECT_TRUE(WebsiteBlocker::supportedInstalledBrowsers(tabs, engine).isEmpty());
}

} // namespace
} // namespace tw::test
