/*
 * Checks what the readouts of the closed notch write and how they appear on screen. The first
 * tests call the text, symbol and colour functions directly with a fixed time, level or state and
 * compare the exact results. The later ones put widgets into the settings, show the notch, and
 * read texts, symbols, tooltips and frames back from the host. Those tests own the clock and the
 * sources, so a change on screen takes three steps in order: alter the state, signal it or ask for
 * a rebuild, then advance the queue. Looking before the advance would read the old picture.
 */
#include "core/clock_format.h"
#include "monitors/system_stats_manager.h"
#include "support/closed_fixture.h"
#include "support/render_on_black.h"
#include "views/closed/activity_views.h"
#include "views/closed/readout_widgets.h"

#include <QRegularExpression>

namespace tw::test {
namespace {

// The hour and minute follow the locale's 12 or 24 hour form, but the date keeps day before month
// even in American English: 14 December 2026 gives "Mon 14 Dec". Two spaces part the date from the
// time.
TEST(ReadoutTexts, ClockAndDateFollowTheLocalesClock) {
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5), QTimeZone::utc());
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(clockText(false, at, german), "09:05");
    EXPECT_EQ(clockText(true, at, german), "Mo. 14 Dez.  09:05");
    EXPECT_EQ(clockText(false, at, english), "9:05 AM");
    EXPECT_EQ(clockText(true, at, english), "Mon 14 Dec  9:05 AM");
    // The locale's own marker, as every other time of day shows it.
    EXPECT_EQ(clockText(false, at, QLocale("en_AU")), "9:05 " + QLocale("en_AU").amText());
    EXPECT_EQ(clockText(false, at, QLocale("en_AU")), timeOfDayText(QTime(9, 5), QLocale("en_AU")));
}

// Every figure a readout shows is in the locale's digits, as its clock is.
TEST(ReadoutTexts, NumbersUseTheLocalesDigits) {
    // The default locale is shared by the whole process, so the old one is kept here and put back
    // once the strings are built. Left in place, the Egyptian digits would leak into later tests
    // that format through the default.
    const QLocale before;
    QLocale::setDefault(QLocale("ar_EG"));
    SystemStatsState stats;
    stats.cpuUsage = 0.42;
    stats.memoryUsage = 0.07;
    // These functions take no locale argument, so they must be called while the changed default is
    // in force. The values give different digit counts: 0.07 is one digit, 0.42 two, and 1.3
    // three, as 130%.
    const QStringList shown{stats.cpuText(), stats.memoryText(), moonPercentText(947182440 + 7 * 86400),
                            levelPercentText(1.3)};
    QLocale::setDefault(before);
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(QRegularExpression("[0-9]"))) << text.toStdString();
        // The range holds the ten Arabic-Indic digits. Checking for their presence as well as for
        // the absence of 0 to 9 stops an empty string or a bare dash from passing.
        EXPECT_TRUE(text.contains(QRegularExpression("[\\x{0660}-\\x{0669}]"))) << text.toStdString();
    }
}

TEST(ReadoutTexts, MoonPositionInTheCycle) {
    constexpr double reference = 947182440;
    EXPECT_EQ(moonPercentText(reference), "0%");
    EXPECT_EQ(moonSymbol(reference), "moonphase.new.moon");
    EXPECT_EQ(moonPercentText(reference + 14.765 * 86400), "50%");
    EXPECT_EQ(moonName(reference + 14.765 * 86400), "Full");
    EXPECT_EQ(moonPercentText(reference - 86400), "97%") << "before the reference the age wraps into 0…1";
    EXPECT_EQ(moonPercentText(reference + 29.4 * 86400), "100%");
}

