// Every page as the window shows it, over services that hold something. With
// TW_RENDER_DIR set the pictures are kept there for a look; TW_RENDER_DARK=1
// draws them on a dark palette and TW_RENDER_POINT_SIZE at another font size
// (tests/settings/render-pages.sh makes the whole set).
#include "core/notch_theme.h"
#include "monitors/webcam_manager.h"
#include "service_pages.h"
#include "settings/about_page.h"
#include "settings/settings_window.h"
#include "support/fake_camera.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

namespace tw::test {
namespace {

namespace k = key;

// The application's font and palette for the length of a test.
class LookForTest {
public:
    // Takes the application's font and palette as they stand at construction, so the object has to
    // exist before pointSize() or dark() changes them.
    LookForTest() : font_(QApplication::font()), palette_(QApplication::palette()) {}
    // Runs on a failed ASSERT as well, since that returns from the test body, so a changed look
    // does not reach the tests that follow in the same process.
    ~LookForTest() {
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
    }
    // Starts from the current application font, so family and weight stay and the size alone
    // changes.
    void pointSize(double points) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    void dark() {
        QPalette p;
        const QColor window(0x2d, 0x2d, 0x2d), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
        p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
        p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
        p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
        p.setColor(QPalette::Shadow, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        p.setColor(QPalette::ToolTipBase, window);
        p.setColor(QPalette::ToolTipText, text);
        // setColor() without a group writes the active, inactive and disabled colours alike. The
        // grey for disabled text therefore has to come after the calls above, or they would
        // overwrite it.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(p);
    }

private:
    QFont font_;
    QPalette palette_;
};

// GoogleTest builds this fixture anew for each test, so a test may change the settings or the
// services without affecting the next one.
class SettingsWindowPictures : public ServicePages {
protected:
    // The members below are already built when this body runs, so the addresses stored in services
    // point to finished objects.
    SettingsWindowPictures() {
        services.diagnostics = &report;
        services.camera = &webcam;
        services.loginEnabled = [] { return true; };
        settings.set(k::showMirror, true);
        settings.set(k::shelfFolderTargets, QStringList{home.path() + "/Invoices", "/srv/shared/Design reviews"});
        // The files stay empty, but they are there on disk before their URLs go to the shelf.
        for (const char* name : {"report.pdf", "notes.txt"}) {
            const QString path = home.path() + "/" + name;
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            EXPECT_TRUE(shelf.add(QUrl::fromLocalFile(path), false));
        }
        systemClipboard.copyText("Meeting notes");
        queue.runPending();
        applications.apps = {{"org.gnome.Nautilus", "Files", QIcon()}};
        // The second id has no entry in applications.apps, so the list also holds a blocked app
        // that is not among the known ones.
        settings.set(k::focusBlockedApps, QStringList{"org.gnome.Nautilus", "org.example.Gone"});
        // The two devices differ in every field, and the second has no value at all in its last
        // one, so the page is drawn with and without it. The list is filled before
        // bluetooth.start().
        pairedDevices.devices = std::vector<PairedDevice>{{"AA:01", QString("Ana's Headphones"), true, 4, 0, 80},
                                                          {"AA:02", QString("Keyboard"), false, 5, 0x40, std::nullopt}};
        bluetooth.start();
        calendarStore.eventCalendars = {{"work", "Work", QColor("#ff9500")}, {"home", "Home", QColor("#34c759")}};
        calendar.start();
        queue.runPending();
        EXPECT_TRUE(saveThemes(settings, {currentTheme(settings, "Evening")}));
    }

