/*
 * Checks the focus page: its status line, ring, preset chips, countdown and blocklist. The fixture
 * builds a real FocusManager on faked ports and a manual queue, and page() draws the view at a
 * fixed size. Clicks on the page start, extend or stop the session. Changes in the manager or the
 * settings mark the page for a rebuild, which shows after the queue is advanced. Several tests
 * also render images of the states they reach.
 */
#include "agenda/focus_manager.h"
#include "agenda/focus_music_control.h"
#include "core/settings.h"
#include "platform/manual_main_queue.h"
#include "support/fake_app_windows.h"
#include "support/fake_browser_tabs.h"
#include "support/fake_script_engine.h"
#include "support/fake_shortcut_runner.h"
#include "support/fake_view_model_directory.h"
#include "support/memory_defaults_store.h"
#include "support/on_settings_change.h"
#include "support/render_on_black.h"
#include "support/temp_home.h"
#include "views/focus/focus_view.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

using namespace tw::ui;

// Reports silence whatever is asked of it, so a session under test finds no playing music to act
// on.
struct QuietMusic final : MusicControl {
    bool isPlaying() const override { return false; }
    void togglePlayPause() override {}
};

// The focus page on a focus manager whose ports are all faked.
struct FocusViewTest : ::testing::Test {
    TempHome home;
    MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
    ManualMainQueue queue;
    ListedViewModels notches;
    QuietMusic music;
    FakeShortcutRunner shortcuts;
    FakeAppWindows appWindows;
    FakeScriptEngine engine;
    FakeBrowserTabs browsers;
    // Declared last, so it is built after the ports handed to it and destroyed before them. Moving
    // it up would pass in members that do not exist yet.
    FocusManager focus{{settings, queue, notches, music, shortcuts, appWindows, engine, browsers,
                        home.cache() + "/blocked.html"}};

    std::unique_ptr<TestHost> page() {
        // Text is measured by Qt, so line breaks and cuts depend on real font widths within 646 ×
        // 150. The builder reads the manager and the settings afresh at each build; the page must
        // therefore not outlive the fixture.
        auto h = std::make_unique<TestHost>(
            queue, [this](BuildContext& c) { return FocusView::view(c, focus, settings).frame(646, 150); },
            QSizeF(646, 150), std::make_shared<QtTextMeasurer>());
        // The signal only marks the page as out of date. A test has to call advance() before it
        // reads the new texts. Qt drops this connection when the host is destroyed.
        QObject::connect(&focus, &FocusManager::changed, &h->host(), &ViewHost::setNeedsRebuild);
        test::onSettingsChange(settings, h->host(), [host = &h->host()] { host->setNeedsRebuild(); });
        h->advance(0);
        return h;
    }
    // Some tests end with a session still running. Stopping it here happens while the ports are
    // still alive, since a destructor's body runs before its members are destroyed.
    ~FocusViewTest() override {
        if (focus.isActive()) focus.stop();
    }
};

// The table fixes which sentence wins. With blocking off, neither the browsers nor scripting
// matter. With blocking on, a system that cannot script browsers is named before the lack of an
// installed one, as the last row shows with an empty list and scripting unavailable.
TEST_F(FocusViewTest, StatusLineSaysWhatBlockingWillDo) {
    struct Case {
        bool blocking;
        QStringList entries, browsers;
        bool scriptable;
        const char* expected;
    };
    const Case cases[] = {
        {false, {"a.com"}, {"Firefox"}, true, "Website blocking is off — this is just a timer."},
        {false, {"a.com"}, {}, false, "Website blocking is off — this is just a timer."},
        {true, {"a.com"}, {}, true, "1 sites on the blocklist, but no supported browser is installed."},
        {true, {"a.com"}, {"Firefox"}, true, "Blocks 1 site in Firefox."},
        {true, {"a.com", "b.org", "c.net"}, {"Firefox", "Chromium"}, true, "Blocks 3 sites in Firefox, Chromium."},
        {true, {"a.com", "b.org"}, {}, false,
         "2 sites on the blocklist, but no browser can be scripted on this system, so none is blocked."},
    };
    for (const Case& c : cases) {
        settings.set(key::focusBlockWebsites, c.blocking);
        settings.set(key::focusBlocklist, c.entries);
        EXPECT_EQ(FocusView::statusLine(settings, c.browsers, c.scriptable), c.expected);
    }
    settings.set(key::focusBlockWebsites, true);
    settings.set(key::focusBlocklist, QStringList{"a.com", "b.org", "c.net"});
    // Goes through the page as well, to show that it passes the manager's own browsers to the
    // status line. The fakes offer none here, while scripting counts as available.
    auto h = page();
    EXPECT_EQ(h->find("focus.status")->data().text(), "3 sites on the blocklist, but no supported browser is installed.");
}

