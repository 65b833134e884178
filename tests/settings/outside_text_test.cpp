// Names and messages that come from outside (files, devices, calendars,
// themes, the log) are shown as they are on every page, never read as markup.
#include "core/notch_theme.h"
#include "service_pages.h"
#include "settings/calendar_page.h"
#include "settings/devices_page.h"
#include "settings/diagnostics_page.h"
#include "settings/focus_page.h"
#include "settings/general_page.h"
#include "settings/media_page.h"
#include "settings/shelf_page.h"
#include "settings/themes_page.h"
#include "support/fake_screens.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>

namespace tw::test {
namespace {

namespace k = key;

// Each would change what a label shows if it were read as markup.
const QStringList hostileNames = {
    "<h1>Big</h1>", "<b>Bold<", "<u>tagged<u>.png", "&amp;", "first\nsecond", "R&D <i>notes</i>",
};

// What a user reads in a label: its text, or what its markup draws.
QString shownText(const QLabel& label) {
    // Any format but PlainText is read as HTML here, AutoText included. "&amp;" then comes out as
    // "&" and "first\nsecond" loses its line break, so neither matches the name it should show.
    if (label.textFormat() == Qt::PlainText) return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// A visible label under `page` reads exactly `text`.
void expectShown(const QWidget& page, const QString& text, const QString& where) {
    const auto labels = page.findChildren<QLabel*>();
    // isVisibleTo() leaves the page's own visibility out of account but still rejects a label in a
    // collapsed or hidden part.
    const bool shown = std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        return label->isVisibleTo(&page) && shownText(*label) == text;
    });
    EXPECT_TRUE(shown) << where.toStdString() << " does not show " << text.toStdString();
}

// Two checks that complement each other: one goes over the page's labels as a whole, the other
// requires each name to be readable somewhere.
void expectEveryNameShown(const QWidget& page, const QStringList& names, const QString& where) {
    expectPlainLabels(page, where);
    for (const QString& name : names) expectShown(page, name, where);
}

// File and folder names cannot hold a slash.
QStringList fileNames() {
    // Drops the two names with a closing tag, since "</h1>" and "</i>" contain a slash. Four of
    // the six remain.
    QStringList names;
    for (const QString& name : hostileNames)
        if (!name.contains('/')) names << name;
    return names;
}

// Adds a way to show a page and drop its replaced widgets in one step, so that a label awaiting
// deletion cannot satisfy a check. The page is returned for use inside an expectation.
class OutsideText : public ServicePages {
protected:
    template <typename P> P& shown(P& page) {
        show(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page;
    }
};

// Stores the current look once under each name, before the page is built, so the names reach the
// page through the settings as a user's saved themes do.
TEST_F(OutsideText, ThemeNames) {
    std::vector<NotchTheme> themes;
    for (const QString& name : hostileNames) themes.push_back(currentTheme(settings, name));
    ASSERT_TRUE(saveThemes(settings, themes));
    ThemesPage page(settings);
    expectEveryNameShown(shown(page), hostileNames, "Themes");
    render(page, "outside-Themes");
}

TEST_F(OutsideText, FolderNamesAndPaths) {
    QStringList paths;
    for (const QString& name : fileNames()) paths << "/data/" + name;
    settings.set(k::shelfFolderTargets, paths);
    ShelfPage page(services);
    // Paths go in and only the last part is expected: "/data/&amp;" must read "&amp;".
    expectEveryNameShown(shown(page), fileNames(), "Shelf");
    // The tool tip names the whole path, as it is.
    const auto items = list(page, "Send-to folders")->items();
    ASSERT_EQ(items.size(), size_t(paths.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        // Qt tool tips draw text that looks like markup as rich text. Parsing the tip as HTML must
        // therefore give back the exact path, line break included.
        QTextDocument tip;
        tip.setHtml(items[i]->toolTip());
        EXPECT_EQ(tip.toPlainText(), paths[int(i)]);
    }
    render(page, "outside-Shelf");
}

TEST_F(OutsideText, ApplicationNamesIdsAndBlockedHosts) {
    QStringList ids;
    for (int i = 0; i < hostileNames.size(); ++i) {
        applications.apps.push_back({QString("app%1").arg(i), hostileNames[i], QIcon()});
        ids << QString("app%1").arg(i);
    }
    // No application in the fake list has this id, so the page has only the id itself to show.
    ids << "<b>gone.app<";
    settings.set(k::focusBlockedApps, ids);
    settings.set(k::focusBlocklist, hostileNames);
    FocusPage page(services);
    expectEveryNameShown(shown(page), hostileNames + QStringList{"<b>gone.app<"}, "Focus");
    // The hosts must also keep their order and their exact text.
    EXPECT_EQ(list(page, "Blocklist")->itemTexts(), hostileNames);
}

TEST_F(OutsideText, DeviceNames) {
    std::vector<PairedDevice> devices;
    // Every other device is connected, so names are checked in both states. The list sorts them,
    // so the checks look for each name anywhere on the page.
    for (int i = 0; i < hostileNames.size(); ++i)
        devices.push_back({QString("AA:%1").arg(i), hostileNames[i], i % 2 == 0, 4, 0, 50});
    pairedDevices.devices = devices;
    // Started before the page exists, so the page has to pick up devices that are already known.
    bluetooth.start();
    DevicesPage page(services);
    expectEveryNameShown(shown(page), hostileNames, "Devices");
    render(page, "outside-Devices");
}

TEST_F(OutsideText, CalendarTitles) {
    for (int i = 0; i < hostileNames.size(); ++i)
        calendarStore.eventCalendars.push_back({QString("cal%1").arg(i), hostileNames[i], QColor("#34c759")});
    calendar.start();
    // Delivers the access answer and the calendars before the page is built.
    queue.runPending();
    CalendarPage page(services);
    expectEveryNameShown(shown(page), hostileNames, "Calendar");
}

TEST_F(OutsideText, ReportRowsAndLogLines) {
    using D = DiagnosticsReport;
    std::vector<D::Row> rows;
    // Puts each name into the row's label, verdict and remedy, with a prefix on the last two so
    // that one label cannot stand in for another.
    for (const QString& name : hostileNames) rows.push_back(D::row(name, D::VerdictKind::missing, "Verdict " + name,
                                                                   "Remedy " + name));
    QStringList log;
    for (const QString& name : fileNames()) log << "2026-01-31T09:00:00Z [screenshots] caught " + name;
    // The callback holds `rows` and `log` by reference, so both are declared before the report and
    // outlive it.
    DiagnosticsReport report([&] { return D::Content{{D::section("<h2>Section</h2>", rows)}, log}; }, queue.clock());
    services.diagnostics = &report;
    DiagnosticsPage page(services);
    page.resize(640, 470);
    page.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The log starts collapsed, and expectShown() does not count hidden labels.
    page.logToggle()->setChecked(true);
    QStringList expected{"<h2>Section</h2>"};
    for (const QString& name : hostileNames) expected << name << "Verdict " + name << "Remedy " + name;
    // The log is a single label holding all its lines, so it is matched as one joined text.
    expected << log.join('\n');
    expectEveryNameShown(page, expected, "Diagnostics");
    render(page, "outside-Diagnostics");
}

// How many of a picture's pixels are coloured, not grey.
int colouredPixels(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).hsvSaturation() > 80 && QColor(image.pixel(x, y)).value() > 60) ++coloured;
    return coloured;
}

// A title with a keycap and a red heart reads in colour, each sequence one
// picture, as in the notch: Qt alone takes the digit and the heart from the
// text font, in black.
TEST_F(OutsideText, EmojiInReportRowsAreDrawnWholeAndInColour) {
    const QString title = QStringLiteral("1\uFE0F\u20E3 \u2764\uFE0F Song <b>x</b>");
    using D = DiagnosticsReport;
    DiagnosticsReport report(
        [&] { return D::Content{{D::section("Media", {D::row("Now playing", D::VerdictKind::good, title)})}, {}}; },
        queue.clock());
    services.diagnostics = &report;
    DiagnosticsPage page(services);
    page.resize(640, 470);
    page.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLabel* verdict = nullptr;
    // Found by the property that keeps the original title, because the label's text may hold
    // markup for the pictures.
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->property("plainText").toString() == title) verdict = label;
    ASSERT_NE(verdict, nullptr);
    expectPlainLabels(page, "Diagnostics");
    // The variation selectors U+FE0F are gone from what is read, while the digit, the keycap mark,
    // the heart and the literal tags remain.
    EXPECT_EQ(shownText(*verdict), QStringLiteral("1\u20E3 \u2764 Song <b>x</b>"));
    const QImage drawn = verdict->grab().toImage();
    // Two emoji at the text's size are hundreds of coloured pixels.
    EXPECT_GT(colouredPixels(drawn), 40);
    render(page, "emoji-Diagnostics");
}

