/*
 * Builds the settings pages over an in-memory store and fakes for the HUD, the tray host and the
 * camera, then works their widgets and reads back settings, fakes and shown text. Most pages
 * receive what they need through SettingsServices; the themes page takes the settings directly. A
 * changed setting reaches a page through the refresh that show() ties to it, whereas a changed
 * fake has to announce itself by a signal or a notice. Where a click rebuilds a list, the test
 * runs the deferred deletes before it looks for child widgets again.
 */
#include "core/notch_theme.h"
#include "core/settings.h"
#include "monitors/hud_manager.h"
#include "monitors/webcam_manager.h"
#include "platform/notification_center.h"
#include "settings/appearance_page.h"
#include "settings/general_page.h"
#include "settings/media_page.h"
#include "settings/themes_page.h"
#include "settings/widget_list_editor.h"
#include "support/fake_camera.h"
#include "support/memory_defaults_store.h"
#include "support/on_settings_change.h"
#include "support/temp_home.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tw {
namespace {

namespace k = key;

// Answers the status queries from plain fields. Setting a field tells nobody, so a test emits
// changed() afterwards. start() and stop() are merely counted and leave the fields alone: a test
// that wants a successful start has to set intercepting itself.
class FakeHud final : public HudStatus {
public:
    bool isIntercepting() const override { return intercepting; }
    std::optional<QString> lastError() const override { return error; }
    std::set<MediaKey> keysLeftOut() const override { return leftOut; }
    std::set<MediaKey> keysTaken() const override { return taken; }
    bool hasDisplayBrightness() const override { return brightness; }
    bool hasKeyboardBacklight() const override { return backlight; }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    bool intercepting = false, brightness = false, backlight = false;
    std::optional<QString> error;
    std::set<MediaKey> leftOut, taken;
    int starts = 0, stops = 0;
};

// Reports a panel by default; a test that flips the field emits changed() itself to let the page
// know.
class FakeTrayHost final : public TrayHostStatus {
public:
    bool isHostAvailable() const override { return available; }
    bool available = true;
};

class Pages : public ::testing::Test {
protected:
    // Ties the page to settings changes, lays it out and draws it. The write count is cleared at
    // the end, so settings a test changed before this call, and anything done while showing, are
    // not counted.
    template <typename P> P& show(P& page) {
        test::onSettingsChange(settings, page, [&page] { page.refresh(); });
        page.resize(640, 480);
        page.show();
        page.refresh();
        store.writes = 0;
        return page;
    }
    // Flattens a page into one list, with section headers in brackets. Rows without a label are
    // left out, but hidden rows are kept, so the result does not depend on which conditions hold
    // at the moment.
    QStringList labels(const FormPage& page) const {
        QStringList out;
        for (auto* section : page.sections()) {
            out << "[" + section->header() + "]";
            for (auto* row : section->rows())
                if (!row->label().isEmpty()) out << row->label();
        }
        return out;
    }
    // Members are built in this order, and Settings needs the store and the notifications to exist
    // before it. Pages are locals of the tests, so they are gone before any of these.
    test::TempHome home;
    test::MemoryDefaultsStore store;
    NotificationCenter notifications;
    Settings settings{store, notifications};
};

TEST_F(Pages, GeneralWalksItsRowsInOrderAndActs) {
    FakeHud hud;
    bool loginState = true;
    QList<bool> loginAsks;
    SettingsServices services{.settings = settings,
                              .loginEnabled = [&] { return loginState; },
                              .setLoginEnabled = [&](bool on) {
                                  loginAsks << on;
                                  return loginState;  // refused: the state read back stays on
                              },
                              .hud = &hud};
    GeneralPage page(services);
    show(page);
    EXPECT_EQ(labels(page),
              (QStringList{"[Startup]", "Launch at login", "Show menu bar icon", "Icon", "Show beside it",
                           "Trim long titles to", "[Displays]", "Show on all displays",
                           "Follow the pointer between displays", "Display", "[Opening]", "Open on hover",
                           "Hover delay", "Extend the hover area below the notch", "Haptic feedback", "[Gestures]",
                           "Swipe down on the notch to open", "Swipe up to close", "Sensitivity", "[HUD]",
                           "Show volume, brightness and backlight in the notch", "Volume", "Brightness",
                           "Keyboard backlight", "Retry the key grab", "[Privacy]",
                           "Hide from screen recordings", "Show on the lock screen"}));

    // The login switch shows the state read back.
    auto* login = static_cast<ToggleRow*>(page.row("Launch at login"));
    EXPECT_TRUE(login->control()->isChecked());
    QTest::mouseClick(login->control(), Qt::LeftButton);
    // The click asked once for "off"; since the answer was still true, the switch has to go back
    // to on instead of showing what was clicked.
    EXPECT_EQ(loginAsks, QList<bool>{false});
    EXPECT_TRUE(login->control()->isChecked());

    // Menu bar dependants.
    EXPECT_TRUE(page.row("Trim long titles to")->isHidden());
    settings.set(k::menubarReadout, MenuBarReadout::nextEvent);
    EXPECT_FALSE(page.row("Trim long titles to")->isHidden());
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Trim long titles to"))->readoutText(), "24");
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Hover delay"))->readoutText(), "0.05s");
    QTest::mouseClick(static_cast<ToggleRow*>(page.row("Show menu bar icon"))->control(), Qt::LeftButton);
    EXPECT_FALSE(page.row("Icon")->isEnabled());
    EXPECT_FALSE(page.row("Trim long titles to")->isEnabled());

    // Display appears with both display switches off, "Automatic" first.
    EXPECT_TRUE(page.row("Display")->isHidden());
    settings.set(k::automaticallySwitchDisplay, false);
    EXPECT_FALSE(page.row("Display")->isHidden());
    EXPECT_EQ(static_cast<PickerRow*>(page.row("Display"))->control()->itemText(0), "Automatic");
    // The stored name matches no connected display. The picker then selects nothing (-1), as
    // falling back to "Automatic" would show a choice that is not the stored one.
    settings.set(k::preferredScreenName, QStringLiteral("Gone-4"));
    EXPECT_EQ(static_cast<PickerRow*>(page.row("Display"))->control()->currentIndex(), -1);

    // Gestures: only the slider dims.
    settings.set(k::enableGestures, false);
    auto* sensitivity = static_cast<SliderRow*>(page.row("Sensitivity"));
    // The row itself stays enabled while its control does not, so the two have to be asked
    // separately.
    EXPECT_TRUE(sensitivity->isEnabled());
    EXPECT_FALSE(sensitivity->control()->isEnabled());
    EXPECT_FALSE(page.row("Swipe up to close")->isEnabled());

    // HUD: the switch stores, then stops or starts; status follows the HUD.
    EXPECT_FALSE(page.row("Brightness")->isEnabled());
    // Collected once and searched again at the end of the test, so these note rows have to outlive
    // the refreshes in between.
    auto notes = page.findChildren<NoteRow*>();
    const QString both = "This computer does not expose display brightness or keyboard backlight to apps, so those "
                         "keys keep the system HUD.";
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](NoteRow* n) { return n->text() == both && !n->isHidden(); }));
    auto* hudSwitch = static_cast<ToggleRow*>(page.row("Show volume, brightness and backlight in the notch"));
    // The HUD setting starts on, so the first click stores false and calls stop(), and the second
    // one calls start().
    QTest::mouseClick(hudSwitch->control(), Qt::LeftButton);
    EXPECT_FALSE(settings.get(k::hudEnabled));
    EXPECT_EQ(hud.stops, 1);
    EXPECT_TRUE(page.row("Retry the key grab")->isHidden());
    QTest::mouseClick(hudSwitch->control(), Qt::LeftButton);
    EXPECT_EQ(hud.starts, 1);
    hud.error = QStringLiteral("The X server refused the media-key grab");
    emit hud.changed();
    auto labelsShown = page.findChildren<LabelRow*>();
    // The save-failure line stays hidden while the settings are written.
    labelsShown.removeIf([](LabelRow* row) { return row->isHidden(); });
    // Stops the test unless exactly one line is visible, because the checks below index it. They
    // also keep this pointer, so the page has to change the text of the same row as the status
    // moves on.
    ASSERT_EQ(labelsShown.size(), 1);
    EXPECT_EQ(labelsShown[0]->text(), "The X server refused the media-key grab");
    QTest::mouseClick(static_cast<ButtonRow*>(page.row("Retry the key grab"))->button(), Qt::LeftButton);
    // One start came from the switch and the second from this button, which asks the HUD again
    // while the setting stays on.
    EXPECT_EQ(hud.starts, 2);
    // An error together with intercepting means a partial failure: the line gives the error and
    // adds that the other keys still work, and the retry button stays on offer.
    hud.intercepting = true;
    emit hud.changed();
    EXPECT_EQ(labelsShown[0]->text(), "The X server refused the media-key grab. The other media keys are still intercepted.");
    EXPECT_FALSE(page.row("Retry the key grab")->isHidden());
    // Without an error the line turns into the success text, and there is nothing left to retry.
    hud.error.reset();
    emit hud.changed();
    EXPECT_EQ(labelsShown[0]->text(), "Intercepting the media keys — the system HUD will not appear.");
    EXPECT_TRUE(page.row("Retry the key grab")->isHidden());
    // Named by the keys it holds, without a keyboard light.
    hud.taken = {MediaKey::volumeUp, MediaKey::volumeDown, MediaKey::mute, MediaKey::brightnessUp,
                 MediaKey::brightnessDown};
    emit hud.changed();
    EXPECT_EQ(labelsShown[0]->text(),
              "Intercepting the volume and brightness keys — the system HUD will not appear for them.");
    hud.taken.clear();
    // A refused level names itself while the other keys are still taken.
    hud.error = hud_text::displayRefused;
    emit hud.changed();
    EXPECT_EQ(labelsShown[0]->text(), "The system refused to change the display brightness, so the brightness keys are "
                                      "left to the desktop. The other media keys are still intercepted.");
    EXPECT_FALSE(page.row("Retry the key grab")->isHidden());
    QTest::mouseClick(static_cast<ButtonRow*>(page.row("Retry the key grab"))->button(), Qt::LeftButton);
    EXPECT_EQ(hud.starts, 3);
    hud.error.reset();
    emit hud.changed();
    // Keys another program holds are named under it.
    const auto heldNote = [&] {
        for (NoteRow* n : page.findChildren<NoteRow*>())
            if (n->text().startsWith("Another program holds")) return n;
        return static_cast<NoteRow*>(nullptr);
    };
    EXPECT_EQ(heldNote(), nullptr);
    // A std::set sorts its keys, so the order written here is lost; the note names volume up
    // before mute.
    hud.leftOut = {MediaKey::mute, MediaKey::volumeUp};
    emit hud.changed();
    NoteRow* held = heldNote();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isHidden());
    EXPECT_EQ(held->text(), "Another program holds these keys, so they are left to it: volume up, mute.");
    hud.leftOut.clear();
    emit hud.changed();
    // Checked through the pointer from before: the note is hidden when the list empties, not
    // deleted.
    EXPECT_TRUE(held->isHidden());

    // No effect here: shown dimmed, each with its note, values kept.
    EXPECT_FALSE(page.row("Hide from screen recordings")->isEnabled());
    EXPECT_FALSE(page.row("Haptic feedback")->isEnabled());
    // Dimmed but still checked: having no effect on this system must not look like the value being
    // off, nor change it.
    EXPECT_TRUE(static_cast<ToggleRow*>(page.row("Haptic feedback"))->control()->isChecked());
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](NoteRow* n) {
        return n->text() == "This system gives apps no haptic feedback, so this switch has no effect here.";
    }));
}