// As on Linux: no browser can be scripted, so nothing is blocked. The pane
// says so, idle and during a session, instead of "Blocking 9" with the list.
TEST_F(FocusViewTest, WhereNoBrowserCanBeScriptedThePaneSaysNothingIsBlocked) {
    // Set before the page is built. The blocklist is left at its default, which is where the 9 in
    // the texts comes from.
    engine.available = false;
    settings.set(key::focusBlockWebsites, true);
    auto h = page();
    EXPECT_EQ(h->find("focus.status")->data().text(),
              "9 sites on the blocklist, but no browser can be scripted on this system, so none is blocked.");
    // Run once idle and once during a session, because both must say the same. ASSERT_TRUE leaves
    // only this lambda, but that is enough to keep the find() below it from being followed into a
    // missing hint.
    const auto checkPanel = [&] {
        EXPECT_TRUE(h->texts().contains("Not blocked here"));
        EXPECT_FALSE(h->texts().contains("Blocking"));
        EXPECT_TRUE(h->findAll("focus.blocklist.row").empty());
        ASSERT_TRUE(h->exists("focus.blocklist.hint"));
        EXPECT_EQ(h->find("focus.blocklist.hint")->data().text(),
                  "No browser can be scripted on this system, so no site is blocked. The list stays in Settings.");
        EXPECT_EQ(h->find("focus.blocklist.count")->data().text(), "9");
        EXPECT_EQ(h->find("focus.blocklist.count")->data().accessibility->name, "9 sites on the blocklist")
            << "a bare number says nothing to a listener";
        // The whole hint shows inside the pane.
        EXPECT_LE(h->frame("focus.blocklist.hint").bottom(), 150.01);
        // U+2026 is the ellipsis. Its absence from the laid out lines means that the hint is shown
        // whole, which its full text alone would not prove.
        for (const QString& line : h->find("focus.blocklist.hint")->lines) EXPECT_FALSE(line.contains(QChar(0x2026)));
    };
    checkPanel();
    // All of it within its two lines, nothing cut.
    for (const QString& line : h->find("focus.status")->lines) EXPECT_FALSE(line.contains(QChar(0x2026))) << line.toStdString();
    renderOnBlack(*h, "focus_idle_unblocked");
    renderOnBlack(*h, "focus_idle_unblocked_1x", 1.0);

    h->clickOn("focus.chip.25");
    ASSERT_TRUE(focus.isActive());
    h->advance(0);
    checkPanel();
    renderOnBlack(*h, "focus_running_unblocked");
    renderOnBlack(*h, "focus_running_unblocked_1x", 1.0);
}

