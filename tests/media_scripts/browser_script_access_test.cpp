/*
 * Checks how BrowserScriptAccess finds out whether a browser lets scripts into its pages, and how
 * it turns that on. enable() picks a running browser and sends a probe script; the test answers it
 * with "ok", "blocked" or "nowindows". A blocked browser leads on to the accessibility menu, a
 * press of the switch and a second probe after a short delay. Results are read from the outcome
 * and its message, with the fake menu's records and the refresh count showing which steps ran.
 */
#include "media/browser_media_controller.h"
#include "media/browser_script_access.h"
#include "platform/accessibility.h"
#include "platform/unavailable/unavailable_accessibility.h"
#include "platform/unavailable/unavailable_script_engine.h"
#include "script_fixture.h"

namespace tw::test {
namespace {

using Kind = BrowserScriptAccess::Outcome::Kind;

// Replies come from the public fields, which a test sets before enable(); asked and pressed record
// the menu calls as "id:View > Developer > ...".
class FakeAccessibility final : public Accessibility {
public:
    bool trusted = true;
    // Three answers are possible: no value for a menu item that does not exist, false for one that
    // is off, true for one that is on. The default of false leads to a press.
    std::optional<bool> checked = false;
    int pressError = 0;
    QStringList asked, pressed;
    bool requestTrust() override { return trusted; }
    std::optional<bool> menuItemChecked(const QString& id, const QStringList& path) override {
        asked << id + ":" + path.join(" > ");
        return checked;
    }
    int pressMenuItem(const QString& id, const QStringList& path) override {
        pressed << id + ":" + path.join(" > ");
        return pressError;
    }
};

struct AccessFixture : ScriptFixture {
    FakeAccessibility accessibility;
    int refreshes = 0;
    // Declared last because it is built from accessibility and its callback counts in refreshes;
    // it is also destroyed before both.
    BrowserScriptAccess access{{runner, apps, accessibility, queue, [this] { ++refreshes; }}};
    QString message() const { return access.outcome().message(); }
};

TEST(PageAccess, OnLinuxItSaysAtOnceThatThereIsNoAppleScript) {
    ManualMainQueue queue;
    UnavailableScriptEngine linux(queue);
    AppleScriptRunner runner(linux, queue.clock());
    FakeBrowserTabs apps;
    apps.running = {"com.google.Chrome"};
    UnavailableAccessibility accessibility;
    BrowserScriptAccess access({runner, apps, accessibility, queue, {}});
    access.enable();
    // The queue is not advanced, so the outcome must be settled before enable() returns. The zero
    // queued count below shows that no probe was left waiting in the runner.
    EXPECT_EQ(access.outcome().kind, Kind::failed);
    EXPECT_EQ(access.outcome().message(), "Page access needs AppleScript, which this system does not have.");
    EXPECT_EQ(runner.queuedCount(), 0u);
}

// The flag chooses the dialect: true gives Chrome's "execute t javascript", false gives Safari's
// "do JavaScript ... in t". The inner try swallows a tab's error, so one tab that answers is
// enough for "ok", and "blocked" means that no tab in window 1 did. The comparison covers
// whitespace as well.
TEST(PageAccess, ProbeScriptsAreExact) {
    EXPECT_EQ(BrowserScriptAccess::probeScript("Google Chrome", true), R"(tell application "Google Chrome"
    if (count of windows) is 0 then return "nowindows"
    repeat with t in tabs of window 1
        try
            if (execute t javascript "'fnok'") is "fnok" then return "ok"
        end try
    end repeat
    return "blocked"
end tell)");
    EXPECT_EQ(BrowserScriptAccess::probeScript("Safari", false), R"(tell application "Safari"
    if (count of windows) is 0 then return "nowindows"
    repeat with t in tabs of window 1
        try
            if (do JavaScript "'fnok'" in t) is "fnok" then return "ok"
        end try
    end repeat
    return "blocked"
end tell)");
}

// The payload is a browser name for alreadyOn, turnedOn and noWindows, but the whole message for
// failed.
TEST(PageAccess, MessagesOfEveryOutcome) {
    const struct {
        Kind kind;
        QString payload, message;
    } cases[] = {
        {Kind::alreadyOn, "Arc", "Arc already allows it \u2014 progress and artwork should be live."},
        {Kind::turnedOn, "Arc", "Turned on in Arc. Progress and artwork are live now."},
        {Kind::noWindows, "Arc", "Open a tab in Arc first."},
        {Kind::failed, "Broken.", "Broken."},
        {Kind::idle, "", ""},
        {Kind::working, "", "Checking\u2026"},
        {Kind::needsSafariDevelopMenu, "",
         "Safari hides the switch until its Develop menu exists. Turn on Safari \u2192 Settings \u2192 Advanced \u2192 "
         "\"Show features for web developers\", then press this again."},
        {Kind::noBrowser, "", "No supported browser is running."},
    };
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    for (const auto& c : cases) EXPECT_EQ((BrowserScriptAccess::Outcome{c.kind, c.payload}.message()), c.message);
    const BrowserScriptAccess::Outcome trust{Kind::needsAccessibility, {}};
    EXPECT_FALSE(trust.message().contains("macOS"));
}

TEST_F(AccessFixture, NoBrowserNeedsNoScript) {
    access.enable();
    EXPECT_EQ(access.outcome().kind, Kind::noBrowser);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(AccessFixture, TheFirstRunningBrowserInTableOrderIsProbed) {
    // Safari is listed first on purpose: Chrome is still probed, so the order comes from the
    // controller's browser table and not from the running list.
    apps.running = {"com.apple.Safari", "com.google.Chrome"};
    access.enable();
    EXPECT_EQ(message(), "Checking\u2026");
    EXPECT_EQ(pendingScript(), BrowserScriptAccess::probeScript("Google Chrome", true));
    answer("ok");
    EXPECT_EQ(access.outcome(), (BrowserScriptAccess::Outcome{Kind::alreadyOn, "Google Chrome"}));
    EXPECT_EQ(refreshes, 1);

    apps.running = {"com.apple.Safari"};
    access.enable();
    EXPECT_EQ(pendingScript(), BrowserScriptAccess::probeScript("Safari", false));
    answer("nowindows");
    EXPECT_EQ(message(), "Open a tab in Safari first.");
    // Neither "ok" nor "nowindows" leads to the menu; only a blocked browser needs its switch
    // looked up.
    EXPECT_TRUE(accessibility.asked.isEmpty());
}

TEST_F(AccessFixture, ABlockedBrowserHasItsSwitchPressedAndIsProbedAgain) {
    apps.running = {"com.brave.Browser"};
    access.enable();
    answer("blocked");
    EXPECT_EQ(accessibility.pressed,
              QStringList({"com.brave.Browser:View > Developer > Allow JavaScript from Apple Events"}));
    // The press alone does not count as success. The outcome stays at working until the second
    // probe replies.
    EXPECT_EQ(access.outcome().kind, Kind::working);
    // The second probe is due 0.4 s after the press: nothing is sent at 0.39 s, and the last 0.01
    // s brings it.
    queue.advance(0.39);
    EXPECT_TRUE(engine.unanswered().empty());
    queue.advance(0.01);
    answer("ok");
    EXPECT_EQ(message(), "Turned on in Brave Browser. Progress and artwork are live now.");
    EXPECT_EQ(refreshes, 1);

    access.enable();
    answer("blocked");
    queue.advance(0.4);
    // After a press, "nowindows" is reported as scripts still being refused. The same reply to a
    // first probe would ask the user to open a tab.
    answer("nowindows");
    EXPECT_EQ(message(), "The switch was clicked in Brave Browser but scripts are still refused. Reload the tab and try again.");
}

TEST_F(AccessFixture, EachWayTheSwitchCannotBePressed) {
    // Each row stops the flow at a different step: trust, then finding the menu item, then its
    // check mark, then the press. A missing item gives Safari its own advice about the Develop
    // menu, while Edge gets the menu path that was not found.
    const struct {
        const char* name;
        const char* browser;
        bool trusted;
        std::optional<bool> checked;
        int pressError;
        QString message;
    } cases[] = {
        {"not trusted", "com.google.Chrome", false, false, 0, BrowserScriptAccess::Outcome{Kind::needsAccessibility, {}}.message()},
        {"no Developer menu", "com.microsoft.edgemac", true, std::nullopt, 0,
         "Could not find View \u2192 Developer \u2192 Allow JavaScript from Apple Events in Microsoft Edge."},
        {"no Develop menu", "com.apple.Safari", true, std::nullopt, 0,
         BrowserScriptAccess::Outcome{Kind::needsSafariDevelopMenu, {}}.message()},
        {"already checked", "company.thebrowser.Browser", true, true, 0,
         "Arc says it is on, but it is still refusing scripts. Try quitting and reopening it."},
        {"press refused", "com.google.Chrome", true, false, -25204,
         "The system refused the click (error -25204). Check the desktop's accessibility settings."},
    };
    for (const auto& c : cases) {
        // One access object serves all the rows, so every field of the fake is set again each
        // round and no answer carries over from the row before.
        apps.running = {c.browser};
        accessibility.trusted = c.trusted;
        accessibility.checked = c.checked;
        accessibility.pressError = c.pressError;
        access.enable();
        // No time is advanced after this reply: each of these failures is reported without waiting
        // for a second probe.
        answer("blocked");
        EXPECT_EQ(message(), c.message) << c.name;
        // The count runs across all rows, so a refresh in any of them would show here.
        EXPECT_EQ(refreshes, 0);
    }
}

} // namespace
} // namespace tw::test
