/*
 * Checks what the collapsed notch puts left and right of its housing and how wide both sides
 * become. A table of states drives two tests: one shows the view and compares tags, frames and
 * strip, the other hands the same state straight to closedLayout, so a failure in just one of them
 * separates the view from the decision. Plain states then pin down how the 730 wide panel is
 * shared out, and the remaining tests show the view to check reported row widths, crowding,
 * clicks, fades and artwork. State is arranged first, show() builds the view from it, and
 * host->advance moves time along.
 */
#include "support/closed_fixture.h"
#include "support/render_on_black.h"
#include "views/closed/closed_layout.h"

namespace tw::test {
namespace {

using Tags = QSet<QString>;

// One row of the table. The tags and widths are compared with the shown view, the two slots with
// the computed layout, and the strip with both. Rows are filled by position, so a new or moved
// field shifts the values in the whole table.
struct SlotCase {
    const char* name;
    std::function<void(ClosedViewTest&)> arrange;
    ClosedSlot leadingSlot, trailingSlot;
    Tags leading, trailing;
    double leadingWidth, trailingWidth;
    ClosedStrip strip;
};

// Names the tag to look for in the view. For none it returns an empty text, which the caller reads
// as "no strip may exist", so a new kind of strip without a case here would be tested as if it
// were absent.
const char* stripTag(ClosedStrip strip) {
    switch (strip) {
    case ClosedStrip::drop: return "strip.drop";
    case ClosedStrip::activity: return "strip.activity";
    case ClosedStrip::peek: return "strip.peek";
    case ClosedStrip::none: break;
    }
    return "";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SlotCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest takes no spaces or punctuation in parameter names, so "no track, no widgets, no
// focus" becomes "notracknowidgetsnofocus". The result must be unique in the suite: two rows that
// differ only in punctuation would collide.
std::string caseName(const char* text) {
    std::string name;
    // The cast below keeps std::isalnum defined for characters outside ASCII, which are negative
    // where char is signed.
    for (char ch : std::string(text))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name;
}

// With the fixed measurer the clock "12:00" is 27.5 wide and the battery
// readout 30.5; the rows report 26 more (inset 12, outer margin 14).
constexpr double clockRow = 27.5 + 26, batteryRow = 30.5 + 26;

// Sets are compared whole, so the tag of the row itself is listed along with that of the widget in
// it, and an unexpected extra item fails the test.
const Tags clockRowTags{"widgets.leading", "widget.Clock"};
const Tags batteryRowTags{"widgets.trailing", "widget.Battery"};

// The first set is taken by value because unite changes the set it is called on; the shared
// constants above stay as they are.
Tags plus(Tags a, const Tags& b) { return a.unite(b); }

void noWidgets(ClosedViewTest& t) { t.settings.set(key::idleWidgetsEnabled, false); }
void music(ClosedViewTest& t) { t.playTrack(); }
void focusRuns(ClosedViewTest& t) {
    // The state is in place before the publish, so whatever reads it in response finds the running
    // session and its "25m".
    t.sources.focusState = {true, false, QStringLiteral("25m")};
    t.focus.publish(true);
}
// Ten seconds outlast the checks of the table. The fade test passes 1.4 to see the announcement
// end.
void hud(ClosedViewTest& t, double duration = 10) {
    t.vm->showExpandingView(SneakContentType::hud, 0.5, QStringLiteral("speaker.wave.2.fill"), duration);
}

class ClosedSlots : public ClosedViewTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ClosedSlots, ShowTheTableRowOfTheStateAtTheViewModelsWidths) {
    const SlotCase& c = GetParam();
    // Arranged before show(), so the view is built from the state of the row and no change has to
    // travel through it first.
    c.arrange(*this);
    show();