TEST_F(FocusViewTest, RingStartsAndStopsWithTheDefaultLength) {
    // 20 is not among the presets, so the ring must take its length from the setting and no chip
    // may look chosen.
    settings.set(key::focusDefaultMinutes, qint64(20));
    auto h = page();
    EXPECT_TRUE(h->texts().contains("20m"));
    EXPECT_EQ(h->toolTip("focus.ring"), "Start a focus session");
    // No preset is the default: none has the primary look.
    for (int m : FocusView::standardPresets) {
        // Red is opaque, so a chip without a recorded fill would come back with alpha 1 and fail
        // the check below.
        const QColor fill = h->host().presentation().color(*h->find(QStringLiteral("focus.chip.%1.fill").arg(m)), ui::Animated::fill, Qt::red);
        EXPECT_LT(fill.alphaF(), 0.5) << m;
    }

    h->clickOn("focus.ring");
    ASSERT_TRUE(focus.isActive());
    // The manager counts in seconds: 20 × 60 = 1200, with one second of slack.
    EXPECT_NEAR(focus.remaining(), 20 * 60, 1);
    h->advance(0);
    EXPECT_TRUE(h->texts().contains("Focusing"));
    EXPECT_EQ(h->toolTip("focus.ring"), "Stop the focus session");
    EXPECT_TRUE(h->find("focus.endsAt")->data().text().startsWith("Ends at "));
    {
        // Written as the clock readout writes a time: "3:45 PM".
        const QLocale before;
        // The American locale is in force for this one call. The pattern then asks for an hour
        // without a leading zero, two digits of minutes and AM or PM.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString endsAt = FocusView::endsAtText(focus);
        QLocale::setDefault(before);
        EXPECT_TRUE(QRegularExpression("^Ends at [1-9][0-2]?:[0-5][0-9] [AP]M$").match(endsAt).hasMatch())
            << endsAt.toStdString();
    }

    // Extend adds five minutes to the end; the ring's arc follows the progress.
    const Seconds end = *focus.endDate();
    h->clickOn("focus.extend");
    EXPECT_NEAR(*focus.endDate() - end, 300, 1e-6);
    h->advance(60);
    // Zero is the answer when nothing is recorded for the arc, so the check fails both for an arc
    // that did not move and for one that is missing.
    EXPECT_GT(h->host().presentation().value(h->find("focus.ring.arc")->identity, ui::Animated::paint, {0})[0], 0);
    renderOnBlack(*h, "focus_running");

    h->clickOn("focus.ring");
    EXPECT_FALSE(focus.isActive());
}

// Every number the pane shows is in the locale's digits, like the time at
// which the session ends, before and during a session.
TEST_F(FocusViewTest, EveryNumberIsInTheLocalesDigits) {
    const QLocale before;
    // Changed before the page is built, and restored after the inner block has destroyed it. No
    // build of the page can then fall under the other locale.
    QLocale::setDefault(QLocale("ar_EG"));
    settings.set(key::focusBlockWebsites, true);
    settings.set(key::focusBlocklist, QStringList{"news.example", "video.example"});
    QStringList idle, running;
    {
        auto h = page();
        idle = h->texts();
        focus.start(25);
        // 62 seconds into 25 minutes, the countdown has both minutes and seconds to write in the
        // locale's digits.
        h->advance(62);
        running = h->texts();
    }
    // 24 × 60 + 5 is 1445 seconds. The compact form drops the 5 seconds and gives 24m, not 25m.
    const QString collapsed = FocusManager::formatCompactRemaining(24 * 60 + 5);
    QLocale::setDefault(before);
    EXPECT_TRUE(idle.contains(QStringLiteral("٢٥m"))) << idle.join('|').toStdString();
    EXPECT_TRUE(idle.contains(QStringLiteral("٢"))) << "the blocklist's count";
    EXPECT_TRUE(running.indexOf(QRegularExpression("^[\\x{0660}-\\x{0669}]+:[\\x{0660}-\\x{0669}]{2}$")) >= 0)
        << running.join('|').toStdString();
    EXPECT_EQ(collapsed, QStringLiteral("٢٤m"));
    // Goes over the texts of both states, so a single figure left in 0 to 9 anywhere on the page
    // fails. The letter m after the minutes is allowed.
    for (const QString& text : idle + running)
        EXPECT_FALSE(text.contains(QRegularExpression("[0-9]"))) << text.toStdString();
}

