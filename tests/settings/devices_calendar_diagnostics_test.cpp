/*
 * Drives the Devices, Calendar and Diagnostics pages as live widgets over the fixture's fakes, and
 * checks both what a user reads on them and what reaches the settings store. A test arranges fake
 * data, starts a service or refreshes the report, and then drains what is pending:
 * queue.runPending() for work on the test queue, settle() for widgets awaiting deletion. Some
 * expectations sit before that drain on purpose, to pin down the state until then. The Diagnostics
 * tests add a fixture that counts how often the report's content is built, so they can tell a
 * fresh check from a mere redisplay.
 */
#include "core/diagnostic_log.h"
#include "service_pages.h"
#include "settings/calendar_page.h"
#include "settings/devices_page.h"
#include "settings/diagnostics_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace tw::test {
namespace {

namespace k = key;

// A widget released with deleteLater() can still be found among its parent's children until its
// DeferredDelete event runs, so a lookup after a rebuild could return old rows. processEvents()
// does not deliver these events, hence the direct call; the null receiver covers every object.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString labelText(QWidget* item, const char* name) {
    auto* label = item->findChild<QLabel*>(name);
    return label ? label->text() : QString("<none>");
}

// The level is a fraction of one and is cut, not rounded, so 0.999 stays at 99% and only a full
// 1.0 reads 100%. An unknown level and a level of zero both give an empty text.
TEST(DeviceBattery, ShowsTruncatedWholePercentsAboveZero) {
    EXPECT_EQ(DevicesPage::batteryText(std::nullopt), "");
    EXPECT_EQ(DevicesPage::batteryText(0.0), "");
    EXPECT_EQ(DevicesPage::batteryText(0.999), "99%");
    EXPECT_EQ(DevicesPage::batteryText(0.8), "80%");
    // In binary floating point 0.29 * 100 comes out just below 29, so a bare cast to int would
    // give 28%. This case keeps the conversion tolerant of that.
    EXPECT_EQ(DevicesPage::batteryText(0.29), "29%");
    EXPECT_EQ(DevicesPage::batteryText(1.0), "100%");
}

// The page is built before the Bluetooth service starts, so it must first show its placeholder row
// and then fill the same list when the devices arrive.
TEST_F(ServicePages, DevicesListThePairedDevicesConnectedFirst) {
    DevicesPage page(services);
    show(page);
    EXPECT_EQ(labels(page), (QStringList{"[Bluetooth]", "Announce devices connecting and disconnecting",
                                         "[Paired devices]"}));
    ListRow* devices = list(page, "Paired devices");
    EXPECT_EQ(devices->itemTexts(), QStringList{"No paired devices found."});

    // The order given is Zed, Ana, Mouse. Zed is not connected and must drop to the end although
    // it comes first here; the two connected ones follow by name. The three battery values cover a
    // level, no level and zero.
    pairedDevices.devices = std::vector<PairedDevice>{
        {"AA:01", QString("Zed Keyboard"), false, 5, 0x40, std::nullopt},
        {"AA:02", QString("Ana's AirPods Pro"), true, 4, 0, 80},
        {"AA:03", QString("Mouse"), true, 5, 0x80, 0},
    };
    bluetooth.start();
    settle();
    EXPECT_EQ(devices->itemTexts(), (QStringList{"Ana's AirPods Pro", "Mouse", "Zed Keyboard"}));
    const auto items = devices->items();
    EXPECT_EQ(labelText(items[0], "battery"), "80%");
    EXPECT_EQ(labelText(items[0], "state"), "Connected");
    EXPECT_EQ(items[0]->findChild<QLabel*>("symbol")->property("symbol").toString(), "airpods.pro");
    EXPECT_EQ(labelText(items[1], "battery"), "<none>");  // a level of 0 shows nothing
    EXPECT_EQ(labelText(items[2], "state"), "Not connected");
    EXPECT_EQ(labelText(items[2], "battery"), "<none>");

    // The switch changes nothing in the list.
    QTest::mouseClick(row<ToggleRow>(page, "Announce devices connecting and disconnecting")->control(), Qt::LeftButton);
    settle();
    // One click leaves the value false, so the setting has to start out on.
    EXPECT_FALSE(settings.get(k::bluetoothActivity));
    EXPECT_EQ(devices->itemTexts().size(), 3);
    render(page, "Devices");
}