    EXPECT_EQ(tagsIn("closed.leading"), c.leading);
    EXPECT_EQ(tagsIn("closed.trailing"), c.trailing);
    EXPECT_DOUBLE_EQ(host->frame("closed.leading").width(), c.leadingWidth);
    EXPECT_DOUBLE_EQ(host->frame("closed.trailing").width(), c.trailingWidth);
    EXPECT_DOUBLE_EQ(host->frame("closed.housing").width(), 185);
    // The body is as wide as the row, and the housing sits in its middle
    // when the sides are equal.
    EXPECT_DOUBLE_EQ(vm->contentSize().width(), c.leadingWidth + 185 + c.trailingWidth);
    // For media with widgets this gives 85.5 + 185 + 88.5 = 359: the artwork's 32 and the clock
    // row's 53.5 on the left, the spectrum's 32 and the battery row's 56.5 on the right.
    EXPECT_DOUBLE_EQ(host->frame("notch.body").width(), vm->contentSize().width());
    const QString strip = QString::fromLatin1(stripTag(c.strip));
    if (strip.isEmpty()) EXPECT_FALSE(host->exists("closed.strip"));
    else EXPECT_TRUE(host->exists(strip));
    // The pictures are named after the row and the scale, such as "closed-widgetsonly@2x". Their
    // result is not compared here.
    for (const double scale : {1.0, 2.0})
        renderOnBlack(*host, QStringLiteral("closed-%1@%2x").arg(QString::fromStdString(caseName(c.name))).arg(scale),
                      scale);
}

// The same states, read from the view model, decide the slots without a view.
TEST_P(ClosedSlots, AreWhatTheLayoutOfTheStateNames) {
    const SlotCase& c = GetParam();
    c.arrange(*this);
    // Nothing has been shown, so no row has measured itself yet. That is why this test compares
    // kinds of slot and leaves the widths to the one above.
    const ClosedLayout layout = closedLayout(readClosedState(*vm, settings, readouts.battery()));
    EXPECT_EQ(layout.leading, c.leadingSlot);
    EXPECT_EQ(layout.trailing, c.trailingSlot);
    EXPECT_EQ(layout.strip, c.strip);
}

using S = ClosedSlot;
using Strip = ClosedStrip;

// The expected widths follow from a few numbers: a media item or the focus glyph takes 32, the
// countdown 46, and a widget row what it reports. Where a strip sets the body's width, both sides
// get half of what remains beside the housing.
INSTANTIATE_TEST_SUITE_P(
    States, ClosedSlots,
    ::testing::Values(
        SlotCase{"no track, no widgets, no focus", noWidgets, S::empty, S::empty, {}, {}, 0, 0, Strip::none},
        SlotCase{"widgets only", [](ClosedViewTest&) {}, S::widgets, S::widgets, clockRowTags, batteryRowTags,
                 clockRow, batteryRow, Strip::none},
        SlotCase{"media and widgets", music, S::mediaAndWidgets, S::mediaAndWidgets,
                 plus(clockRowTags, {"closed.artwork", "artwork.placeholder"}),
                 plus(batteryRowTags, {"closed.spectrum"}), 32 + clockRow, 32 + batteryRow, Strip::none},
        SlotCase{"only the media",
                 [](ClosedViewTest& test) {
                     // The clock and battery still have something to show, but this setting leaves
                     // them out, so both sides shrink to the 32 of the media item.
                     test.settings.set(key::closedMediaDisplay, ClosedMediaDisplay::mediaOnly);
                     test.playTrack();
                 },
                 S::media, S::media, {"closed.artwork", "artwork.placeholder"}, {"closed.spectrum"}, 32, 32,
                 Strip::none},
        SlotCase{"only widgets while playing",
                 [](ClosedViewTest& test) {
                     // The track plays on, yet slots and widths equal those of "widgets only":
                     // this setting decides, not whether there is media.
                     test.settings.set(key::closedMediaDisplay, ClosedMediaDisplay::widgetsOnly);
                     test.playTrack();
                 },
                 S::widgets, S::widgets, clockRowTags, batteryRowTags, clockRow, batteryRow, Strip::none},
        SlotCase{"focus countdown", focusRuns, S::focus, S::focus, {"closed.glyph"}, {"closed.countdown"}, 32, 46,
                 Strip::none},
        SlotCase{"focus countdown while playing",
                 [](ClosedViewTest& test) {
                     // Media and focus both want the leading side. The artwork takes the place of
                     // the glyph there, while the countdown keeps the trailing side at its 46.
                     test.playTrack();
                     focusRuns(test);
                 },
                 S::media, S::focus, {"closed.artwork", "artwork.placeholder"}, {"closed.countdown"}, 32, 46,
                 Strip::none},
        SlotCase{"drag during an announcement",
                 [](ClosedViewTest& test) {
                     // The announcement is up before the drag arrives, so this shows that the drop
                     // zone wins over it: strip and glyphs are those of the drop, and the sides
                     // are 110 instead of 65.
                     hud(test);
                     test.vm->setDragDetectorTargeting(true);
                 },
                 S::drop, S::drop, {"closed.glyph"}, {"closed.glyph"}, 110, 110, Strip::drop},
        SlotCase{"inline sneak peek keeps the idle slots",
                 [](ClosedViewTest& test) {
                     // With the inline style the peek opens no strip, so slots and widths must
                     // equal those of "media and widgets".
                     test.settings.set(key::sneakPeekStyle, SneakPeekStyle::inline_);
                     test.playTrack();
                     test.vm->showSneakPeek(SneakContentType::music, 0, {});
                 },
                 S::mediaAndWidgets, S::mediaAndWidgets, plus(clockRowTags, {"closed.artwork", "artwork.placeholder"}),
                 plus(batteryRowTags, {"closed.spectrum"}), 32 + clockRow, 32 + batteryRow, Strip::none},
        SlotCase{"standard music peek",
                 [](ClosedViewTest& test) {
                     // The peek makes the body 57.5 + 185 + 57.5 = 300 wide. The slots give up
                     // artwork and widgets but keep that width while empty.
                     test.playTrack();
                     test.vm->showSneakPeek(SneakContentType::music, 0, {});
                 },
                 S::empty, S::empty, {}, {}, 57.5, 57.5, Strip::peek},
        SlotCase{"volume change while playing: 315 wide over a 185 housing",
                 [](ClosedViewTest& test) {
                     // (315 - 185) / 2 = 65 on both sides, however wide the media and widgets were
                     // before.
                     test.playTrack();
                     hud(test);
                 },
                 S::empty, S::empty, {}, {}, 65, 65, Strip::activity},
        SlotCase{"announcement during focus keeps the focus items",
                 [](ClosedViewTest& test) {
                     // The focus items stay in place, but the announcement sets the width: 65 on
                     // both sides instead of 32 and 46.
                     focusRuns(test);
                     hud(test);
                 },
                 S::focus, S::focus, {"closed.glyph"}, {"closed.countdown"}, 65, 65, Strip::activity},
        SlotCase{"no battery: the battery side is empty", [](ClosedViewTest& test) { test.readouts.batteryState = {}; },
                 S::widgets, S::empty, clockRowTags, {}, clockRow, 0, Strip::none},
        SlotCase{"no battery and nothing else: as wide as the housing",
                 [](ClosedViewTest& test) {
                     // The right side lists the battery by default and the left is given it here,
                     // so neither side has a widget to show. Both fall to 0 and the body is
                     // exactly the 185 of the housing.
                     test.readouts.batteryState = {};
                     test.settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::battery});
                 },
                 S::empty, S::empty, {}, {}, 0, 0, Strip::none},
        SlotCase{"no battery while playing: the media alone on that side",
                 [](ClosedViewTest& test) {
                     // The extra 7 on the right stands in for the outer margin that a widget row
                     // would have brought: the bars are narrower than their 32 wide frame, and 7
                     // more leaves 14 free.
                     test.readouts.batteryState = {};
                     test.playTrack();
                 },
                 S::mediaAndWidgets, S::media, plus(clockRowTags, {"closed.artwork", "artwork.placeholder"}),
                 {"closed.spectrum"}, 32 + clockRow, 32 + 7, Strip::none},
        SlotCase{"an empty widget side while playing uses the media row",
                 [](ClosedViewTest& test) {
                     // The artwork is 20 wide in a slot of 32, which leaves 6 at its outer side; 8
                     // more makes the same margin of 14 that widgets keep.
                     test.settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{});
                     test.playTrack();
                 },
                 S::media, S::mediaAndWidgets, {"closed.artwork", "artwork.placeholder"},
                 plus(batteryRowTags, {"closed.spectrum"}), 32 + 8, 32 + batteryRow, Strip::none}),
    [](const auto& testCase) { return caseName(testCase.param.name); });