TEST_F(FocusViewTest, StopChipIsRedAndStopsTheSession) {
    auto h = page();
    h->clickOn("focus.chip.25");
    ASSERT_TRUE(focus.isActive());
    h->advance(0);
    // Black is returned for a missing fill. It has no red in it, so the first check fails instead
    // of passing by chance.
    const QColor stop = h->host().presentation().color(*h->find("focus.stop.fill"), ui::Animated::fill, Qt::black);
    EXPECT_GT(stop.red(), 200);
    EXPECT_LT(stop.green(), 100);
    h->clickOn("focus.stop");
    EXPECT_FALSE(focus.isActive());
}

TEST_F(FocusViewTest, BlocklistShowsItsFirstFiveEntries) {
    struct Case {
        bool blocking;
        int entries;
        int rows;
        const char* more; // "" when there is no overflow line
        bool hint;
    };
    // The rows sit on the edges of the limit: 5 entries fit with no extra line, 6 show five and
    // "+1 more". An empty list shows the hint and a count of 0. With blocking off, the 3 entries
    // are hidden, and the count with them.
    const Case cases[] = {{true, 5, 5, "", false}, {true, 6, 5, "+1 more", false}, {true, 0, 0, "", true},
                          {false, 3, 0, "", true}};
    for (const Case& c : cases) {
        QStringList list;
        for (int i = 0; i < c.entries; ++i) list << QStringLiteral("site%1.example").arg(i);
        settings.set(key::focusBlockWebsites, c.blocking);
        settings.set(key::focusBlocklist, list);
        auto h = page();
        EXPECT_EQ(int(h->findAll("focus.blocklist.row").size()), c.rows) << c.entries;
        // An empty C string starts with the zero character, so its first character tells whether
        // an overflow line is expected.
        EXPECT_EQ(h->exists("focus.blocklist.more"), *c.more != 0);
        if (*c.more) {
            EXPECT_EQ(h->find("focus.blocklist.more")->data().text(), c.more);
        }
        EXPECT_EQ(h->exists("focus.blocklist.hint"), c.hint);
        EXPECT_EQ(h->texts().contains("Blocking off"), !c.blocking);
        EXPECT_EQ(h->exists("focus.blocklist.count"), c.blocking);
        if (c.blocking && c.entries == 0) {
            EXPECT_EQ(h->find("focus.blocklist.count")->data().text(), "0");
        }
        if (c.entries == 6) renderOnBlack(*h, "focus_blocklist_overflow");
    }

    // A host too long for its row keeps its start and its end.
    const QString host = "news.a-very-long-subdomain-of-a-tracking-heavy-site.example.com";
    settings.set(key::focusBlockWebsites, true);
    settings.set(key::focusBlocklist, QStringList{host});
    auto h = page();
    Element* row = h->find("focus.blocklist.row");
    ASSERT_NE(row, nullptr);
    QString shown;
    // shownText is the text as drawn, after any cut, whereas data().text() elsewhere in these
    // tests gives the text as it was set.
    row->forEach([&](Element& e) {
        if (e.kind() == NodeKind::text) shown = e.shownText;
    });
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    // Also covers a host that was not cut at all: indexOf() then gives -1 and the test stops here.
    // At least four characters must remain before the ellipsis and four after it.
    ASSERT_GT(cut, 3) << shown.toStdString();
    EXPECT_LT(cut, shown.size() - 4) << shown.toStdString();
    EXPECT_TRUE(host.startsWith(shown.left(cut)));
    // cut + 1 skips the ellipsis itself. What is left on either side must be an unchanged start
    // and end of the host, so that the registered name stays readable.
    EXPECT_TRUE(host.endsWith(shown.mid(cut + 1)));
    EXPECT_TRUE(shown.endsWith("example.com"));
    renderOnBlack(*h, "focus_blocklist_middle");
}

} // namespace
} // namespace tw::test