// The login item changes behind the switch (a reset, another program): the
// switch shows it whenever the page shows, and after a reset at once.
TEST_F(Pages, GeneralReadsTheLoginItemWhenShownAndAfterAReset) {
    bool loginState = true;
    // The setter, the HUD and the other services are left unset, so this also needs the page to
    // work without them.
    SettingsServices services{.settings = settings, .loginEnabled = [&] { return loginState; }};
    GeneralPage page(services);
    show(page);
    auto* login = static_cast<ToggleRow*>(page.row("Launch at login"));
    EXPECT_TRUE(login->control()->isChecked());

    // Changing the local variable sends no signal. Hiding and showing the page is what has to make
    // it ask loginEnabled again.
    page.hide();
    loginState = false;
    page.show();
    EXPECT_FALSE(login->control()->isChecked());

    loginState = true;
    // The page is visible throughout this step, so the reset alone has to bring about the new
    // reading.
    settings.resetAll();
    EXPECT_TRUE(login->control()->isChecked());
}

TEST_F(Pages, GeneralSaysWhenLoginStartsABuildOnly) {
    const QString note = "starts this build; install Tarnwick to keep login start working";
    // Runs both ways, since a note that was simply always there would pass the first round.
    for (const bool fromBuild : {true, false}) {
        SettingsServices services{.settings = settings, .loginStartsBuild = fromBuild};
        GeneralPage page(services);
        show(page);
        const auto notes = page.findChildren<NoteRow*>();
        const bool shown =
            std::any_of(notes.begin(), notes.end(), [&](NoteRow* n) { return n->text() == note && !n->isHidden(); });
        EXPECT_EQ(shown, fromBuild);
    }
}