// Widths from plain states: the panel (730) leaves 545 beside a 185 housing.
TEST(ClosedLayout, SlotsShareWhatThePanelLeavesAndOnlyACutSlotLimitsItsRow) {
    // An unlimited row: the slot was not cut, so the widgets need not give way. A finite room
    // appears only in the cases where a side gets less than it wants.
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ClosedState state;
        NotchViewModel::Insets insets;
        double leadingRoom, trailingRoom;
    };
    // A state in which both rows have something to show. The wanted widths go in as
    // activityInsets, as if the rows had already reported them, so no view or measurer is needed.
    const auto state = [](NotchViewModel::Insets wanted, bool media = false) {
        ClosedState s;
        s.showsWidgets = s.leadingWidgetShown = s.trailingWidgetShown = true;
        s.widgets = {{NotchWidget::clock}, {NotchWidget::battery}};
        s.mediaActivity = media;
        s.housing = {185, 32};
        s.activityInsets = wanted;
        return s;
    };
    // The rows ask for 400 on both sides, far more than fits, so a result of 65 can come only from
    // the content width of 315. Without the hud the music peek takes its place.
    const auto announced = [&](bool hud, bool drop) {
        ClosedState s = state({400, 400});
        s.hud = hud;
        s.musicPeek = !hud;
        s.dropZone = drop;
        s.contentWidth = 315;
        return s;
    };
    // A side gives way only as far as the other leaves it no room: with 400 and 200 wanted, the
    // leading side gets 545 - 200 = 345. With 400 and 300 both exceed half, so both get 272.5. A
    // sum of exactly 545 counts as fitting. Beside a media item the row's room is 32 less than the
    // slot.
    const Case cases[] = {
        {"rows that fit keep their widths", state({100, 80}), {100, 80}, inf, inf},
        {"exactly the room left", state({300, 245}), {300, 245}, inf, inf},
        {"the wider side gives way first", state({400, 200}), {345, 200}, 345, inf},
        {"the wider trailing side gives way", state({100, 500}), {100, 445}, inf, 445},
        {"both wider than half: halves, both cut", state({400, 300}), {272.5, 272.5}, 272.5, 272.5},
        {"equal and too wide", state({300, 300}), {272.5, 272.5}, 272.5, 272.5},
        {"beside the media item the row gets the slot but for it", state({400, 200}, true), {345, 200}, 345 - 32, inf},
        {"an announcement's width, whatever the rows want", announced(true, false), {65, 65}, inf, inf},
        {"the music peek's width", announced(false, false), {65, 65}, inf, inf},
        {"a drop zone over an announcement keeps its own insets", announced(true, true), {272.5, 272.5}, 272.5, 272.5},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, as the checks below are shared by the whole list.
        SCOPED_TRACE(c.name);
        const ClosedLayout layout = closedLayout(c.state);
        EXPECT_EQ(layout.insets, c.insets);
        EXPECT_DOUBLE_EQ(layout.width, c.insets.leading + 185 + c.insets.trailing);
        EXPECT_DOUBLE_EQ(layout.leadingRowRoom, c.leadingRoom);
        EXPECT_DOUBLE_EQ(layout.trailingRowRoom, c.trailingRoom);
    }
}