TEST(ReadoutTexts, StatColoursAndDiskSpace) {
    // The red step begins strictly above 0.9: exactly 0.9 is still orange and 0.9001 is red. At
    // 0.75 the colour is still the translucent white.
    EXPECT_EQ(statColor(0.9), QColor(255, 149, 0));
    EXPECT_EQ(statColor(0.9001), QColor(255, 59, 48));
    EXPECT_EQ(statColor(0.75), QColor::fromRgbF(1, 1, 1, 0.7f));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Sizes are divided in steps of 1000, not 1024: 214,500,000,000 bytes are 214.5 GB. The
    // decimal sign comes from the locale, and a whole number such as 4 KB carries no ".0".
    EXPECT_EQ(diskFreeText(214'500'000'000, english), "214.5 GB");
    EXPECT_EQ(diskFreeText(214'500'000'000, QLocale(QLocale::German, QLocale::Germany)), "214,5 GB");
    EXPECT_EQ(diskFreeText(12'300'000, english), "12.3 MB");
    EXPECT_EQ(diskFreeText(4'000, english), "4 KB");
}

// Walks the table of states that decide symbol, text, tooltip and the closing flag. That flag
// follows whether the optional network holds a value, not whether the name has letters: an empty
// QString gives "Connected" with true, std::nullopt gives "Connected" with false. The request to
// allow location appears where the service exists but access is missing; with the service absent,
// a known name is still shown.
TEST(ReadoutTexts, WiFiByNameAndLocationAccess) {
    struct Case {
        std::optional<QString> network;
        bool connected, authorized;
        WiFiLook look;
        bool available = true;
    };
    const QString withAccess = "Wi-Fi network";
    const QString without = "The network name needs no location access here; the weather does — click to grant it";
    const Case cases[] = {
        {QStringLiteral("Home"), true, true, {"wifi", "Home", withAccess, true}},
        {std::nullopt, false, true, {"wifi.slash", "Offline", withAccess, false}},
        {std::nullopt, true, true, {"wifi", "Connected", withAccess, false}},
        {QString(), true, true, {"wifi", "Connected", withAccess, true}},
        {std::nullopt, true, false, {"wifi.exclamationmark", "Allow location", without, false}},
        // No location service: nothing to allow, and the tip says what the report says.
        {std::nullopt, false, false, {"wifi.slash", "Offline", "Wi-Fi network\n" + locationNotAvailableText(), false}, false},
        {QStringLiteral("Home"), true, false, {"wifi", "Home", "Wi-Fi network\n" + locationNotAvailableText(), true}, false},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so no field set for one row carries over into the next.
        WeatherReadoutState w;
        w.wifiNetwork = c.network;
        w.isWiFiConnected = c.connected;
        w.isLocationAuthorized = c.authorized;
        w.isLocationAvailable = c.available;
        EXPECT_EQ(wifiLook(w), c.look) << c.look.text.toStdString();
    }
}

TEST(ActivityTexts, CaptionsLevelsAndBluetoothBattery) {
    // Levels round to the nearest percent, so 0.005 is 0.5% and becomes "1%". Nothing caps them at
    // full: 1.3 stays "130%".
    EXPECT_EQ(levelPercentText(0), "0%");
    EXPECT_EQ(levelPercentText(0.005), "1%");
    EXPECT_EQ(levelPercentText(1), "100%");
    EXPECT_EQ(levelPercentText(1.3), "130%");

    // With no sources the captions fall back to general words, and the Bluetooth one keeps its
    // title alone. A file caption uses the last part of its path, so
    // "/home/u/Downloads/report.pdf" becomes "report.pdf".
    CaptionSources none;
    EXPECT_EQ(captionTexts(SneakContentType::download, none), (CaptionTexts{"Download finished", "File", {}}));
    EXPECT_EQ(captionTexts(SneakContentType::screenshot, none), (CaptionTexts{"Added to shelf", "Screenshot", {}}));
    EXPECT_EQ(captionTexts(SneakContentType::bluetooth, none), (CaptionTexts{"Bluetooth", {}, {}}));
    CaptionSources some{BluetoothReadoutChange{true, "AirPods", 0.999}, "/home/u/Downloads/report.pdf",
                        "/home/u/Pictures/Screenshot 1.png", {"No program opens .zzqq files", "notes.zzqq"}};
    EXPECT_EQ(captionTexts(SneakContentType::openFailure, some),
              (CaptionTexts{"No program opens .zzqq files", "notes.zzqq", {}}));
    EXPECT_EQ(captionTexts(SneakContentType::download, some).subtitle, "report.pdf");
    EXPECT_EQ(captionTexts(SneakContentType::screenshot, some).subtitle, "Screenshot 1.png");
    // The battery is cut down, unlike the levels above: 0.999 reads "99%", so a device not quite
    // full does not claim 100%.
    EXPECT_EQ(captionTexts(SneakContentType::bluetooth, some), (CaptionTexts{"Connected", "AirPods", "99%"}));
    some.bluetooth = BluetoothReadoutChange{false, "AirPods", 0.0};
    EXPECT_EQ(captionTexts(SneakContentType::bluetooth, some), (CaptionTexts{"Disconnected", "AirPods", {}}));
    // No battery value at all must also leave the trailing text empty. A null QString compares
    // equal to "", so either form passes.
    some.bluetooth->battery.reset();
    EXPECT_EQ(captionTexts(SneakContentType::bluetooth, some).trailing, "");
}

// Readouts on screen, read as a user sees them.
struct ReadoutViewTest : ClosedViewTest {
    // Clears the right side so that the texts read back come from the widgets given here, in their
    // order. The settings are written before show(), which makes the first build use them.
    void showOnLeft(std::vector<NotchWidget> widgets) {
        settings.set(key::idleLeftWidgets, widgets);
        settings.set(key::idleRightWidgets, std::vector<NotchWidget>{});
        show();
    }
};

TEST_F(ReadoutViewTest, EmptyFormsNeverShowMadeUpValues) {
    // Resets the battery state so that this widget has nothing to report. It then leaves the row
    // entirely, which is why seven widgets yield six texts below; the others keep their place with
    // a dash or a short phrase.
    readouts.batteryState = {};
    showOnLeft({NotchWidget::battery, NotchWidget::weather, NotchWidget::focusTimer, NotchWidget::nextEvent,
                NotchWidget::nowPlaying, NotchWidget::cpu, NotchWidget::disk});
    const QStringList texts = host->texts();
    EXPECT_FALSE(texts.contains("0%")) << texts.join('|').toStdString();
    EXPECT_FALSE(host->exists("widget.Battery"));
    EXPECT_EQ(texts, (QStringList{"—", "—", "Calendar off", "Nothing playing", "—", "—"}));
}

TEST_F(ReadoutViewTest, NextEventPicksTheRunningOrNextItemAndMarksMeetings) {
    const QDateTime now = momentAt(queue.clock().now());
    // The later item is listed first: it starts in 600 seconds, the meeting in 300. Taking the
    // first entry of the list would therefore show the wrong title, while the meeting gives "in
    // 5m".
    AgendaItem done{.id = "r", .title = "Send invoice", .start = now.addSecs(600), .kind = AgendaItem::Kind::reminder(true)};
    AgendaItem meeting{.id = "m", .title = "Design review", .start = now.addSecs(300), .end = now.addSecs(3600),
                       .calendarColor = Qt::red, .meetingURL = QUrl("https://meet.example/abc")};
    sources.agendaState = {{done, meeting}, true};
    showOnLeft({NotchWidget::nextEvent});
    EXPECT_TRUE(host->texts().contains("Design review"));
    EXPECT_TRUE(host->texts().contains("in 5m"));
    EXPECT_TRUE(host->symbols().contains("video.fill"));

    // A click goes to the call while the item has a meeting address. Once the address is removed
    // below, the same widget opens the item itself.
    host->clickOn("widget.Next event");
    EXPECT_EQ(sources.joinedMeetings, std::vector<QString>{"Design review"});
    EXPECT_EQ(opens, 0) << "a widget click does not also open the notch";

    sources.agendaState.items[1].meetingURL.reset();
    vm->setHovering(false); // any change rebuilds
    // The agenda was edited in place without a signal, so the host must be told to rebuild before
    // the new state can show.
    host->host().setNeedsRebuild();
    host->advance(0);
    EXPECT_FALSE(host->symbols().contains("video.fill"));
    host->clickOn("widget.Next event");
    EXPECT_EQ(sources.openedItems, std::vector<QString>{"Design review"});
}

TEST_F(ReadoutViewTest, FocusTimerShowsTheBreakInTheAccentColour) {
    settings.set(key::useCustomAccentColor, true);
    settings.set(key::customAccentColor, QColor(255, 45, 85));
    sources.focusState = {true, true, QStringLiteral("4m")};
    // Widgets give way to the countdown only when it shows in the notch.
    settings.set(key::focusShowInClosedNotch, false);
    focus.publish(true);
    showOnLeft({NotchWidget::focusTimer});
    EXPECT_TRUE(host->symbols().contains("cup.and.saucer"));
    EXPECT_TRUE(host->texts().contains("4m"));
    // One widget is on the left and none on the right, so the first text is the countdown. Black
    // is the answer when no fill is recorded, which makes a missing colour fail the comparison.
    Element* text = host->findKind(NodeKind::text).front();
    EXPECT_EQ(host->host().presentation().color(*text, ui::Animated::fill, Qt::black), QColor(255, 45, 85));
}

TEST_F(ReadoutViewTest, ClockTicksOnTheMinuteNotEverySecond) {
    queue.manualClock().wall = 1765800000 + 20; // 12:00:20
    showOnLeft({NotchWidget::clock});
    EXPECT_TRUE(host->texts().contains("12:00"));
    // Counted once the clock is on screen. If crossing the minute left extra timers queued, the
    // later count would be higher than this one.
    const int pending = queue.pendingCount();
    host->advance(29);
    EXPECT_TRUE(host->texts().contains("12:00"));
    host->advance(10);
    EXPECT_TRUE(host->texts().contains("12:01"));
    EXPECT_LE(queue.pendingCount(), pending) << "one minute timer, no second ticks";
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// The tooltip has an order of preference: the last error comes before the place name, and the
// place name before the plain "Weather". The error is set while the place is still known, so the
// last check proves that order.
TEST_F(ReadoutViewTest, ToolTipsSayWhereTheWeatherIsFromAndWhatTheMoonIs) {
    showOnLeft({NotchWidget::weather, NotchWidget::moonPhase});
    EXPECT_EQ(host->toolTip("widget.Weather"), "Weather");
    EXPECT_EQ(host->toolTip("widget.Moon phase"), moonName(queue.clock().now()));
    // Writing the fields changes nothing on screen by itself. The changed() signal asks for the
    // rebuild, and advance(0) runs it without moving the time on.
    readouts.weatherState.placeName = "Leipzig";
    readouts.weatherState.temperatureText = "4°";
    emit readouts.changed();
    host->advance(0);
    EXPECT_EQ(host->toolTip("widget.Weather"), "Leipzig");
    EXPECT_TRUE(host->texts().contains("4°"));
    readouts.weatherState.lastError = "The forecast service did not answer";
    emit readouts.changed();
    host->advance(0);
    EXPECT_EQ(host->toolTip("widget.Weather"), "The forecast service did not answer");
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(ReadoutViewTest, TwoLineReadoutsTakeTheirWidthUpToTheirLimit) {
    // The wider of the two lines sets the width: "Roygbiv" is 7 × 5 = 35 and "Aphex Twin" 10 × 4.5
    // = 45, so the readout is 45 wide.
    playTrack("Roygbiv");
    const QDateTime now = momentAt(queue.clock().now());
    // The title has 45 characters. Even at 4.5 each it would need 202.5, far beyond the column's
    // 118, so it has to be cut.
    sources.agendaState = {{AgendaItem{.id = "e", .title = "A title much longer than the readout may grow",
                                       .start = now.addSecs(7200 * 4), .calendarColor = Qt::blue}},
                           true};
    showOnLeft({NotchWidget::nowPlaying, NotchWidget::nextEvent});
    // "Roygbiv" and "Aphex Twin" at 10 and 9 points: 10 × 4.5 wide, and the
    // readout 5 + that wider than nothing else (no artwork).
    EXPECT_DOUBLE_EQ(host->frame("widget.Now playing").width(), 45);
    // Marker 2.5, 5 apart, the column capped at 118; the title elided.
    EXPECT_DOUBLE_EQ(host->frame("widget.Next event").width(), 2.5 + 5 + 118);
    EXPECT_FALSE(host->texts().contains("A title much longer than the readout may grow"));
}

// A track without an artist shows its title alone, centred on the row like
// the clock beside it; with one, the title sits above the row's middle and
// the artist below.
TEST_F(ReadoutViewTest, ANowPlayingTitleAloneIsCentredLikeTheClock) {
    // Finds a text by its exact words and returns the height of its middle. ADD_FAILURE is used
    // because the ASSERT macros return nothing and so cannot stand in a lambda that returns a
    // number; the test goes on with 0.
    const auto middleOf = [this](const QString& shown) {
        for (Element* e : host->findKind(NodeKind::text))
            if (e->data().text() == shown) return host->frame(*e).center().y();
        ADD_FAILURE() << "no text " << shown.toStdString();
        return 0.0;
    };
    playTrack("Roygbiv");
    // The artist is cleared after playTrack(), which fills it in; the other order would bring it
    // back.
    sources.mediaState.track.artist.clear();
    showOnLeft({NotchWidget::nowPlaying, NotchWidget::clock});
    // The clock's middle is measured once and serves as the row's middle for both layouts.
    const double row = middleOf("12:00");
    EXPECT_NEAR(middleOf("Roygbiv"), row, 0.5);
    renderOnBlack(*host, "now_playing_title_alone_1x", 1);
    renderOnBlack(*host, "now_playing_title_alone_2x", 2);

    // Playing the track again restores the artist, and the rebuild brings back the two lines. Both
    // must now lie more than 2 points from the row's middle, on opposite sides.
    playTrack("Roygbiv");
    host->host().setNeedsRebuild();
    host->advance(0);
    EXPECT_LT(middleOf("Roygbiv"), row - 2);
    EXPECT_GT(middleOf("Aphex Twin"), row + 2);
}

} // namespace
} // namespace tw::test