// While the settings cannot be written the page says so and why, at the
// top, and the line goes once a write succeeds. With TW_RENDER_DIR set the
// page is kept there as a picture.
TEST_F(Pages, GeneralSaysWhileTheSettingsCannotBeSaved) {
    SettingsServices services{.settings = settings};
    GeneralPage page(services);
    show(page);
    // Finds the line by how its text begins, on each call. It is there from the start, hidden and
    // already with this beginning, which is why the tests ask whether it is hidden and not whether
    // it exists.
    auto failureLine = [&]() -> LabelRow* {
        for (auto* row : page.findChildren<LabelRow*>())
            if (row->text().startsWith("Settings cannot be saved")) return row;
        return nullptr;
    };
    ASSERT_TRUE(failureLine());
    EXPECT_TRUE(failureLine()->isHidden());

    // The store only holds the reason; the notice posted next is what tells the page to look, both
    // here and when the failure is cleared.
    store.failure = QStringLiteral("no space left on device");
    notifications.post(notice::saveFailureChanged);
    ASSERT_TRUE(failureLine());
    EXPECT_FALSE(failureLine()->isHidden());
    EXPECT_EQ(failureLine()->text(),
              "Settings cannot be saved: no space left on device; what changed is kept until it can be written");
    // The first thing on the page, in the warning colour.
    EXPECT_EQ(page.sections().front()->rows().front(), failureLine());
    const QImage picture = page.grab().toImage();
    // Starts at the left edge of the row, halfway down, and the loop below looks through the next
    // 40 points for one pixel in the warning colour.
    const QPoint icon = failureLine()->mapTo(&page, QPoint(0, failureLine()->height() / 2));
    bool warned = false;
    for (int x = icon.x(); x < icon.x() + 40 && !warned; ++x) {
        // Positions are in logical points but the picture is in device pixels, so they are scaled:
        // at a ratio of 2, x = 10 is read at pixel 20.
        const QColor c = picture.pixelColor(QPointF(QPoint(x, icon.y()) * picture.devicePixelRatio()).toPoint());
        // Wants an amber tone: strong red with some green and little blue. A pure red fails on its
        // green, and grey or white on its blue.
        warned = c.red() > 150 && c.green() > 80 && c.blue() < 90;
    }
    EXPECT_TRUE(warned);
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty())
        picture.save(QString("%1/General-cannot-be-saved-%2x.png").arg(dir).arg(picture.devicePixelRatio()));

    store.failure.reset();
    notifications.post(notice::saveFailureChanged);
    EXPECT_TRUE(failureLine()->isHidden());
}

