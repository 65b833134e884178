/*
 * Drives the open notch through its root view: the tabs offered, the header around the camera gap,
 * the change of pages, the home page's columns and the keyboard focus. The fixture joins a real
 * view model on a fake screen to the inherited music manager, and hands pages and callbacks to the
 * view in `parts` and `env`. Tests set these up first and then call openNotch(), which opens the
 * model and gives the opening time to run. After that, signals from the model, the music and the
 * settings mark the host for a rebuild, so a test mostly has to advance the time before it reads
 * the tree.
 */
#include "notch/notch_view_model.h"
#include "support/fake_screens.h"
#include "support/music_manager_fixture.h"
#include "support/on_settings_change.h"
#include "support/render_on_black.h"
#include "support/test_host.h"
#include "views/content_view.h"
#include "views/open/open_notch_view.h"
#include "views/open/tab_chip.h"

#include <gtest/gtest.h>

namespace tw {
// Tabs print by name in failure messages.
inline void PrintTo(NotchTab tab, std::ostream* os) { *os << rawValue(tab).toStdString(); }
} // namespace tw

namespace tw::test {
namespace {

using namespace tw::ui;
using Tabs = std::vector<NotchTab>;

// A page made of one text whose test tag is the same name, so exists("focus") tells whether that
// page is in the tree. The name is captured as a pointer and must outlive the builder; the callers
// pass string literals.
ContentBuilder pane(const char* name) {
    return [name](BuildContext&, const NotchEnvironment&) { return text(name, 13).testTag(name); };
}

class OpenNotchTest : public MusicManagerTest {
protected:
    FakeScreens screens;
    // A real view model: the open notch reads its sizes and state.
    std::unique_ptr<NotchViewModel> left;
    OpenNotchTest() {
        screens.setScreens({FakeScreens::plain("A", 1, {0, 0, 1920, 1080})});
        // Held in a local so that the pointer to the first screen stays good while the view model
        // is constructed.
        const auto list = screens.screens();
        left = std::make_unique<NotchViewModel>(&list[0], NotchViewModel::Dependencies{settings, queue, notifications, screens});
        sources.available = {MediaControllerType::browser};
        // From here `parts` and `env` hold pointers and callbacks into the fixture, so a host
        // built from them must not outlive it. The hosts are locals of the tests, which end first.
        parts.music = &music;
        parts.openSettings = [this] { ++settingsShown; };
        parts.battery = [this] { return battery; };
        battery.level = 0.76;
        battery.percentageText = "76%";
        battery.indicatorColor = QColor(60, 200, 90);
        env.viewModel = left.get();
        env.settings = &settings;
    }
    // The root view of one notch, opened, with the open notch as its content.
    std::unique_ptr<TestHost> openNotch() {
        // The model is opened and given a second of queue time before the host exists, so the
        // first build already sees the open state and size.
        left->open();
        queue.advance(1);
        auto h = std::make_unique<TestHost>(
            queue,
            [this](BuildContext& c) {
                // Filled from the model again at each build. The host keeps no copy of its own, so
                // a rebuild is enough to show a new state or size.
                ContentView::Inputs in;
                in.notchState = left->notchState();
                in.contentSize = left->contentSize();
                in.topCornerRadius = left->topCornerRadius();
                in.bottomCornerRadius = left->bottomCornerRadius();
                in.openContent = OpenNotchView::builder(parts);
                in.environment = env;
                return ContentView::body(in, settings, c);
            },
            QSizeF(notchPanelSize), std::make_shared<QtTextMeasurer>());
        // The host is the receiver, so Qt drops these connections when it is destroyed. The home
        // page test relies on that: it builds four hosts in turn on one model.
        QObject::connect(left.get(), &NotchViewModel::changed, &h->host(), &ViewHost::setNeedsRebuild);
        QObject::connect(&music, &MusicManager::changed, &h->host(), &ViewHost::setNeedsRebuild);
        test::onSettingsChange(settings, h->host(), [host = &h->host()] { host->setNeedsRebuild(); });
        h->advance(0);
        h->advance(0.6);
        return h;
    }
    // With home, which needs no entry here, this makes five tabs. A test that wants four switches
    // the game off.
    void allPages() {
        parts.pages = {{NotchTab::shelf, pane("shelf")},
                       {NotchTab::clipboard, pane("clipboard")},
                       {NotchTab::focus, pane("focus")},
                       {NotchTab::game, pane("game")}};
    }