// Starts with a battery that is listed but not shown on the left and an empty list on the right.
// Both sides look empty, yet only the first is flagged as taking no room.
TEST(ClosedLayout, OnlyASideWhoseListedWidgetsAllHideTakesNoRoom) {
    ClosedState s;
    s.showsWidgets = true;
    s.widgets = {{NotchWidget::battery}, {}};
    ClosedLayout layout = closedLayout(s);
    EXPECT_TRUE(layout.leadingTakesNoRoom);
    EXPECT_FALSE(layout.trailingTakesNoRoom) << "an empty list is dropped by the view model";
    EXPECT_EQ(layout.leading, ClosedSlot::empty);
    // One shown widget is enough to clear the flag and turn the slot from empty to widgets.
    s.leadingWidgetShown = true;
    layout = closedLayout(s);
    EXPECT_FALSE(layout.leadingTakesNoRoom);
    EXPECT_EQ(layout.leading, ClosedSlot::widgets);
    s.showsWidgets = false; // rows hidden as a whole report nothing
    EXPECT_FALSE(closedLayout(s).leadingTakesNoRoom);
}

TEST_F(ClosedViewTest, StoredWidgetListsSkipUnknownKinds) {
    // Written to the store as plain text, past the typed setter, so that reading the list has to
    // deal with a name it does not know. "Bogus" is dropped and the valid "CPU" after it survives.
    store.values.insert("idleRightWidgets", QStringList{"Bogus", "CPU"});
    show();
    EXPECT_EQ(tagsIn("closed.trailing"), (Tags{"widgets.trailing", "widget.CPU", "stat.symbol"}));
}