// A tray item is never text alone: the hint says what "No icon" does here.
TEST_F(Pages, GeneralSaysWhatNoIconDoesOnATray) {
    SettingsServices services{.settings = settings};
    GeneralPage page(services);
    show(page);
    const QString hint = "The readout only refreshes while something is set, so an unused menu bar item costs "
                         "nothing. A tray item always shows an icon here, so \"No icon\" shows the notch glyph; the "
                         "readout sits beside it where the panel shows text, else in its tool tip.";
    const auto notes = page.findChildren<NoteRow*>();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](NoteRow* n) { return n->text() == hint; }));
    // Guards the other side: no note may promise a readout with no icon, since a tray item cannot
    // do that here.
    EXPECT_FALSE(std::any_of(notes.begin(), notes.end(), [](NoteRow* n) { return n->text().contains("text on its own"); }));
}

// No panel shows tray items (stock GNOME): the page says so under the
// switch while it is on, and follows a panel that comes or goes.
TEST_F(Pages, GeneralSaysWhenNoPanelShowsTheTrayIcon) {
    FakeTrayHost host;
    host.available = false;
    SettingsServices services{.settings = settings, .trayHost = &host};
    GeneralPage page(services);
    show(page);
    // isVisibleTo() asks whether the row, or a parent of it below the window, has been hidden, so
    // the answer does not depend on the window itself being on screen.
    const auto shown = [&] {
        const auto rows = page.findChildren<LabelRow*>();
        return std::any_of(rows.begin(), rows.end(), [](LabelRow* r) {
            return r->text() == GeneralPage::noTrayHostText() && r->isVisibleTo(r->window());
        });
    };
    EXPECT_TRUE(shown());
    const auto notes = page.findChildren<NoteRow*>();
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](NoteRow* n) {
        return n->text().contains("gnome-shell-extension-appindicator") && n->isVisibleTo(n->window());
    }));
    if (const QString dir = qEnvironmentVariable("TW_RENDER_DIR"); !dir.isEmpty()) {
        for (const int scale : {1, 2}) {
            // The picture has scale times as many pixels on each side, and the ratio set next
            // keeps the page drawing in its own points. Filling is needed because a new QImage
            // holds undefined pixels.
            QImage picture(page.size() * scale, QImage::Format_ARGB32);
            picture.setDevicePixelRatio(scale);
            picture.fill(Qt::transparent);
            page.render(&picture);
            picture.save(QString("%1/general_no_tray_host_%2x.png").arg(dir).arg(scale));
        }
    }

    host.available = true;
    emit host.changed();
    EXPECT_FALSE(shown());
    host.available = false;
    emit host.changed();
    EXPECT_TRUE(shown());
    // The panel is still missing at this point, so it is the switch alone that takes the warning
    // away.
    settings.set(k::menubarIcon, false);
    EXPECT_FALSE(shown()) << "nothing to say while the icon is off";
}