// Follows one page from refused access to granted access and then through a series of selections.
// The steps build on each other, so a new one in the middle changes what the later ones start
// from.
TEST_F(ServicePages, CalendarChoosesItsCalendarsThroughTheStoredSelection) {
    calendarStore.grantEvents = false;
    calendarStore.eventCalendars = {{"work", "Work", QColor("#ff9500")}, {"home", "Home", QColor()}};
    calendar.start();
    // The answer to the access request arrives through the queue. Without this turn the page would
    // be built before the refusal is known.
    queue.runPending();
    CalendarPage page(services);
    show(page);
    EXPECT_EQ(labels(page), (QStringList{"[Agenda]", "Show the calendar in the notch", "Hide all-day events",
                                         "Show full event titles", "Include reminders", "Hide completed reminders",
                                         "[Calendars]", "Grant calendar access"}));
    EXPECT_FALSE(page.row("Grant calendar access")->isHidden());
    EXPECT_TRUE(list(page, "Calendars")->isHidden());

    // Reminders off dims its dependant, which keeps its value.
    settings.set(k::showReminders, false);
    EXPECT_FALSE(page.row("Hide completed reminders")->isEnabled());
    EXPECT_TRUE(settings.get(k::hideCompletedReminders));

    // Granted: the note and one row per calendar, in the store's order.
    calendarStore.grantEvents = true;
    // The fake's answer was switched just before, so this second request succeeds. The page learns
    // of it only when the queue runs.
    QTest::mouseClick(row<ButtonRow>(page, "Grant calendar access")->button(), Qt::LeftButton);
    queue.runPending();
    settle();
    EXPECT_TRUE(page.row("Grant calendar access")->isHidden());
    EXPECT_TRUE(captions(page).contains("Leave everything unchecked to include all calendars."));
    ListRow* calendars = list(page, "Calendars");
    EXPECT_FALSE(calendars->isHidden());
    ASSERT_EQ(calendars->itemTexts(), (QStringList{"Work", "Home"}));
    EXPECT_EQ(calendars->items()[0]->findChild<QLabel*>("colour")->property("colour").value<QColor>(), QColor("#ff9500"));
    // "Home" was given an invalid QColor, so its dot takes the page's fallback blue instead of
    // being drawn with no colour.
    EXPECT_EQ(calendars->items()[1]->findChild<QLabel*>("colour")->property("colour").value<QColor>(),
              QColor(0x0a, 0x84, 0xff));

    // Check two, uncheck the first: only the second stays; an emptied list
    // is stored empty.
    auto box = [&](int i) { return calendars->items()[size_t(i)]->findChild<QCheckBox*>(); };
    // The stored selection goes from empty to [work], then [work, home], then [home], and back to
    // empty. Identifiers are stored, not the titles shown in the rows.
    QTest::mouseClick(box(0), Qt::LeftButton);
    settle();
    QTest::mouseClick(box(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::selectedCalendarIdentifiers), (QStringList{"work", "home"}));
    EXPECT_TRUE(box(1)->isChecked());
    QTest::mouseClick(box(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings.get(k::selectedCalendarIdentifiers), QStringList{"home"});
    QTest::mouseClick(box(1), Qt::LeftButton);
    settle();
    // The key stays in the store with an empty list; unchecking the last box does not remove it.
    // An empty selection means that all calendars are included, as the caption says.
    EXPECT_TRUE(store.values.contains("selectedCalendarIdentifiers"));
    EXPECT_TRUE(settings.get(k::selectedCalendarIdentifiers).isEmpty());
    render(page, "Calendar");
}

// Uses the fixture's defaults: access is granted and the store holds no calendars. The message is
// a label of its own outside the list, which stays hidden.
TEST_F(ServicePages, CalendarWithAccessButNoCalendarsSaysSo) {
    calendar.start();
    queue.runPending();
    CalendarPage page(services);
    show(page);
    EXPECT_TRUE(page.row("Grant calendar access")->isHidden());
    ListRow* calendars = list(page, "Calendars");
    EXPECT_TRUE(calendars->isHidden());
    bool shown = false;
    for (auto* label : page.findChildren<QLabel*>())
        if (label->text() == "No calendars found." && label->isVisible()) shown = true;
    EXPECT_TRUE(shown);
}

// Connects the page's services to a report whose content the test controls. Changing `log` or
// `shown` has no effect on the page until the next check calls content() again.
class DiagnosticsPageTest : public ServicePages {
protected:
    DiagnosticsPageTest() {
        services.diagnostics = &report;
        services.systemClipboard = &systemClipboard;
        services.queue = &queue;
        services.revealFile = [this](const QString& path) { revealed << path; };
    }
    // Every check passes through here, so `builds` is the number of checks made. `shown` replaces
    // the sample report while it is set; after a reset the sample returns with the current `log`.
    DiagnosticsReport::Content content() {
        ++builds;
        return shown ? *shown : sampleReport(log);
    }
    int builds = 0;
    std::optional<DiagnosticsReport::Content> shown;
    QStringList log{"2026-01-31T09:00:00Z [media] Now Playing source started",
                    "2026-01-31T09:00:02Z [hud] grab refused"};
    QStringList revealed;
    // Declared last because its callback reads the members above: they are built before it and
    // destroyed after it. The clock is the test queue's, so the time of a check moves only with
    // the queue.
    DiagnosticsReport report{[this] { return content(); }, queue.clock()};
};

TEST_F(DiagnosticsPageTest, ShowsTheReportCopiesItAndChecksAgain) {
    DiagnosticsPage page(services);
    // Building the page makes no check; showing it does.
    EXPECT_EQ(builds, 0);
    page.resize(640, 470);
    page.show();  // every showing checks afresh
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(page.findChildren<QWidget*>("section").empty());  // shown at the queue's next turn
    queue.runPending();

    auto sections = page.findChildren<QWidget*>("section");
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0]->property("title").toString(), "App");
    auto rows = sections[0]->findChildren<QWidget*>("row");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->property("label").toString(), "Calendars");
    EXPECT_EQ(rows[1]->findChild<QLabel*>("verdict")->property("symbol").toString(), "checkmark.circle.fill");
    EXPECT_EQ(labelText(rows[1], "remedy"), "Choose which calendars show on the Calendar tab.");
    EXPECT_EQ(labelText(rows[0], "remedy"), "<none>");
    auto permissions = sections[1]->findChildren<QWidget*>("row");
    EXPECT_EQ(permissions[0]->findChild<QLabel*>("verdict")->property("symbol").toString(), "questionmark.circle");
    EXPECT_EQ(permissions[1]->findChild<QLabel*>("verdict")->property("symbol").toString(),
              "exclamationmark.triangle.fill");

    // The buttons along the bottom stand apart.
    const auto buttons = page.findChildren<QPushButton*>();
    std::vector<QRect> bar;
    for (const QPushButton* b : buttons)
        if (QStringList{"Reveal log", "Copy report", "Re-check"}.contains(b->text())) bar.push_back(b->geometry());
    ASSERT_EQ(bar.size(), 3u);
    // findChildren() returns the buttons in object order, which need not be their order on screen.
    // The gaps below only make sense from left to right.
    std::sort(bar.begin(), bar.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    // QRect::right() is left + width - 1, hence the extra 1. A button at 10 that is 100 wide has
    // right() 109; with the next one at 116 the gap is 116 - 109 - 1 = 6, the least allowed.
    for (size_t i = 1; i < bar.size(); ++i) EXPECT_GE(bar[i].left() - bar[i - 1].right() - 1, 6) << i;

    // The recent log: collapsed, then open.
    EXPECT_FALSE(page.logToggle()->isHidden());
    EXPECT_TRUE(page.logText()->isHidden());
    QTest::mouseClick(page.logToggle(), Qt::LeftButton);
    EXPECT_TRUE(page.logText()->isVisible());
    EXPECT_EQ(page.logText()->text(), log.join("\n"));
    EXPECT_EQ(page.logText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(page.checkedLabel()->text(), "Checked " + DiagnosticsPage::checkedTime(report.generated()));

    // Copy: exactly the plain text; "Copied" for 1.5 s, from the last click.
    QTest::mouseClick(page.copyButton(), Qt::LeftButton);
    ASSERT_NE(systemClipboard.contents(), nullptr);
    EXPECT_EQ(systemClipboard.contents()->text(), report.plainText());
    EXPECT_EQ(page.copyButton()->text(), "Copied");
    // The second click comes at 1.0 s. At 2.0 s the first click's 1.5 s are over but the second's
    // run until 2.5 s, so "Copied" must still stand; at 2.6 s it is gone.
    queue.advance(1.0);
    QTest::mouseClick(page.copyButton(), Qt::LeftButton);
    queue.advance(1.0);
    EXPECT_EQ(page.copyButton()->text(), "Copied");
    queue.advance(0.6);
    EXPECT_EQ(page.copyButton()->text(), "Copy report");

    // Re-check by button and by Ctrl+R; the time follows.
    queue.advance(5);
    QTest::mouseClick(page.recheckButton(), Qt::LeftButton);
    EXPECT_EQ(builds, 2);
    // Emptied before the next check, so that its report carries no log lines.
    log.clear();
    page.activateWindow();
    // A key shortcut fires only in the active window, so the key press has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The key goes to the copy button, so the shortcut has to work while another control receives
    // the keys.
    QTest::keyClick(page.copyButton(), Qt::Key_R, Qt::ControlModifier);
    queue.runPending();
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(page.checkedLabel()->text(), "Checked " + DiagnosticsPage::checkedTime(report.generated()));
    EXPECT_TRUE(page.logToggle()->isHidden());  // no log lines, no group

    QTest::mouseClick(page.revealButton(), Qt::LeftButton);
    EXPECT_EQ(revealed, QStringList{DiagnosticLog::fileURL()});

    log = QStringList{"2026-01-31T09:00:00Z [media] Now Playing source started"};
    report.refresh();
    queue.runPending();
    page.logToggle()->setChecked(true);

    render(page, "Diagnostics");
}

// Each call of the report's D-Bus method checks afresh: a burst of checks is
// shown once, the last of them, on the widgets already there.
TEST_F(DiagnosticsPageTest, ABurstOfChecksIsShownOnceOnTheSameWidgets) {
    using D = DiagnosticsReport;
    DiagnosticsPage page(services);
    page.resize(640, 470);
    page.show();
    settle();
    queue.runPending();
    // The baseline for the whole test: the number of objects once the full sample report has been
    // shown.
    const qsizetype objects = page.findChildren<QObject*>().size();
    auto rows = [&] { return page.findChildren<QWidget*>("row"); };
    QLabel* verdict = rows()[1]->findChild<QLabel*>("text");
    ASSERT_EQ(verdict->text(), "Access granted");

    constexpr int burst = 3000;
    for (int i = 1; i <= burst; ++i) {
        // Moves the clock without running the queue, so each check gets its own time while the
        // display stays pending. The verdict read after the loop proves that.
        queue.jump(1);
        const QString check = QString("check %1").arg(i);
        shown = D::Content{{D::section("App", {D::row("Version", D::VerdictKind::good, "1.0 (1) on x86_64"),
                                                D::row("Calendars", D::VerdictKind::missing, check)})},
                           {}};
        report.refresh();
    }
    EXPECT_EQ(verdict->text(), "Access granted");
    queue.runPending();
    // Compares pointers: the row's label must be the same object with a new text, not a new label.
    EXPECT_EQ(rows()[1]->findChild<QLabel*>("text"), verdict);
    EXPECT_EQ(verdict->text(), QString("check %1").arg(burst));
    EXPECT_EQ(rows()[1]->findChild<QLabel*>("verdict")->property("symbol").toString(), "exclamationmark.triangle.fill");
    EXPECT_EQ(labelText(rows()[1], "remedy"), "<none>");
    EXPECT_EQ(page.findChildren<QWidget*>("section").size(), 1);
    EXPECT_EQ(page.checkedLabel()->text(), "Checked " + DiagnosticsPage::checkedTime(report.generated()));
    EXPECT_TRUE(page.logToggle()->isHidden());
    // The second section is gone, so fewer objects than the baseline remain. Widgets piling up
    // over the 3000 checks would push the count far above it.
    EXPECT_LT(page.findChildren<QObject*>().size(), objects);

    // The rows that went come back as they were.
    shown.reset();
    report.refresh();
    queue.runPending();
    EXPECT_EQ(page.findChildren<QWidget*>("section").size(), 2);
    EXPECT_EQ(labelText(rows()[1], "remedy"), "Choose which calendars show on the Calendar tab.");
    EXPECT_EQ(rows()[1]->findChild<QLabel*>("verdict")->property("symbol").toString(), "checkmark.circle.fill");
    // Equality catches both a leak and a widget that was not restored after the rows shrank and
    // grew again.
    EXPECT_EQ(page.findChildren<QObject*>().size(), objects);
    expectPlainLabels(page, "Diagnostics");
}

} // namespace
} // namespace tw::test