TEST_F(ClosedViewTest, RowsReportTheirWidthsTogetherAndRowsHugTheHousing) {
    settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::clock, NotchWidget::moonPhase});
    show();
    // Clock 27.5, moon 11 + 4 + 3 × 5.5, 12 between: 71 + 26.
    EXPECT_EQ(vm->measuredWidgetWidths(),
              (NotchViewModel::WidgetWidths{{NotchSide::leading, 71 + 26}, {NotchSide::trailing, batteryRow}}));
    const QRectF housing = host->frame("closed.housing");
    // The leading row ends 12 before the housing, the trailing one starts 12 after it.
    EXPECT_DOUBLE_EQ(host->frame("widget.Moon phase").right(), housing.left() - 12);
    EXPECT_DOUBLE_EQ(host->frame("widget.Battery").left(), housing.right() + 12);
    // Lists run from left to right, so the clock is the outermost widget here. The reported 97 is
    // the outer margin 14, the row 71 and the inset 12 before the housing.
    EXPECT_DOUBLE_EQ(host->frame("widget.Clock").left(), host->frame("closed.leading").left() + 14);
}

TEST_F(ClosedViewTest, ANewRowWidthReachesTheViewModelOnceForBothSides) {
    show();
    int changes = 0;
    // Connected after the first show(), whose own report would otherwise be counted.
    QObject::connect(vm.get(), &NotchViewModel::changed, [&] { ++changes; });
    settings.set(key::idleLeftWidgets, std::vector<NotchWidget>{NotchWidget::date});
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{NotchWidget::moonPhase});
    // Passes of zero length let queued work run without moving the clock. Several are needed to
    // catch a second report, one that the rebuild after the first might cause.
    for (int i = 0; i < 5; ++i) host->advance(0);
    EXPECT_EQ(changes, 1) << "one report, and the rebuild it causes reports nothing new";
    // "Mon 15 Dec  12:00" is 17 characters; the moon 11 + 4 + 16.5.
    EXPECT_EQ(vm->measuredWidgetWidths(),
              (NotchViewModel::WidgetWidths{{NotchSide::leading, 17 * 5.5 + 26}, {NotchSide::trailing, 31.5 + 26}}));
}

