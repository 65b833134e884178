/*
 * Checks the sizes the view model derives from the screen, the settings, the feeds and the
 * announcements on show. The large table sets up one state per row and compares insets, content
 * size, the four "is showing" predicates and both corner radii. The smaller tests cover the
 * minimum announcement width, measured widget widths and remeasuring when the screen changes or is
 * gone. On the fixture's screen the closed notch is 185 by 32, and most expected widths build on
 * that.
 */
#include "notch/notch_types.h"
#include "support/view_model_fixture.h"

namespace tw::test {
namespace {

using GeometryTest = ViewModelTest;

// The defaults describe a collapsed notch with nothing on show, so a row names only what differs.
// Radii 5 and 14 are the closed ones; 11 and 24 appear when open with corner scaling on.
struct Expect {
    NotchViewModel::Insets insets;
    QSizeF content;
    bool widgets = false, dropZone = false, hud = false, musicPeek = false;
    double top = 5, bottom = 14;
};

// The predicates may hold together, and the size follows the strongest: drop zone, then HUD, then
// music peek. With a HUD over a peek both flags are true but the width is the HUD's 315, not 300.
TEST_F(GeometryTest, InsetsSizesPredicatesAndRadii) {
    struct Case {
        const char* what;
        std::function<void(ViewModelTest&)> setUp;
        Expect expect;
    };
    const auto music = [](ViewModelTest& t) { t.track.publish("Song"); };
    const auto focusOn = [](ViewModelTest& t) { t.focus.publish(true); };
    const auto drag = [](ViewModelTest& t) { t.vm->setDragDetectorTargeting(true); };
    // The clock is not advanced in this test, so an announcement is still up when the checks run.
    const auto hud = [](ViewModelTest& t) { t.vm->showExpandingView(SneakContentType::hud, 0.5, "speaker", 1.4); };
    const auto peek = [](ViewModelTest& t) { t.vm->showSneakPeek(SneakContentType::music, 0, ""); };
    const auto set = [](auto key, auto value) { return [=](ViewModelTest& t) { t.settings.set(key, value); }; };
    // Runs the steps in the order given, on a copy of the list that the returned function keeps.
    const auto all = [](std::vector<std::function<void(ViewModelTest&)>> steps) {
        return [=](ViewModelTest& t) {
            for (const auto& step : steps) step(t);
        };
    };

    // In the collapsed rows the width is 185 plus both insets: idle gives 185 + 54 + 56 = 295.
    // Media adds 32 a side, so 86 and 88 make 359. A second widget adds its own width and a gap of
    // 12: 54 + 12 + 82 = 148. Five nextEvent widgets need 5 * 132 + 4 * 12 = 708 on the left,
    // which would make 949 in all; the content width is cut to the panel while the inset stays
    // 708.
    const Case cases[] = {
        {"idle: Clock | Battery estimated", [](ViewModelTest&) {}, {{54, 56}, {295, 32}, true}},
        {"music and widgets", music, {{86, 88}, {359, 32}, true}},
        {"music, only the media", all({music, set(key::closedMediaDisplay, ClosedMediaDisplay::mediaOnly)}),
         {{32, 32}, {249, 32}}},
        // The media item alone on a side keeps the widgets' outer margin of
        // 14: 7 more beyond the centred spectrum (18 of 32), 8 beyond the artwork (20).
        {"music, no widgets on the right", all({music, set(key::idleRightWidgets, std::vector<NotchWidget>{})}),
         {{86, 39}, {310, 32}, true}},
        {"music, no widgets on the left", all({music, set(key::idleLeftWidgets, std::vector<NotchWidget>{})}),
         {{40, 88}, {313, 32}, true}},
        {"music, only widgets", all({music, set(key::closedMediaDisplay, ClosedMediaDisplay::widgetsOnly)}),
         {{54, 56}, {295, 32}, true}},
        {"music and focus: the countdown takes the sides", all({music, focusOn}), {{32, 46}, {263, 32}}},
        {"focus alone", focusOn, {{32, 46}, {263, 32}}},
        {"focus not shown in the notch", all({focusOn, set(key::focusShowInClosedNotch, false)}),
         {{54, 56}, {295, 32}, true}},
        {"idle widgets off", set(key::idleWidgetsEnabled, false), {{0, 0}, {185, 32}}},
        {"empty widget lists", all({set(key::idleLeftWidgets, std::vector<NotchWidget>{}),
                                    set(key::idleRightWidgets, std::vector<NotchWidget>{})}),
         {{0, 0}, {185, 32}}},
        {"two widgets and a gap", set(key::idleLeftWidgets, std::vector{NotchWidget::clock, NotchWidget::date}),
         {{54 + 12 + 82, 56}, {185 + 148 + 56, 32}, true}},
        {"drop zone", all({music, drag}), {{110, 110}, {405, 58}, false, true}},
        {"drag with the shelf off", all({drag, set(key::shelfEnabled, false)}), {{54, 56}, {295, 32}, true}},
        {"HUD", hud, {{0, 0}, {315, 66}, false, false, true}},
        {"music peek", peek, {{0, 0}, {300, 66}, false, false, false, true}},
        {"music peek over the music activity", all({music, peek}), {{0, 0}, {300, 66}, false, false, false, true}},
        {"inline music peek", all({music, peek, set(key::sneakPeekStyle, SneakPeekStyle::inline_)}),
         {{86, 88}, {359, 32}, true}},
        {"HUD beats the music peek", all({peek, hud}), {{0, 0}, {315, 66}, false, false, true, true}},
        {"drop zone beats the HUD", all({hud, drag}), {{110, 110}, {405, 58}, false, true, true}},
        {"open", all({music, hud, [](ViewModelTest& t) { t.vm->open(); }}),
         {{32, 32}, {690, 216}, false, false, false, false, 11, 24}},
        {"open, corner scaling off", all({set(key::cornerRadiusScaling, false), [](ViewModelTest& t) { t.vm->open(); }}),
         {{0, 0}, {690, 216}}},
        {"many widgets are clamped to the panel",
         set(key::idleLeftWidgets, std::vector(5, NotchWidget::nextEvent)),
         {{5 * 132 + 4 * 12, 56}, {notchPanelSize.width(), 32}, true}},
    };
    for (const Case& c : cases) {
        // Settings and feeds go back to their start before the model is made, since a new notch
        // takes over the current track. The row's own steps come after, so they act on a live
        // model.
        settings.resetAll();
        track.track = TrackInfo::empty(0);
        focus.active = false;
        vm = make(&screen);
        c.setUp(*this);
        const Expect& e = c.expect;
        EXPECT_EQ(vm->closedActivityInsets(), e.insets) << c.what;
        EXPECT_EQ(vm->contentSize(), e.content) << c.what;
        EXPECT_EQ(vm->isShowingWidgets(), e.widgets) << c.what;
        EXPECT_EQ(vm->isShowingDropZone(), e.dropZone) << c.what;
        EXPECT_EQ(vm->isShowingStandardHUD(), e.hud) << c.what;
        EXPECT_EQ(vm->isShowingStandardMusicPeek(), e.musicPeek) << c.what;
        EXPECT_EQ(vm->topCornerRadius(), e.top) << c.what;
        EXPECT_EQ(vm->bottomCornerRadius(), e.bottom) << c.what;
    }
}

// A HUD is 130 wider than the closed notch, and padding counts on both sides: 185 + 2 * 20 + 130 =
// 355. A padding of 107.5 is read as 20, but -10 is not raised to 0, which would give 315; the sum
// of 295 falls under the minimum and becomes 300.
TEST_F(GeometryTest, AnnouncementsAreAtLeast300Wide) {
    struct Case {
        double padding;
        SneakContentType type;
        double width;
    };
    for (const Case c : {Case{0, SneakContentType::hud, 315}, Case{0, SneakContentType::music, 300},
                         Case{20, SneakContentType::hud, 355}, Case{20, SneakContentType::music, 300},
                         // Past what the width slider offers: read as its end, 20.
                         Case{107.5, SneakContentType::hud, 355}, Case{-10, SneakContentType::hud, 300}}) {
        settings.set(key::notchWidthPadding, c.padding);
        vm->refreshGeometry();
        if (c.type == SneakContentType::music) vm->showSneakPeek(c.type, 0, "");
        else vm->showExpandingView(c.type, 1, "", 1);
        EXPECT_EQ(vm->contentSize(), QSizeF(c.width, 66)) << c.padding;
        // Lets the announcement run out, since a HUD left up would win over the music peek of the
        // next case.
        queue.advance(10);
    }
}

TEST_F(GeometryTest, ActiveWidgetsOnlyWhileCollapsed) {
    settings.set(key::idleRightWidgets, std::vector{NotchWidget::cpu, NotchWidget::wifi});
    EXPECT_EQ(vm->activeWidgets(),
              (NotchViewModel::Widgets{{NotchWidget::clock}, {NotchWidget::cpu, NotchWidget::wifi}}));
    vm->open();
    EXPECT_EQ(vm->activeWidgets(), NotchViewModel::Widgets{});
}

TEST_F(GeometryTest, MeasuredWidthsReplaceEstimatesAndEmptySidesAreDropped) {
    settings.set(key::idleRightWidgets, std::vector<NotchWidget>{});
    int changes = 0;
    QObject::connect(vm.get(), &NotchViewModel::changed, [&] { ++changes; });

    vm->updateMeasuredWidgetWidths({{NotchSide::leading, 70}, {NotchSide::trailing, 40}});
    EXPECT_EQ(vm->measuredWidgetWidths(), (NotchViewModel::WidgetWidths{{NotchSide::leading, 70}}));
    EXPECT_EQ(vm->closedActivityInsets(), (NotchViewModel::Insets{70, 0}));
    EXPECT_EQ(changes, 1);

    // The trailing side has no widgets, so its width is dropped before the comparison: 99 in place
    // of 40 leaves the stored widths equal, and no change is signalled.
    vm->updateMeasuredWidgetWidths({{NotchSide::leading, 70}, {NotchSide::trailing, 99}});
    EXPECT_EQ(changes, 1) << "the same widths change nothing";
}

TEST_F(GeometryTest, RemeasuresOnGeometryChange) {
    EXPECT_EQ(vm->screenIdentifier(), "DELL P2419H-3");
    EXPECT_EQ(vm->closedNotchSize(), QSizeF(185, 32));

    // The closed height follows the strip above the visible frame, so moving its top to 40 gives
    // 40 once the notice is posted.
    screens.list[0].visibleFrame.setTop(40);
    notifications.post(notice::notchGeometryChanged);
    EXPECT_EQ(vm->closedNotchSize(), QSizeF(185, 40));

    // Its screen gone, the notch measures the main screen.
    screens.list = {FakeScreens::plain("Other", 8, QRectF(0, 0, 1280, 800), 24)};
    vm->refreshGeometry();
    EXPECT_EQ(vm->closedNotchSize(), QSizeF(185, 24));
}

// With neither a screen of its own nor a main one there is nothing to measure: the height comes
// from nonNotchHeight, and a refresh must not lose it.
TEST_F(GeometryTest, WithoutAScreen) {
    settings.set(key::nonNotchHeight, 36.0);
    screens.list.clear();
    screens.main = -1;
    auto none = make(nullptr);
    EXPECT_EQ(none->screenIdentifier(), "");
    EXPECT_EQ(none->closedNotchSize(), QSizeF(185, 36));
    none->refreshGeometry();
    EXPECT_EQ(none->closedNotchSize(), QSizeF(185, 36));
}

} // namespace
} // namespace tw::test
