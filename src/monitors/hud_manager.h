#pragma once

#include "feeds/notch_announcements.h"
#include "platform/audio_output.h"
#include "platform/backlight.h"
#include "platform/main_queue.h"
#include "platform/media_keys.h"
#include "platform/notification_center.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <set>

namespace tw {

class Settings;

// Takes the volume, brightness and keyboard-backlight keys from the desktop,
// changes the levels itself and shows each new level in every notch.
class HUDManager : public QObject {
    Q_OBJECT
public:
    enum class Kind { volume, brightness, keyboardBacklight };
    static constexpr Seconds showFor = 1.4;
    static constexpr double step = 1.0 / 16;
    static constexpr double fineStep = 1.0 / 64;
    // X sends nothing when another program lets go of a key, so keys left
    // out are asked for again this often, and only while any is left out.
    static constexpr Seconds retryLeftOutAfter = 30;

    struct Services {
        Settings& settings;
        MainQueue& queue;
        NotchAnnouncements& notches;
        MediaKeys& keys;
        AudioOutput& audio;
        Backlight& backlight;
    };
    explicit HUDManager(Services services);
    ~HUDManager() override;

    // Grabs the keys the settings allow and the machine can serve; the grabs
    // then follow the settings, the levels' availability and the keyboard
    // map. Safe to repeat; a repeat tries again for keys another program held.
    void start();
    // Releases every grab; `lastError` stays.
    void stop();
    // Publishes a level and shows it on every notch as its gate allows.
    void present(Kind kind, double value, bool muted);
    // Clears the reading now, with no hide still due.
    void dismiss();

    std::optional<Kind> showing() const { return showing_; }
    double value() const { return value_; }
    bool isMuted() const { return isMuted_; }
    // At least one key is held.
    bool isIntercepting() const { return isIntercepting_; }
    // Whether the desktop's keys can reach this process at all (an X11
    // session; a Wayland session gives an X client none): what stands here
    // for the trust other systems ask before keys are taken.
    bool keysCanReachThisProcess() const { return !s_.keys.isWaylandSession(); }
    std::optional<QString> lastError() const { return lastError_; }
    // Keys that would be served but another program holds.
    const std::set<MediaKey>& keysLeftOut() const { return keysLeftOut_; }
    // Keys of a level whose change the device or service refused: left to
    // the desktop until a HUD setting changes or start() runs again.
    std::set<MediaKey> keysGivenBack() const;
    // Keys held now.
    std::set<MediaKey> keysTaken() const;
    // start() ran and stop() did not follow.
    bool isStarted() const { return wanted_; }

    // What the settings page, diagnostics and self test read of the levels.
    std::optional<double> systemAudioVolume() const { return s_.audio.volume(); }
    bool displayBrightnessIsAvailable() const { return s_.backlight.displayBrightness().has_value(); }
    bool keyboardBacklightIsAvailable() const { return keyboardBacklightValue().has_value(); }
    std::optional<double> keyboardBacklightValue() const { return s_.backlight.keyboardBrightness(); }

    // The keys that would be grabbed now.
    std::set<MediaKey> servableKeys() const;
    static std::set<MediaKey> keysOf(Kind kind);

    static QString symbol(Kind kind, bool muted);
    // "mute", "volume up", …, joined by ", " in the keys' order.
    static QString keyNames(const std::set<MediaKey>& keys);
    // The kinds of key among `keys`: "the volume and brightness keys".
    static QString keyKindNames(const std::set<MediaKey>& keys);

signals:
    // After any published field changed.
    void changed();

private:
    void onKey(MediaKey key, bool fine);
    void follow();
    void install();
    void releaseGrabs();
    bool adjustVolume(double delta);
    bool adjustBrightness(double delta);
    bool adjustBacklight(double delta);
    bool adjustLevel(Kind kind, std::optional<double> current, double delta,
                     const std::function<std::optional<double>(double)>& set, const QString& unreadable,
                     const QString& unwritable);
    void toggleMute();
    void fail(const QString& text);
    void refused(Kind kind, const QString& text);
    void retryLeftOutLater();
    bool gate(Kind kind) const;

    Services s_;
    std::optional<Kind> showing_;
    double value_ = 0;
    bool isMuted_ = false;
    bool isIntercepting_ = false;
    std::optional<QString> lastError_;
    bool wanted_ = false;
    // The keys last asked for, and those of them another program held.
    std::set<MediaKey> asked_;
    std::set<MediaKey> keysLeftOut_;
    std::set<Kind> givenBack_;
    TimerToken hide_;
    TimerToken retryLeftOut_;
    NotificationCenter::Subscription settingsWatch_;
};

namespace hud_text {
inline const QString refused = QStringLiteral("The X server refused the media-key grab");
inline const QString wayland = QStringLiteral(
    "This is a Wayland session: its volume and brightness keys reach no X program, so the desktop keeps them");
inline const QString nothingReadable = QStringLiteral(
    "No volume, display brightness or keyboard backlight can be read on this computer, so no key is taken");
inline const QString allSwitchedOff =
    QStringLiteral("Volume, brightness and keyboard backlight are all switched off, so no key is taken");
inline const QString noAudio = QStringLiteral("No readable audio output device");
inline const QString noDisplay = QStringLiteral("Display brightness is not readable on this computer");
inline const QString noKeyboard = QStringLiteral("Keyboard backlight is not readable on this computer");
inline const QString audioWrite = QStringLiteral("The audio output device did not take the change");
inline const QString displayWrite = QStringLiteral("Display brightness could not be changed");
inline const QString keyboardWrite = QStringLiteral("Keyboard backlight could not be changed");
// A change the device or service took and then refused.
inline const QString audioRefused =
    QStringLiteral("The sound server refused the volume change, so the volume keys are left to the desktop");
inline const QString displayRefused =
    QStringLiteral("The system refused to change the display brightness, so the brightness keys are left to the desktop");
inline const QString keyboardRefused =
    QStringLiteral("The system refused to change the keyboard backlight, so its keys are left to the desktop");
} // namespace hud_text

} // namespace tw