// Rows wider than the panel: what does not fit goes from the outer end, in
// whole widgets, and the media items stay beside the housing. Fixed widths:
// date 93.5, CPU and memory 30.5, moon 31.5, disk ("24.3 GB") 52.5, now
// playing 60, next event 125.5, weather 25, Wi-Fi ("Allow location") 91,
// battery 30.5.
TEST_F(ClosedViewTest, ACrowdedRowGivesWayFromItsOuterEndInWholeWidgets) {
    using W = NotchWidget;
    // shown and gone hold widget names without the "widget." prefix, which the loop adds.
    struct Case {
        const char* name;
        std::vector<W> left, right;
        bool music;
        QStringList shown, gone;
    };
    // The right side of the first case wants 310 and is cut to 272.5. Memory, disk, battery and
    // Wi-Fi with their gaps need 240.5 + 26 = 266.5, but the moon would add 43.5, so it goes. In
    // the second case the left wants 237.5, which leaves 307.5 of the 362.5 wanted on the right,
    // and the next event goes.
    const Case cases[] = {
        {"many on both sides, nothing playing",
         {W::nextEvent, W::nowPlaying, W::date, W::weather, W::cpu},
         {W::memory, W::disk, W::battery, W::wifi, W::moonPhase},
         false,
         {"CPU", "Weather", "Date", "Memory", "Disk", "Battery", "Wi-Fi"},
         {"Now playing", "Next event", "Moon phase"}},
        {"many on the right, music playing",
         {W::date, W::cpu, W::moonPhase}, {W::memory, W::disk, W::nowPlaying, W::nextEvent}, true,
         {"Date", "CPU", "Moon phase", "Memory", "Disk", "Now playing"}, {"Next event"}},
        {"many on the left, music playing",
         {W::nextEvent, W::nowPlaying, W::disk, W::memory}, {W::cpu, W::date, W::moonPhase}, true,
         {"Now playing", "Disk", "Memory", "CPU", "Date", "Moon phase"}, {"Next event"}},
    };
    // Taken from the test's clock instead of the system's, so the time left until the event, and
    // with it the text, is the same on each run.
    const QDateTime now = momentAt(queue.clock().now());
    sources.agendaState = {{AgendaItem{.id = "e", .title = "Design review with the whole team",
                                       .start = now.addSecs(1500), .calendarColor = Qt::green}},
                           true};
    readouts.statsState = {0.12, 0.54, 0.5, 24'300'000'000, "12%", "54%"};
    readouts.weatherState.temperatureText = "4°";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and nothing here stops the track again, so the case without
        // music has to come first.
        if (c.music) playTrack();
        settings.set(key::idleLeftWidgets, c.left);
        settings.set(key::idleRightWidgets, c.right);
        show();

        const QRectF left = host->frame("closed.leading"), housing = host->frame("closed.housing"),
                     right = host->frame("closed.trailing");
        EXPECT_LE(host->frame("closed.row").width(), notchPanelSize.width() + 1e-9);
        EXPECT_GE(host->frame("closed.row").left(), -1e-9);
        // The rows still want their whole width: the panel cuts the slot.
        const NotchViewModel::Insets wanted = vm->closedActivityInsets();
        // Guards the case itself: if the rows fitted, the checks below would pass without anything
        // having been cut.
        EXPECT_GT(wanted.leading + wanted.trailing, left.width() + right.width());
        if (c.music) {
            EXPECT_DOUBLE_EQ(host->frame("closed.artwork").right(), housing.left());
            EXPECT_DOUBLE_EQ(host->frame("closed.spectrum").left(), housing.right());
        }
        for (const QString& kind : c.shown) {
            const QString tag = QStringLiteral("widget.") + kind;
            // Asserted, not expected, because the frame of a missing widget would make the
            // position checks below meaningless.
            ASSERT_TRUE(host->exists(tag)) << kind.toStdString();
            const QRectF w = host->frame(tag);
            // Whole, with the outer margin kept free at the body's end.
            const double e = 1e-9;
            // The side is told from the position: a widget that ends at or before the housing
            // belongs to the leading slot. The margin of 14 is then checked on the outer edge
            // alone.
            if (w.right() <= housing.left())
                EXPECT_TRUE(w.left() >= left.left() + 14 - e && w.right() <= left.right() + e) << kind.toStdString();
            else
                EXPECT_TRUE(w.left() >= right.left() - e && w.right() <= right.right() - 14 + e) << kind.toStdString();
        }
        for (const QString& kind : c.gone)
            EXPECT_FALSE(host->exists(QStringLiteral("widget.") + kind)) << kind.toStdString();
    }
}

TEST_F(ClosedViewTest, AWidgetThatGaveWayDrawsNothingAndTakesNoClick) {
    showACrowdedRow();
    // The click below proves something only if the event really gave way, so the test stops here
    // if it did not.
    ASSERT_FALSE(host->exists("widget.Next event"));
    EXPECT_FALSE(host->texts().contains("in 10m"));
    // The click lands where the next event is laid out, past the slot's end:
    // it reaches the body there, which opens the notch.
    host->click({notchPanelSize.width() - 20, 16});
    // Two halves of one proof: the event was not opened, and the click was not lost either but
    // reached the body.
    EXPECT_TRUE(sources.openedItems.empty());
    EXPECT_EQ(opens, 1);
}