// A slider offers no value its setting cannot hold: moved to either end, it
// stays there once the page reads the store again.
TEST_F(Pages, EverySliderKeepsBothEndsOnceStored) {
    SettingsServices services{.settings = settings};
    GeneralPage general(services);
    AppearancePage appearance(services);
    MediaPage media(services);
    int sliders = 0;
    for (FormPage* page : std::initializer_list<FormPage*>{&general, &appearance, &media}) {
        show(*page);
        for (SettingsRow* row : page->rows()) {
            auto* slider = qobject_cast<SliderRow*>(row);
            if (!slider) continue;
            ++sliders;
            QSlider* control = slider->control();
            // The control's own end positions are tried, in slider steps. Moving it stores the
            // value and refresh() reads it back, so a setting that holds less than the slider
            // offers would pull the handle away from the end. Hidden and dimmed sliders are tried
            // too, as setValue() works on them all the same.
            for (const int end : {control->maximum(), control->minimum()}) {
                control->setValue(end);
                page->refresh();
                EXPECT_EQ(control->value(), end) << row->label().toStdString();
            }
        }
    }
    // Without this the test would pass even if the walk found no slider at all.
    EXPECT_GT(sliders, 0);
}

// The values beside the sliders are in the locale's digits and percent sign,
// as the notch's, and a reader is given them as shown, with their unit.
TEST_F(Pages, SliderValuesUseTheLocalesDigits) {
    // Keeps the present default locale. It is put back before the checks, and no ASSERT stands in
    // between that could leave the test early with the Arabic locale still set for the tests that
    // follow.
    const QLocale before;
    QLocale::setDefault(QLocale("ar_EG"));
    SettingsServices services{.settings = settings};
    // Gives the border strength two different digits to show: 0.42 is 42 percent.
    settings.set(k::notchBorderOpacity, 0.42);
    QStringList shown;
    // What a reader is given of each slider: its value, its description.
    QStringList value, description;
    // Appends what a screen reader gets for the slider to value and description, then returns the
    // row so that the caller can append its readout to shown. The three lists therefore grow in
    // step and can be compared index by index.
    const auto read = [&](const FormPage& page, const char* label) {
        auto* row = static_cast<SliderRow*>(page.row(label));
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(row->control());
        value << reader->text(QAccessible::Value);
        description << reader->text(QAccessible::Description);
        return row;
    };
    QString sensitivity;
    {
        // The pages live in this block only, so they are gone before the locale changes back and
        // cannot redraw in the wrong digits.
        GeneralPage general(services);
        show(general);
        for (const char* label : {"Trim long titles to", "Hover delay"}) shown << read(general, label)->readoutText();
        read(general, "Sensitivity");
        // Sensitivity has no readout to compare with, so its entries are taken off again; left in,
        // they would shift each later index by one.
        sensitivity = value.takeLast();
        description.removeLast();
        AppearancePage appearance(services);
        show(appearance);
        for (const char* label : {"Custom height", "Thickness", "Strength", "Tint strength"})
            shown << read(appearance, label)->readoutText();
    }
    QLocale::setDefault(before);
    // Index 1 is the hover delay and index 4 the border strength, in the order read above. The
    // unit s stays a Latin letter, while the percent sign is followed by U+061C, the invisible
    // Arabic letter mark.
    EXPECT_EQ(shown[1], QStringLiteral("٠٫٠٥s"));
    EXPECT_EQ(shown[4], QStringLiteral("٤٢٪\u061C"));
    EXPECT_EQ(value, shown);
    EXPECT_EQ(description, shown);
    // No readout beside it: the number, in the locale's digits.
    EXPECT_EQ(sensitivity, QStringLiteral("٢٠٠"));
    // The first check rules out Western digits; the second asks for at least one digit from the
    // Arabic-Indic block, so a text without digits fails as well.
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(QRegularExpression("[0-9]"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression("[\\x{0660}-\\x{0669}]"))) << text.toStdString();
    }
}