TEST_F(OutsideText, PageAccessMessagesAndScreenNames) {
    FakeMediaStatus media;
    services.media = &media;
    MediaPage mediaPage(services);
    shown(mediaPage);
    // The page stays open and each message replaces the one before, so updating a label is covered
    // as well as first filling it.
    for (const QString& message : hostileNames) {
        media.set({MediaStatus::AccessKind::other, message});
        expectEveryNameShown(mediaPage, {message}, "Media");
    }

    FakeScreens screens;
    for (int i = 0; i < hostileNames.size(); ++i)
        screens.list.push_back(FakeScreens::plain(hostileNames[i], quint32(i + 1), QRectF(i * 100, 0, 100, 100)));
    services.screens = &screens;
    settings.set(k::automaticallySwitchDisplay, false);
    GeneralPage general(services);
    shown(general);
    expectPlainLabels(general, "General");
    QComboBox* display = static_cast<PickerRow*>(general.row("Display"))->control();
    // The picker has one entry ahead of the screens, so screen i is item i + 1. Its items are not
    // labels, so expectPlainLabels() does not cover them and their text is compared here.
    ASSERT_EQ(display->count(), hostileNames.size() + 1);
    for (int i = 0; i < hostileNames.size(); ++i) EXPECT_EQ(display->itemText(i + 1), hostileNames[i]);
}

} // namespace
} // namespace tw::test
