/*
 * Builds the general settings form section by section and keeps it in step with state outside it:
 * the login item, the tray host, the HUD and a settings store that cannot write. Rows hold
 * functions instead of values, so the change handlers need little more than a refresh() while the
 * page is visible, and showEvent() catches up on the rest. The login state is the exception: it is
 * cached in the page and has to be read before the refresh that shows it. Services may be absent,
 * and the rows that depend on one check for that.
 */
#include "settings/general_page.h"

#include "core/number_text.h"
#include "monitors/hud_manager.h"
#include "platform/screens.h"

namespace tw {

namespace {

// Only these readouts bring up the trim slider. A further readout with text of open length has to
// be added here, or its slider stays hidden.
bool readoutNeedsLength(MenuBarReadout readout) {
    return readout == MenuBarReadout::nowPlaying || readout == MenuBarReadout::nextEvent;
}

} // namespace

// Names what the computer lacks. With both false the text reads "display brightness or keyboard
// backlight", with one false it names that one alone. With both true it is empty, and
// addHudStateRows() hides the note by that.
QString GeneralPage::missingHudNote(bool displayBrightness, bool keyboardBacklight) {
    QStringList missing;
    if (!displayBrightness) missing << QStringLiteral("display brightness");
    if (!keyboardBacklight) missing << QStringLiteral("keyboard backlight");
    if (missing.isEmpty()) return {};
    return QStringLiteral("This computer does not expose ") + missing.join(QStringLiteral(" or ")) +
           QStringLiteral(" to apps, so those keys keep the system HUD.");
}

QString GeneralPage::heldElsewhereNote(const std::set<MediaKey>& keys) {
    // Without this an empty set would give a sentence that ends in a bare full stop.
    if (keys.empty()) return {};
    return QStringLiteral("Another program holds these keys, so they are left to it: ") + HUDManager::keyNames(keys) +
           QStringLiteral(".");
}

QString GeneralPage::saveFailureText(const QString& reason) {
    return QStringLiteral("Settings cannot be saved: ") + reason +
           QStringLiteral("; what changed is kept until it can be written");
}

GeneralPage::GeneralPage(SettingsServices& services) : FormPage(services.settings), services_(services) {
    // The order of these calls is the order of the sections on the page. The handlers are
    // connected once the rows exist, because they refresh them. The login state read last reaches
    // the switch with the refresh in showEvent().
    addStartupSection();
    addDisplaysSection();
    addOpeningSection();
    addGesturesSection();
    addHudSection();
    addPrivacySection();
    followChanges();
    readLoginState();
}

void GeneralPage::addStartupSection() {
    Settings& s = settings_;
    namespace k = key;

    auto* startup = section(QStringLiteral("Startup"));
    // Added first, so that a store that cannot write is reported above everything else on the
    // page.
    addSaveFailureRow(startup);
    // The switch shows the login item's state as read back after each change.
    startup->add(new ToggleRow(
        QStringLiteral("Launch at login"), [this] { return launchAtLogin_; },
        [this, &s](bool on) {
            s.set(k::launchAtLogin, on);
            // The setting keeps what the user asked for, while the switch follows what the service
            // returned. Asking for on and getting false back leaves the setting on and the switch
            // off. With no service the wish itself is shown.
            launchAtLogin_ = services_.setLoginEnabled ? services_.setLoginEnabled(on) : on;
            refresh();
        }));
    startup->note(QStringLiteral("starts this build; install Tarnwick to keep login start working"), true)
        ->hiddenUnless([this] { return services_.loginStartsBuild; });
    startup->toggle(QStringLiteral("Show menu bar icon"), k::menubarIcon);
    auto iconOn = [&s] { return s.get(k::menubarIcon); };
    addTrayHostRow(startup, iconOn);
    startup->picker(QStringLiteral("Icon"), k::menubarGlyph)->disabledUnless(iconOn);
    startup->picker(QStringLiteral("Show beside it"), k::menubarReadout)->disabledUnless(iconOn);
    // Two separate conditions: the kind of readout decides whether the slider is there, the icon
    // switch whether it can be used. The slider works in doubles, so its value is rounded to a
    // whole number for display.
    startup
        ->slider(QStringLiteral("Trim long titles to"), k::menubarReadoutLength, 1,
                 [](double v) { return localDigits(std::lround(v)); }, 30)
        ->hiddenUnless([&s] { return readoutNeedsLength(s.get(k::menubarReadout)); })
        ->disabledUnless(iconOn);
    // A tray item cannot be text alone: the notch glyph stands in for "No icon".
    startup->note(QStringLiteral("The readout only refreshes while something is set, so an unused menu bar item costs "
                                 "nothing. A tray item always shows an icon here, so \"No icon\" shows the notch "
                                 "glyph; the readout sits beside it where the panel shows text, else in its tool tip."));
}

// Shown only while a write fails; the store tells when that begins and ends.
void GeneralPage::addSaveFailureRow(FormSection* section) {
    const DefaultsStore& store = settings_.store();
    section
        ->add(new LabelRow([&store]() -> LabelRow::State {
            // The fallback lets this function run while there is no failure and the row is hidden;
            // taking the value of an empty optional would be an error.
            return {QStringLiteral("exclamationmark.triangle.fill"), saveFailureText(store.saveFailure().value_or(QString())),
                    LabelRow::warning()};
        }))
        ->hiddenUnless([&store] { return store.saveFailure().has_value(); });
    // A change that arrives while the page is hidden can be passed over, because showEvent()
    // refreshes whenever the page appears. The other handlers on this page rely on the same.
    saveFailures_ = settings_.notifications().observe(notice::saveFailureChanged, [this](const Notification&) {
        if (isVisible()) refresh();
    });
}

QString GeneralPage::noTrayHostText() { return QStringLiteral("No panel on this desktop shows tray items."); }

QString GeneralPage::noTrayHostRemedy() {
    return QStringLiteral("So the icon is not seen. On GNOME, the AppIndicator extension "
                          "(gnome-shell-extension-appindicator) shows it; the notch's gear opens these settings "
                          "meanwhile.");
}

// Said while the icon is on and no panel would draw it; follows a panel
// that comes or goes.
void GeneralPage::addTrayHostRow(FormSection* startup, const std::function<bool()>& iconOn) {
    TrayHostStatus* host = services_.trayHost;
    // Without a tray host to ask, nothing can be said about the icon, so neither row is made.
    if (!host) return;
    // The warning and its remedy share this condition and so come and go together. iconOn is
    // copied in, since the parameter refers to an object that ends with the caller.
    const auto unseen = [host, iconOn] { return iconOn() && !host->isHostAvailable(); };
    startup
        ->add(new LabelRow([] {
            return LabelRow::State{QStringLiteral("exclamationmark.triangle.fill"), noTrayHostText(),
                                   LabelRow::warning()};
        }))
        ->hiddenUnless(unseen);
    startup->note(noTrayHostRemedy(), true)->hiddenUnless(unseen);
    connect(host, &TrayHostStatus::changed, this, [this] {
        if (isVisible()) refresh();
    });
}

void GeneralPage::addDisplaysSection() {
    Settings& s = settings_;
    namespace k = key;

    auto* displays = section(QStringLiteral("Displays"));
    displays->toggle(QStringLiteral("Show on all displays"), k::showOnAllDisplays);
    // Following the pointer means nothing when every display shows the notch, so the switch is
    // dimmed then, with its stored value left as it is.
    displays->toggle(QStringLiteral("Follow the pointer between displays"), k::automaticallySwitchDisplay)
        ->disabledUnless([&s] { return !s.get(k::showOnAllDisplays); });
    // Gives the ids in the order of the picker's names, with an empty id in front for "Automatic".
    // With screens A and B the ids are "", A, B, so index 2 stores B. Both lists must keep the
    // same order, or a choice would store the wrong display. A stored display that is not
    // connected is not found and gives -1, but stays stored.
    auto screenIds = [this] {
        QStringList ids{QString()};
        if (services_.screens)
            for (const auto& screen : services_.screens->screens()) ids << displayIdentifier(screen);
        return ids;
    };
    displays
        ->add(new PickerRow(
            QStringLiteral("Display"),
            [this] {
                QStringList names{QStringLiteral("Automatic")};
                if (services_.screens)
                    for (const auto& screen : services_.screens->screens()) names << screen.name;
                return names;
            },
            [&s, screenIds] { return int(screenIds().indexOf(s.get(k::preferredScreenName))); },
            [&s, screenIds](int index) {
                // The screens are listed again at the moment of choice, and the range check covers
                // a display unplugged since the names were shown.
                const QStringList ids = screenIds();
                if (index >= 0 && index < ids.size()) s.set(k::preferredScreenName, ids[index]);
            }))
        ->hiddenUnless([&s] { return !s.get(k::showOnAllDisplays) && !s.get(k::automaticallySwitchDisplay); });
}

void GeneralPage::addOpeningSection() {
    Settings& s = settings_;
    namespace k = key;

    auto* opening = section(QStringLiteral("Opening"));
    opening->toggle(QStringLiteral("Open on hover"), k::openNotchOnHover);
    // Hidden and not dimmed, because the delay matters only when hovering opens the notch.
    opening
        ->slider(QStringLiteral("Hover delay"), k::minimumHoverDuration, 0.05,
                 [](double v) { return localDecimal(v, 2) + QLatin1Char('s'); }, 48)
        ->hiddenUnless([&s] { return s.get(k::openNotchOnHover); });
    opening->toggle(QStringLiteral("Extend the hover area below the notch"), k::extendHoverArea);
    // The condition is false at all times, so the switch stays in view but cannot be used. Its
    // stored value is not touched.
    opening->toggle(QStringLiteral("Haptic feedback"), k::enableHaptics)->disabledUnless([] { return false; });
    opening->note(QStringLiteral("This system gives apps no haptic feedback, so this switch has no effect here."));
}

void GeneralPage::addGesturesSection() {
    Settings& s = settings_;
    namespace k = key;

    auto* gestures = section(QStringLiteral("Gestures"));
    auto gesturesOn = [&s] { return s.get(k::enableGestures); };
    // Turning this off only dims the two rows below; what they store is kept for when it is turned
    // on again.
    gestures->toggle(QStringLiteral("Swipe down on the notch to open"), k::enableGestures);
    gestures->toggle(QStringLiteral("Swipe up to close"), k::closeGestureEnabled)->disabledUnless(gesturesOn);
    auto* sensitivity = gestures->slider(QStringLiteral("Sensitivity"), k::gestureSensitivity, 10);
    // Only the slider dims; the label stays as it is.
    sensitivity->dimControlOnly();
    sensitivity->disabledUnless(gesturesOn);
}

void GeneralPage::addHudSection() {
    Settings& s = settings_;
    namespace k = key;

    auto* hud = section(QStringLiteral("HUD"));
    auto hudOn = [&s] { return s.get(k::hudEnabled); };
    // A plain toggle would store the setting and no more; this one also starts or stops the HUD at
    // once. The setting is written first, so that whatever start() or stop() sets off finds the
    // new value, and it is written even with no HUD service.
    hud->add(new ToggleRow(
        QStringLiteral("Show volume, brightness and backlight in the notch"), [&s] { return s.get(k::hudEnabled); },
        [this, &s](bool on) {
            s.set(k::hudEnabled, on);
            if (!services_.hud) return;
            if (on) services_.hud->start();
            else services_.hud->stop();
        }));
    hud->toggle(QStringLiteral("Volume"), k::hudShowsVolume)->disabledUnless(hudOn);
    // This switch and the next need more than the HUD being on: the service must be there and
    // report that the hardware offers the control. The null check has to come before that
    // question.
    hud->toggle(QStringLiteral("Brightness"), k::hudShowsBrightness)->disabledUnless([this, hudOn] {
        return hudOn() && services_.hud && services_.hud->hasDisplayBrightness();
    });
    hud->toggle(QStringLiteral("Keyboard backlight"), k::hudShowsBacklight)->disabledUnless([this, hudOn] {
        return hudOn() && services_.hud && services_.hud->hasKeyboardBacklight();
    });
    addHudStateRows(hud, hudOn);
}

// What the key grab came to, a retry, and what is left to the system.
void GeneralPage::addHudStateRows(FormSection* hud, const std::function<bool()>& hudOn) {
    // The cases are tried in order: no service, everything intercepted, intercepted with an error,
    // and not intercepted. Each relies on the ones before it having returned.
    hud->add(new LabelRow([this]() -> LabelRow::State {
           if (!services_.hud)
               return {QStringLiteral("circle.dashed"), QStringLiteral("The HUD's state is not known in this build."),
                       LabelRow::neutral()};
           const auto error = services_.hud->lastError();
           if (services_.hud->isIntercepting() && !error) {
               // An empty list of kinds falls back to a general sentence, as the other one would
               // have a gap where the names belong.
               const QString taken = HUDManager::keyKindNames(services_.hud->keysTaken());
               return {QStringLiteral("checkmark.circle.fill"),
                       taken.isEmpty() ? QStringLiteral("Intercepting the media keys — the system HUD will not appear.")
                                       : "Intercepting " + taken + " — the system HUD will not appear for them.",
                       LabelRow::good()};
           }
           // Intercepting without an error was dealt with above, so error holds a value here and
           // can be read directly.
           if (services_.hud->isIntercepting())
               return {QStringLiteral("exclamationmark.triangle.fill"),
                       *error + QStringLiteral(". The other media keys are still intercepted."), LabelRow::warning()};
           // Not intercepting need not mean that something failed: with no error to show, the text
           // says the grab has not happened yet.
           return {QStringLiteral("exclamationmark.triangle.fill"), error.value_or(QStringLiteral("Not intercepting yet.")),
                   LabelRow::warning()};
       }))
        ->hiddenUnless(hudOn);
    hud->add(new ButtonRow(
                 QStringLiteral("Retry the key grab"),
                 [this] {
                     if (services_.hud) services_.hud->start();
                 },
                 true))
        ->hiddenUnless([this, hudOn] {
            // The button is offered while another attempt could gain something: nothing is
            // intercepted, an error is reported, or some keys were left out. After a full grab all
            // three are false and it disappears.
            return hudOn() && services_.hud &&
                   (!services_.hud->isIntercepting() || services_.hud->lastError() ||
                    !services_.hud->keysLeftOut().empty());
        });
    // The text function checks for the service itself and does not lean on the condition below,
    // which is a separate function.
    hud->add(new NoteRow([this] { return services_.hud ? heldElsewhereNote(services_.hud->keysLeftOut()) : QString(); },
                         true))
        ->hiddenUnless([this, hudOn] { return hudOn() && services_.hud && !services_.hud->keysLeftOut().empty(); });
    auto* missing = hud->add(new NoteRow(
        [this] {
            return services_.hud
                       ? missingHudNote(services_.hud->hasDisplayBrightness(), services_.hud->hasKeyboardBacklight())
                       : QString();
        },
        true));
    // The condition builds the note and hides the row when it comes out empty, so the text and its
    // visibility cannot drift apart.
    missing->hiddenUnless([this, hudOn] {
        return hudOn() && services_.hud &&
               !missingHudNote(services_.hud->hasDisplayBrightness(), services_.hud->hasKeyboardBacklight()).isEmpty();
    });
    hud->note(QStringLiteral("The only way to replace the system panels is to catch the key before the desktop does, "
                             "apply the change here, and swallow it — which is why the keys are grabbed. Categories "
                             "left off are passed straight through and keep their normal HUD."));
}

void GeneralPage::addPrivacySection() {
    namespace k = key;

    auto* privacy = section(QStringLiteral("Privacy"));
    // Shown but locked, like the haptic switch, with the reason given in the note below.
    privacy->toggle(QStringLiteral("Hide from screen recordings"), k::hideFromScreenRecording)
        ->disabledUnless([] { return false; });
    privacy->note(QStringLiteral("X11 lets every program read the screen, so this switch has no effect here."));
    privacy->toggle(QStringLiteral("Show on the lock screen"), k::showOnLockScreen);
}

// The HUD's state and a reset change what the page shows.
void GeneralPage::followChanges() {
    if (services_.hud) connect(services_.hud, &HudStatus::changed, this, [this] {
            if (isVisible()) refresh();
        });
    resets_ = settings_.notifications().observe(notice::settingsChanged, [this](const Notification& n) {
        // A notification with a key concerns a single setting and is passed over. Without one it
        // stands for the settings as a whole, as after a reset. The login state is then read even
        // while the page is hidden, and before the refresh, which would otherwise show the old
        // one.
        if (n.key) return;
        readLoginState();
        if (isVisible()) refresh();
    });
}

// A missing service counts as not starting at login.
void GeneralPage::readLoginState() { launchAtLogin_ = services_.loginEnabled && services_.loginEnabled(); }

void GeneralPage::showEvent(QShowEvent* event) {
    FormPage::showEvent(event);
    // The login item may have been changed outside this page since the last showing, so it is read
    // again here, ahead of the refresh that displays it.
    readLoginState();
    refresh();
}

} // namespace tw