TEST_F(Pages, AppearanceWalksItsRowsAndActs) {
    SettingsServices services{.settings = settings};
    AppearancePage page(services);
    show(page);
    EXPECT_EQ(labels(page),
              (QStringList{"[Notch size]", "Height on notched displays", "Custom height", "Height on other displays",
                           "Custom height", "Width fine-tuning", "[Beside the notch]",
                           "Show information while the notch is idle", "While media is playing", "[Style]",
                           "Drop shadow under the open notch", "Scale corner radius when open", "Show tab labels",
                           "Settings button in the notch", "Show the game tab", "[Accent colour]",
                           "Use a custom accent colour", "Exact colour", "[Border]", "Outline the notch", "Thickness",
                           "Strength", "Colour", "Also outline the collapsed notch", "[Notch colour]", "Tint strength",
                           "Tint colour", "[Element colours]", "Progress bar", "Spectrum bars",
                           "Colour the spectrum bars", "[Mirror]", "Show the camera mirror", "Mirror shape",
                           "Grant camera access",
                           "[Agenda]", "Fill an empty agenda with examples"}));
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Thickness"))->readoutText(), "1.0 pt");
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Strength"))->readoutText(), "8%");
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Tint strength"))->readoutText(), "0%");
    EXPECT_FALSE(page.row("Thickness")->isEnabled());

    settings.set(k::notchHeightMode, WindowHeightMode::custom);
    settings.set(k::nonNotchHeightMode, WindowHeightMode::custom);
    // Two rows share this label, one for notched and one for other displays, so the second
    // argument picks between them.
    EXPECT_FALSE(page.row("Custom height", 0)->isHidden());
    EXPECT_FALSE(page.row("Custom height", 1)->isHidden());
    EXPECT_EQ(static_cast<SliderRow*>(page.row("Custom height"))->readoutText(), "32");

    // Accent swatches: a preset turns the custom accent on; System turns it
    // off and keeps the colour.
    auto swatches = page.findChildren<Swatch*>();
    // Two groups of swatches make 27. The accent group comes first, so index 0 is its System entry
    // and the first "Red" found below is the accent's, not one of the second group.
    ASSERT_EQ(swatches.size(), 14 + 13);
    EXPECT_TRUE(page.row("Exact colour")->isHidden());
    Swatch* red = *std::find_if(swatches.begin(), swatches.end(), [](Swatch* s) { return s->text() == "Red"; });
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_TRUE(settings.get(k::useCustomAccentColor));
    EXPECT_TRUE(colorsMatch(settings.get(k::customAccentColor), accentPresetColor(AccentPreset::red)));
    EXPECT_FALSE(page.row("Exact colour")->isHidden());
    EXPECT_TRUE(red->isSelected());
    QTest::mouseClick(swatches[0], Qt::LeftButton);
    EXPECT_FALSE(settings.get(k::useCustomAccentColor));
    EXPECT_TRUE(swatches[0]->isSelected());
    EXPECT_FALSE(red->isSelected());
    // A reader hears which is chosen; choosing again keeps it chosen.
    const auto readAsChosen = [](Swatch* s) {
        const QAccessible::State state = QAccessible::queryAccessibleInterface(s)->state();
        return state.checkable && state.checked;
    };
    EXPECT_TRUE(readAsChosen(swatches[0]));
    EXPECT_FALSE(readAsChosen(red));
    // A plain checkable button would switch itself off on a second click; a chosen swatch has to
    // stay chosen.
    QTest::mouseClick(swatches[0], Qt::LeftButton);
    EXPECT_TRUE(readAsChosen(swatches[0]));
    // Red is still stored after two clicks on System, so turning the custom accent on again brings
    // it back.
    EXPECT_TRUE(colorsMatch(settings.get(k::customAccentColor), accentPresetColor(AccentPreset::red)));

    // Tint: disabled at exactly 0.
    EXPECT_FALSE(page.row("Tint colour")->isEnabled());
    // 0.001 is a tenth of a percent, too little to see as a whole percentage, yet the row is
    // enabled: the condition looks at the stored number, not at its rounded display.
    settings.set(k::notchTintIntensity, 0.001);
    EXPECT_TRUE(page.row("Tint colour")->isEnabled());

    settings.set(k::coloredSpectrogram, false);
    EXPECT_FALSE(page.row("Spectrum bars")->isEnabled());
    // The dimmed picker keeps showing its choice, which applies again once the bars are coloured.
    EXPECT_EQ(static_cast<PickerRow*>(page.row("Spectrum bars"))->control()->currentText(), "Match album art");
}