    OpenNotchParts parts;
    NotchEnvironment env;
    BatteryReading battery;
    int settingsShown = 0;
};

TEST_F(OpenNotchTest, AvailableTabsFollowTheSwitchesAndFocus) {
    struct Case {
        const char* name;
        QVariant shelf, clipboard, game;
        bool focus;
        Tabs expected;
    };
    using T = NotchTab;
    // An empty variant stands for no stored choice, which leaves a tab on. Text in the game's
    // switch does not count as off, so "no" still offers the game. A focus session takes the game
    // away, while home and focus have no switch and are in each row.
    const Case cases[] = {
        {"defaults", {}, {}, {}, false, {T::home, T::shelf, T::clipboard, T::focus, T::game}},
        {"all off", false, false, false, false, {T::home, T::focus}},
        {"game stored as text", {}, {}, QStringLiteral("no"), false, {T::home, T::shelf, T::clipboard, T::focus, T::game}},
        {"focus session", {}, {}, {}, true, {T::home, T::shelf, T::clipboard, T::focus}},
        {"shelf off", false, {}, {}, false, {T::home, T::clipboard, T::focus, T::game}},
    };
    for (const Case& c : cases) {
        // The three keys are written for each case, empty values included, so a false from "all
        // off" does not reach the next row.
        for (auto [key, value] : {std::pair{key::shelfEnabled.key(), c.shelf},
                                  std::pair{key::clipboardHistoryEnabled.key(), c.clipboard},
                                  std::pair{key::showGame.key(), c.game}}) {
            store.setValue(key, value);
        }
        EXPECT_EQ(availableTabs(settings, c.focus), c.expected) << c.name;
    }
}

TEST_F(OpenNotchTest, OnlyTabsWithAPaneGetAChip) {
    // No pages are registered here. The settings alone would allow five tabs, as the test above
    // shows, but a chip also needs a page behind it, and only home has one.
    auto h = openNotch();
    EXPECT_TRUE(h->exists(TabChip::tag(NotchTab::home)));
    for (NotchTab t : {NotchTab::shelf, NotchTab::clipboard, NotchTab::focus, NotchTab::game})
        EXPECT_FALSE(h->exists(TabChip::tag(t))) << rawValue(t).toStdString();
    // One chip of fewer than five: the selected one shows its label.
    EXPECT_TRUE(h->texts().contains("Home"));
    renderOnBlack(*h, "open_notch_home_empty");
}

TEST_F(OpenNotchTest, HeaderLeavesTheCameraGapAndIsNeverLowerThanThirty) {
    auto h = openNotch();
    const QRectF gap = h->frame("header.gap");
    const QRectF body = h->frame("notch.body");
    EXPECT_NEAR(gap.width(), left->closedNotchSize().width(), 1e-6);
    EXPECT_NEAR(gap.center().x(), body.center().x(), 0.5);
    // The header is as high as the closed notch but at least 30: a closed height of 24 would give
    // 30, one of 38 would give 38.
    EXPECT_NEAR(h->frame("header").height(), std::max(left->closedNotchSize().height(), 30.0), 1e-6);
    // Nothing of the chips or the controls lies under the camera.
    EXPECT_LE(h->frame("header.chips").right(), gap.left() + 1e-6);
    EXPECT_GE(h->frame("header.controls").left(), gap.right() - 1e-6);
    EXPECT_GE(h->frame("battery.pill").left(), gap.right());
    EXPECT_LE(h->frame("header.gear").right(), body.right() - OpenNotchView::sidePadding + 1e-6);
}

TEST_F(OpenNotchTest, ChipLabelsAndSwitchingTabs) {
    allPages();
    store.setValue(key::showGame.key(), false); // four chips
    auto h = openNotch();
    QStringList labels;
    // Picks out the chip labels, since texts() returns the other texts as well. The pages made by
    // pane() are named in lower case, so "shelf" is not mistaken for the label "Shelf".
    for (const QString& t : h->texts())
        if (t == "Home" || t == "Shelf" || t == "Clipboard" || t == "Focus") labels << t;
    EXPECT_EQ(labels, QStringList{"Home"});
    renderOnBlack(*h, "open_notch_four_chips");

    h->clickOn(TabChip::tag(NotchTab::focus));
    EXPECT_EQ(left->currentTab(), NotchTab::focus);
    // A short step, to read the change half done: the new page is in the tree but not yet opaque.
    // A second later the old page must be gone from the tree, not merely transparent.
    h->advance(0.05);
    // The old page fades out while the new one fades in.
    EXPECT_TRUE(h->exists("focus"));
    EXPECT_LT(h->opacity("page.Focus"), 1);
    h->advance(1);
    EXPECT_FALSE(h->exists("page.Home"));
    EXPECT_NEAR(h->opacity("page.Focus"), 1, 1e-6);
    EXPECT_TRUE(h->texts().contains("Focus"));
    EXPECT_FALSE(h->texts().contains("Home"));

    // Five chips: no label unless the setting asks for every one.
    store.setValue(key::showGame.key(), QVariant());
    // The value was cleared in the store directly, so the test asks for the rebuild itself. Tests
    // that go through settings.set() leave that to the connection made in openNotch().
    h->host().rebuild();
    h->advance(0.1);
    EXPECT_FALSE(h->texts().contains("Focus"));
}

TEST_F(OpenNotchTest, LabelsShowWhereTheyFitBesideTheGapAndGiveWayToSymbolsWhereNot) {
    allPages();
    settings.set(key::tileShowLabels, true);
    // Five labelled chips need more than the room beside the camera: symbols only.
    auto h = openNotch();
    h->advance(0.1);
    for (const char* label : {"Home", "Shelf", "Clipboard", "Focus", "Game"}) EXPECT_FALSE(h->texts().contains(label)) << label;
    // Dropping the labels has to be enough: the last of the five chips must still end before the
    // camera gap.
    EXPECT_LE(h->frame(TabChip::tag(NotchTab::game)).right(), h->frame("header.gap").left());
    EXPECT_LE(h->frame("header.chips").right(), h->frame("header.gap").left() + 1e-6);
    renderOnBlack(*h, "open_notch_labels_do_not_fit");

    // Home and focus alone fit with their labels.
    for (const auto& k : {key::shelfEnabled, key::clipboardHistoryEnabled, key::showGame}) settings.set(k, false);
    // The notch stays open across these changes, so the labels must come back without a new host
    // or a second opening.
    h->advance(0.1);
    h->advance(0.1);
    EXPECT_TRUE(h->texts().contains("Home"));
    EXPECT_TRUE(h->texts().contains("Focus"));
    renderOnBlack(*h, "open_notch_two_labels");
}

TEST_F(OpenNotchTest, GearShowsTheSettingsAndClosesTheNotch) {
    auto h = openNotch();
    h->clickOn("header.gear");
    // The settings callback runs within the click itself, whereas the closing is checked after a
    // second of queue time.
    EXPECT_EQ(settingsShown, 1);
    queue.advance(1);
    EXPECT_EQ(left->notchState(), NotchState::closed);

    settings.set(key::settingsIconInNotch, false);
    settings.set(key::showBatteryIndicator, false);
    // The gear has closed the model, so openNotch() opens it again for a second host, built with
    // both switches off.
    auto h2 = openNotch();
    EXPECT_FALSE(h2->exists("header.gear"));
    EXPECT_FALSE(h2->exists("battery.pill"));
}

TEST_F(OpenNotchTest, HomePageHoldsArtworkPlayerAndTheOptionalColumns) {
    TrackInfo t = reading("Northern Line", true);
    t.duration = 245;
    t.elapsed = 61;
    t.bundleIdentifier = QStringLiteral("org.example.Player");
    music.injectPreviewTrack(t);
    parts.calendar = pane("agenda");
    parts.mirror = pane("mirror");
    struct Case {
        bool calendar, mirror;
    };
    // Both panes are registered throughout, so the two settings alone decide whether each column
    // exists. With both shown the room is tightest, and the artwork must still be 90 points square
    // and the player at least its minimum width.
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
        settings.set(key::showCalendar, c.calendar);
        settings.set(key::showMirror, c.mirror);
        auto h = openNotch();
        EXPECT_EQ(h->exists("agenda"), c.calendar);
        EXPECT_EQ(h->exists("mirror"), c.mirror);
        const QRectF art = h->frame("artwork"), player = h->frame("player");
        EXPECT_EQ(art.size(), QSizeF(90, 90));
        EXPECT_NEAR(player.left() - art.right(), 14, 1e-6);
        EXPECT_GE(player.width(), NotchHomeView::playerMinimumWidth);
        // The row starts 10 points down and sits in the middle of the page.
        const QRectF home = h->frame("home"), page = h->frame("page.Home");
        EXPECT_NEAR(art.top() - home.top(), 10, 1e-6);
        EXPECT_NEAR(home.center().y(), page.center().y(), 0.5);
        EXPECT_NEAR(page.top(), h->frame("header").bottom(), 1e-6);
        // Everything stays inside the open body.
        EXPECT_LE(h->frame("player.transport").bottom(), h->frame("notch.body").bottom() - OpenNotchView::bottomPadding + 0.5);
        EXPECT_TRUE(h->texts().contains("Northern Line"));
        if (!c.calendar && !c.mirror) renderOnBlack(*h, "open_notch_home_playing");
    }
}

TEST_F(OpenNotchTest, TheKeyboardStartsOnTheCurrentTabsChipAndTabsOnToThePlayer) {
    TrackInfo t = reading("Northern Line", true);
    t.duration = 245;
    t.elapsed = 61;
    music.injectPreviewTrack(t);
    // The injected track gives the player something to show, but Space is checked by the command
    // that reaches a source, so a controller has to be running too.
    music.activateController();
    allPages();
    auto h = openNotch();
    ViewHost& host = h->host();
    // Gives the tag of the focused element, or an empty string when nothing is focused. It looks
    // the element up at each call, so no pointer is held across a rebuild.
    const auto focused = [&] {
        Element* e = host.find(host.focusedControl());
        return e ? e->data().tag : QString();
    };
    host.beginKeyboardNavigation();
    EXPECT_EQ(focused(), TabChip::tag(NotchTab::home));
    // The ring shows just above the chip, in white on the black notch.
    const QRectF chip = h->frame(TabChip::tag(NotchTab::home));
    EXPECT_GT(pixelAt(renderOnBlack(*h, "keyboard_focus_chip_2x"), {chip.center().x(), chip.top() - 3}).lightness(), 170);
    renderOnBlack(*h, "keyboard_focus_chip_1x", 1);

    // Left and Right go along the chips; the tab changes only when chosen.
    const Tabs tabs = OpenNotchView::offeredTabs(env, parts);
    // tabs[1] is read below, so with fewer than two tabs the test has to stop here.
    ASSERT_GE(tabs.size(), 2u);
    h->pressKey(Qt::Key_Right);
    EXPECT_EQ(focused(), TabChip::tag(tabs[1]));
    h->pressKey(Qt::Key_Left);
    EXPECT_EQ(focused(), TabChip::tag(NotchTab::home));
    EXPECT_EQ(left->currentTab(), NotchTab::home);

    // Tab goes on past the chips to the player's buttons; Space plays.
    QStringList order;
    // At most 20 presses: if focus never reaches the button, the test ends with the list of tags
    // it passed instead of looping on.
    for (size_t i = 0; i < 20 && focused() != "player.playPause"; ++i) {
        h->pressKey(Qt::Key_Tab);
        order << focused();
    }
    ASSERT_EQ(focused(), "player.playPause") << order.join(", ").toStdString();
    // The last entry is the play button at size − 1, so size − 2 means that "previous" is the stop
    // just before it.
    EXPECT_EQ(order.indexOf("player.previous"), order.size() - 2);
    h->advance(1);
    const QRectF play = h->frame("player.playPause");
    EXPECT_GT(pixelAt(renderOnBlack(*h, "keyboard_focus_play_2x"), {play.center().x(), play.top() - 3}).lightness(), 170);
    renderOnBlack(*h, "keyboard_focus_play_1x", 1);
    sources.log.clear();
    h->pressKey(Qt::Key_Space);
    EXPECT_EQ(sources.log, std::vector<std::string>{"togglePlayPause Browser"});
    // Return on a chip chooses its tab.
    h->pressKey(Qt::Key_Backtab);
    while (!focused().startsWith("chip.")) h->pressKey(Qt::Key_Backtab);
    h->pressKey(Qt::Key_Return);
    EXPECT_EQ(TabChip::tag(left->currentTab()), focused());
}

} // namespace
} // namespace tw::test