    // Set up by a lambda called on the spot, because the status must differ from the default
    // before webcam is built over this camera.
    FakeCamera camera = [] {
        FakeCamera notAsked;
        notAsked.status = CameraAuthorization::notDetermined;
        return notAsked;
    }();
    // Members are initialised in the order they are declared, so camera has to stay above this
    // line.
    WebcamManager webcam{camera};
    DiagnosticsReport report{[] {
                                 // front() needs sampleReport() to give at least one section. The
                                 // extra row joins that section, so the number of sections stays
                                 // as it was. Its text holds sequences of several code points that
                                 // draw as one sign: a keycap, a skin tone, a joined family and a
                                 // flag.
                                 auto content = sampleReport({"2026-01-31T09:00:00Z [media] Now Playing source started"});
                                 // A player's title, emoji and all.
                                 content.sections.front().rows.push_back(DiagnosticsReport::row(
                                     "Now playing", DiagnosticsReport::VerdictKind::good,
                                     QStringLiteral("1\uFE0F\u20E3 \u2764\uFE0F \U0001F44D\U0001F3FD "
                                                    "\U0001F469\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA "
                                                    "Morning song")));
                                 return content;
                             },
                             queue.clock()};
};

TEST_F(SettingsWindowPictures, EveryPageShowsWhatItHolds) {
    // Declared before the controller and so destroyed after it: the window is gone by the time the
    // old look comes back.
    LookForTest look;
    // An unset or unreadable variable converts to 0, which leaves the font alone and keeps the
    // exact size check below switched on.
    const double points = qEnvironmentVariable("TW_RENDER_POINT_SIZE").toDouble();
    if (points > 0) look.pointSize(points);
    if (qEnvironmentVariable("TW_RENDER_DARK") == "1") look.dark();
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    for (const auto& info : settingsTabs) {
        const QString title = QString::fromUtf8(info.title);
        navigation.setTab(info.tab);
        // processEvents() alone does not carry out deleteLater(), so the deletions are sent by
        // hand. Otherwise widgets already replaced would still be found among the page's children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        SettingsPage* page = controller.page(info.tab);
        ASSERT_TRUE(page->isVisible()) << info.title;
        expectPlainLabels(*page, title);
        if (auto* form = qobject_cast<FormPage*>(page)) expectRowsShow(*form, title);
        const QImage picture = controller.window()->grab().toImage();
        if (points <= 0) {
            // grab() returns device pixels: at a ratio of 2 the picture must be 1320 by 1040. With
            // a font size given the window may have grown, so the check is left out.
            EXPECT_EQ(picture.size(), QSize(660, 520) * picture.devicePixelRatio());
        }
        if (!dir.isEmpty()) {
            // The number is the tab's place counted from one, in two digits, so files sort in page
            // order: General gives 01-General. arg() works on the literal alone, so a percent sign
            // in dir is left as it is.
            const QString name = dir + QString("/%1-%2").arg(int(info.tab) + 1, 2, 10, QChar('0')).arg(title);
            picture.save(name + ".png");
            // The whole column, below the fold too.
            if (auto* column = page->findChild<QScrollArea*>()) {
                // Stretches the scrolled widget to its full height for one picture. The width is
                // kept so that texts wrap as they do on screen, and the old size is put back
                // because the page is still in use.
                QWidget* content = column->widget();
                const QSize shown = content->size();
                content->resize(shown.width(), content->sizeHint().height());
                content->grab().save(name + "-all.png");
                content->resize(shown);
            }
        }
    }

    // The two pages that are not forms.
    auto* diagnostics = controller.page(SettingsTab::diagnostics);
    const auto sections = diagnostics->findChildren<QWidget*>("section");
    ASSERT_EQ(sections.size(), 2);
    for (QWidget* row : diagnostics->findChildren<QWidget*>("row"))
        for (const char* part : {"verdict", "label", "text"}) {
            // The loop above ended on another tab, so isVisible() would be false here.
            // isVisibleTo() asks whether the label would show if its page did.
            auto* label = row->findChild<QLabel*>(part);
            EXPECT_TRUE(label && label->isVisibleTo(diagnostics)) << row->property("label").toString().toStdString();
        }
    // The cast is unchecked and relies on makeSettingsPage() giving an AboutPage for this tab.
    auto* about = static_cast<AboutPage*>(controller.page(SettingsTab::about));
    EXPECT_TRUE(about->shownVersion().startsWith("Version "));
    for (const char* button : {"Reset all settings", "Restart", "Quit"})
        EXPECT_TRUE(about->button(button) && about->button(button)->isVisibleTo(about)) << button;
}

// A user's larger desktop font pushes no control out of the window nor
// squeezes one below its size: labels wrap, the window grows.
TEST_F(SettingsWindowPictures, AFourteenPointFontHidesNoControl) {
    LookForTest look;
    // Set before the controller exists, so the window and its pages are measured with this font
    // from the start.
    look.pointSize(14);
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    QWidget* window = controller.window();
    for (const auto& info : settingsTabs) {
        navigation.setTab(info.tab);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        SettingsPage* page = controller.page(info.tab);
        ASSERT_TRUE(page->isVisible()) << info.title;
        expectControlsWhole(*window, *page, QString::fromUtf8(info.title));
    }
    // The page list too.
    QTabBar* bar = controller.tabs()->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        // tabRect() is in the bar's own coordinates, so its corner is mapped to the window before
        // the two are compared.
        const QRect tab(bar->mapTo(window, bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        EXPECT_TRUE(window->rect().contains(tab)) << i;
        // A title 90 pixels long needs a tab at least 106 wide.
        EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 16, tab.width()) << i;
    }
}

// At 18 points every wrapped text keeps all its lines and the diagnostics'
// marks grow with the text they stand beside.
TEST_F(SettingsWindowPictures, AnEighteenPointFontLosesNoLineAndShrinksNoMark) {
    LookForTest look;
    look.pointSize(18);
    SettingsNavigation navigation;
    SettingsWindowController controller(settings, navigation,
                                        [this](SettingsTab tab) { return makeSettingsPage(tab, services); });
    controller.show();
    for (SettingsTab tab : {SettingsTab::about, SettingsTab::diagnostics}) {
        navigation.setTab(tab);
        QCoreApplication::processEvents();
        SettingsPage* page = controller.page(tab);
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->wordWrap() || !label->isVisibleTo(page) || label->text().isEmpty()) continue;
            // heightForWidth() gives the height the wrapped text needs at the label's present
            // width. If three lines need 84 pixels and the label has 56, the last line is cut and
            // this fails.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    // A font set in points reports no pixel size itself, so QFontInfo is asked for the one in use.
    // At 96 dots per inch, 18 points are 24 pixels.
    const int textPixels = QFontInfo(QApplication::font()).pixelSize();
    const auto marks = controller.page(SettingsTab::diagnostics)->findChildren<QLabel*>("verdict");
    // With no marks found the loop below would pass without checking anything.
    ASSERT_FALSE(marks.isEmpty());
    for (const QLabel* mark : marks) {
        ASSERT_FALSE(mark->pixmap().isNull());
        // Device pixels are divided by the ratio first: a pixmap 48 high at ratio 2 counts as 24.
        // The label's width is checked too, as a layout can squeeze a label whose pixmap is large
        // enough.
        EXPECT_GE(mark->pixmap().deviceIndependentSize().height(), textPixels);
        EXPECT_GE(mark->width(), textPixels);
    }
}

} // namespace
} // namespace tw::test