TEST_F(Pages, WidgetEditorAddsMovesAndRemovesWritingOnceEach) {
    SettingsServices services{.settings = settings};
    AppearancePage page(services);
    show(page);
    auto editors = page.findChildren<WidgetListEditor*>();
    ASSERT_EQ(editors.size(), 2);
    WidgetListEditor* left = editors[0];
    QMenu* menu = left->addButton()->menu();
    // The left side starts with Clock alone, so the menu offers the other 11. What the right side
    // holds does not count.
    ASSERT_EQ(menu->actions().size(), 11);  // all but Clock
    menu->actions()[0]->trigger();          // Battery, also on the right side: allowed
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(settings.get(k::idleLeftWidgets), (std::vector{NotchWidget::clock, NotchWidget::battery}));
    // Widgets given to deleteLater() remain children until this event is delivered. Delivering it
    // here keeps the lookups below from finding buttons of the list as it was before the click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Looked up by object name on each use, because pointers from before a change may belong to
    // deleted buttons.
    auto buttons = [&](const char* name) { return left->findChildren<QToolButton*>(name); };
    ASSERT_EQ(buttons("up").size(), 2);
    // The first entry cannot go up and the last cannot go down, so with two entries each has one
    // working arrow.
    EXPECT_FALSE(buttons("up")[0]->isEnabled());
    EXPECT_FALSE(buttons("down")[1]->isEnabled());
    // Moves index 1 up: Clock, Battery becomes Battery, Clock.
    QTest::mouseClick(buttons("up")[1], Qt::LeftButton);
    EXPECT_EQ(settings.get(k::idleLeftWidgets), (std::vector{NotchWidget::battery, NotchWidget::clock}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Removing index 0 takes Battery away, and Clock moves to index 0 for the second removal.
    QTest::mouseClick(buttons("remove")[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(buttons("remove")[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One write for each action: the addition, the move and the two removals.
    EXPECT_EQ(store.writes, 4);
    EXPECT_TRUE(settings.get(k::idleLeftWidgets).empty());  // stored empty, not the default
    auto labels = left->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Nothing on this side"; }));

    settings.set(k::idleWidgetsEnabled, false);
    EXPECT_FALSE(left->isEnabled());
    // Switching idle information off dims the editor but keeps it in view.
    EXPECT_FALSE(left->isHidden());

    // A side that already has every widget leaves none to offer.
    EXPECT_TRUE(WidgetListEditor::available(WidgetListEditor::List(allCases<NotchWidget>())).empty());
}

TEST_F(Pages, ThemesSaveTrimmedNamesApplyAndDelete) {
    ThemesPage page(settings);
    show(page);
    // Fetched again on each call, since saving, applying and deleting may replace the rows. Only
    // direct children of the list named "theme" count.
    auto rows = [&] { return page.list()->findChildren<QWidget*>("theme", Qt::FindDirectChildrenOnly); };
    auto visibleRows = [&] {
        QStringList names;
        // A row that is hidden does not count as listed, whatever name it still carries.
        for (auto* r : rows())
            if (!r->isHidden()) names << r->property("themeName").toString();
        return names;
    };
    EXPECT_EQ(visibleRows(), (QStringList{"Default", "Midnight", "Sunset", "Forest", "Mono", "Bubblegum"}));

    // Blanks alone trim to an empty name, so neither the button nor the Return key may save: the
    // count stays at 0.
    page.nameField()->setText("   ");
    EXPECT_FALSE(page.saveButton()->isEnabled());
    QTest::keyClick(page.nameField(), Qt::Key_Return);
    EXPECT_EQ(store.writes, 0);

    page.nameField()->setText("  Mine  ");
    EXPECT_TRUE(page.saveButton()->isEnabled());
    QTest::mouseClick(page.saveButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Saving does several things at once: the trimmed name is stored and made active, the field is
    // emptied, and the theme is listed after the six built-in ones with the check mark.
    EXPECT_EQ(savedThemes(settings).size(), 1u);
    EXPECT_EQ(savedThemes(settings)[0].name, "Mine");
    EXPECT_EQ(settings.get(k::activeThemeName), "Mine");
    EXPECT_TRUE(page.nameField()->text().isEmpty());
    EXPECT_EQ(visibleRows().last(), "Mine");
    QWidget* mine = rows().last();
    EXPECT_NE(mine->findChild<QLabel*>("checkmark"), nullptr);

    // Apply a built-in: its name gets the check mark.
    QWidget* midnight = rows()[1];
    QTest::mouseClick(midnight->findChild<QPushButton*>(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings.get(k::activeThemeName), "Midnight");
    // Applying a theme writes its colours as well as its name: this one brings a custom accent.
    EXPECT_TRUE(settings.get(k::useCustomAccentColor));

    // The saved theme is the last row. Deleting it leaves the six built-in ones.
    QToolButton* trash = rows().last()->findChild<QToolButton*>("delete");
    ASSERT_NE(trash, nullptr);
    QTest::mouseClick(trash, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(savedThemes(settings).empty());
    EXPECT_EQ(visibleRows().size(), 6);
}

TEST_F(Pages, ThemesSayWhyTheyCannotSaveOverAListThatCannotBeRead) {
    // Stored before the page exists, so the page meets the unreadable list as it is being built.
    store.values.insert("themes", QByteArray("not json"));
    ThemesPage page(settings);
    show(page);
    auto warnings = page.findChildren<LabelRow*>();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_FALSE(warnings[0]->isHidden());
    EXPECT_EQ(warnings[0]->text(), "The saved themes cannot be read, so they are not listed and saving is off: a save "
                                   "would replace them.");
    // Setting text from code works on a disabled field. The name is then not empty, so the
    // unreadable list is the one thing that can keep the button off.
    page.nameField()->setText("New");
    EXPECT_FALSE(page.nameField()->isEnabled());
    EXPECT_FALSE(page.saveButton()->isEnabled());
    QTest::keyClick(page.nameField(), Qt::Key_Return);
    // Calls the save itself, past the disabled field and button: it has to refuse too, or the
    // bytes checked next would be overwritten.
    page.save();
    EXPECT_EQ(store.values.value("themes").toByteArray(), QByteArray("not json"));
    EXPECT_EQ(settings.get(k::activeThemeName), "");
    EXPECT_TRUE(page.list()->findChildren<QToolButton*>("delete").isEmpty());

    // Readable again: the warning goes and saving comes back.
    settings.set(key::savedThemes, QByteArray("[]"));
    // An empty but well-formed list is enough to clear the warning. The button comes on at once,
    // because "New" is still in the field.
    EXPECT_TRUE(warnings[0]->isHidden());
    EXPECT_TRUE(page.saveButton()->isEnabled());
}

// One permission situation: the mirror switch and the camera's answer before the page is built,
// and whether the button should then be there.
struct CameraCase {
    const char* name;
    bool mirror;
    CameraAuthorization status;
    bool buttonShown;
};
// GoogleTest finds this overload by the argument's type and prints the case name on failure, in
// place of the raw bytes of the struct.
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

// Joins the page fixture with the parameter source, so the table's cases run with the same store
// and show() as the other tests.
class CameraPermission : public Pages, public ::testing::WithParamInterface<CameraCase> {};

// "Grant camera access" follows the mirror switch and the camera service's
// permission; pressing it asks only while the answer is not known.
TEST_P(CameraPermission, ButtonFollowsTheMirrorAndThePermission) {
    test::FakeCamera camera;
    camera.status = GetParam().status;
    WebcamManager webcam(camera);
    // Set before the page is built, so the first drawing already has to be right; show() then
    // clears this write from the count.
    settings.set(k::showMirror, GetParam().mirror);
    SettingsServices services{.settings = settings, .camera = &webcam};
    AppearancePage page(services);
    show(page);
    auto* grant = static_cast<ButtonRow*>(page.row("Grant camera access"));
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(!grant->isHidden(), GetParam().buttonShown);
    // A hidden button cannot be pressed, so these cases end here.
    if (!GetParam().buttonShown) return;
    QTest::mouseClick(grant->button(), Qt::LeftButton);
    // After a denial or a restriction a press sends no new request, and the button stays where it
    // was.
    const bool asks = GetParam().status == CameraAuthorization::notDetermined;
    ASSERT_EQ(camera.accessRequests.size(), asks ? 1u : 0u);
    if (asks) {
        // The answer arrives while the page is open. The button has to go without a refresh from
        // the test, as no setting changed.
        camera.answerAccess(true);
        EXPECT_TRUE(grant->isHidden());
    } else {
        EXPECT_FALSE(grant->isHidden());
    }
    // Permission belongs to the camera service and is not a setting, so neither the press nor the
    // answer may write to the store.
    EXPECT_EQ(store.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraPermission,
    ::testing::Values(CameraCase{"mirror_off", false, CameraAuthorization::notDetermined, false},
                      CameraCase{"authorised", true, CameraAuthorization::authorized, false},
                      CameraCase{"not_asked_yet", true, CameraAuthorization::notDetermined, true},
                      CameraCase{"denied", true, CameraAuthorization::denied, true},
                      CameraCase{"restricted", true, CameraAuthorization::restricted, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Without a camera there is nothing to grant: the button says so and cannot
// be pressed, until a camera is plugged in.
TEST_F(Pages, WithoutACameraTheGrantButtonSaysThereIsNone) {
    test::FakeCamera camera;
    // The permission is still open, which would normally offer the button for pressing; the
    // missing device is what blocks it.
    camera.status = CameraAuthorization::notDetermined;
    camera.device = false;
    WebcamManager webcam(camera);
    settings.set(k::showMirror, true);
    SettingsServices services{.settings = settings, .camera = &webcam};
    AppearancePage page(services);
    show(page);
    auto* grant = static_cast<ButtonRow*>(page.row("Grant camera access"));
    ASSERT_NE(grant, nullptr);
    EXPECT_FALSE(grant->isHidden());
    EXPECT_EQ(grant->button()->text(), "No camera found");
    EXPECT_FALSE(grant->button()->isEnabled());
    // click() does nothing on a disabled button, so no request goes out and the permission stays
    // undecided.
    grant->button()->click();
    EXPECT_TRUE(camera.accessRequests.empty());
    EXPECT_EQ(webcam.authorizationStatus(), CameraAuthorization::notDetermined);

    // Plugging in is announced by the camera itself. The same button then gets its usual text back
    // and works, and the press below sends the first request.
    camera.plug(true);
    EXPECT_EQ(grant->button()->text(), "Grant camera access");
    EXPECT_TRUE(grant->button()->isEnabled());
    QTest::mouseClick(grant->button(), Qt::LeftButton);
    EXPECT_EQ(camera.accessRequests.size(), 1u);
}

} // namespace
} // namespace tw