TEST_F(ClosedViewTest, AMediaItemAloneOnItsSideKeepsTheOuterMarginOfTheWidgetsAcross) {
    playTrack();
    struct Case {
        const char* name;
        std::vector<NotchWidget> left, right;
        const char *leftmost, *rightmost;
    };
    // The empty list leaves the media item alone on that side, while the other side shows a widget
    // and its media item. The tags name the outermost drawn item at both ends.
    const Case cases[] = {
        {"spectrum alone on the right", {NotchWidget::clock}, {}, "widget.Clock", "closed.spectrum"},
        {"artwork alone on the left", {}, {NotchWidget::battery}, "artwork.placeholder", "widget.Battery"},
    };
    // The bars are centred in the spectrum's frame.
    const auto drawn = [&](const char* tag) {
        const QRectF r = host->frame(tag);
        // Other items are measured by their frame. The spectrum's frame is wider than its bars, so
        // using it would give a margin smaller than the one that can be seen.
        if (QLatin1String(tag) != QLatin1String("closed.spectrum")) return r;
        const double w = NotchViewModel::closedSpectrumWidth;
        return QRectF(r.center().x() - w / 2, r.top(), w, r.height());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set(key::idleLeftWidgets, c.left);
        settings.set(key::idleRightWidgets, c.right);
        show();
        const QRectF body = host->frame("notch.body");
        EXPECT_DOUBLE_EQ(drawn(c.leftmost).left() - body.left(), 14);
        EXPECT_DOUBLE_EQ(body.right() - drawn(c.rightmost).right(), 14);
        // The media item stands beside the housing as it does beside widgets.
        EXPECT_DOUBLE_EQ(host->frame("closed.artwork").right(), host->frame("closed.housing").left());
        EXPECT_DOUBLE_EQ(host->frame("closed.spectrum").left(), host->frame("closed.housing").right());
    }
}

TEST_F(ClosedViewTest, StripsFadeInAndOut) {
    // A track is needed so that there is an artwork for the strip to push out and bring back.
    playTrack();
    show();
    hud(*this, 1.4);
    // No time passes, so the strip already exists but its fade has barely begun.
    host->advance(0);
    ASSERT_TRUE(host->exists("strip.activity"));
    EXPECT_LT(host->opacity("strip.activity"), 0.5);
    // One second is enough for the fade to finish and still short of the 1.4 at which the
    // announcement ends.
    host->advance(1);
    EXPECT_NEAR(host->opacity("strip.activity"), 1, 1e-3);
    EXPECT_FALSE(tagsIn("closed.leading").contains("closed.artwork"));
    host->advance(1); // the announcement ends after 1.4 s
    // A second step, so the fade-out that starts when the announcement ends has time to finish and
    // the strip is removed.
    host->advance(1);
    EXPECT_FALSE(host->exists("strip.activity"));
    EXPECT_TRUE(tagsIn("closed.leading").contains("closed.artwork"));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(ClosedViewTest, ArtworkShowsBesideTheHousingAndInTheMusicPeek) {
    // Twice as wide as high, while both frames below must be square: the shape of the cover may
    // not change the layout.
    QImage cover(64, 32, QImage::Format_RGB32);
    cover.fill(QColor(200, 40, 40));
    sources.mediaState.artwork = std::make_shared<const QImage>(cover);
    playTrack();
    show();
    EXPECT_TRUE(tagsIn("closed.leading").contains("artwork.image"));
    EXPECT_EQ(host->frame("artwork.image").size(), QSizeF(20, 20));
    vm->showSneakPeek(SneakContentType::music, 0, {});
    host->advance(1);
    EXPECT_TRUE(tagsIn("strip.peek").contains("artwork.image"));
    // More than one view can carry the tag while the peek is up, so the last one found is taken as
    // the peek's. Its 22 points tell it from the 20 beside the housing.
    EXPECT_EQ(host->frame(*host->findAll("artwork.image").back()).size(), QSizeF(22, 22));
}

} // namespace
} // namespace tw::test
