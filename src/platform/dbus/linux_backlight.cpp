/*
 * Keeps display and keyboard levels as raw device steps and gives them out as fractions from 0 to
 * 1. The display is read from sysfs at each call, the keyboard from a cache that UPower's replies
 * and signals fill. Both setters compute a step with rawStep(), take it as the current value at
 * once and return it before the bus answers. A refused write is rolled back when the error comes
 * and reported through the failure handler.
 */
#include "platform/dbus/linux_backlight.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.UPower.KbdBacklight.h"
#include "platform/dbus/org.freedesktop.login1.Session.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(backlightLog, "tarnwick.dbus.backlight")

namespace tw {
namespace {

std::optional<int> readNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    // A sysfs value ends in a newline, so "255\n" is trimmed to give 255. Text that is no number
    // gives nothing, not 0.
    const int value = file.readAll().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

// pickDevice() reads the member folder_, so folder_ must stay declared before device_.
LinuxBacklight::LinuxBacklight(const QDBusConnection& systemBus, QString sysfsFolder)
    : folder_(std::move(sysfsFolder)), device_(pickDevice(folder_)) {
    session_ = new OrgFreedesktopLogin1SessionInterface(QStringLiteral("org.freedesktop.login1"),
                                                        QStringLiteral("/org/freedesktop/login1/session/auto"),
                                                        systemBus, this);
    keyboard_ = new OrgFreedesktopUPowerKbdBacklightInterface(QStringLiteral("org.freedesktop.UPower"),
                                                              QStringLiteral("/org/freedesktop/UPower/KbdBacklight"),
                                                              systemBus, this);
    // The maximum comes first because a level means nothing without it. When it is zero or the
    // call fails, keyboardMax_ stays empty and the keyboard counts as having no light.
    dbus::onReply(keyboard_->GetMaxBrightness(), this, backlightLog(), [this](int max) {
        if (max <= 0) return;
        keyboardMax_ = max;
        dbus::onReply(keyboard_->GetBrightness(), this, backlightLog(), [this](int value) {
            keyboardValue_ = keyboardConfirmed_ = value;
            changed();
        });
    });
    connect(keyboard_, &OrgFreedesktopUPowerKbdBacklightInterface::BrightnessChanged, this, [this](int value) {
        // Taken before the new value is stored: the handler runs only when no level could be given
        // until now, and later signals just refresh the cache.
        const bool was = keyboardBrightness().has_value();
        keyboardValue_ = keyboardConfirmed_ = value;
        if (!was) changed();
    });
}

LinuxBacklight::~LinuxBacklight() = default;

void LinuxBacklight::changed() {
    if (handler_) handler_();
}

void LinuxBacklight::failed(Level level) {
    if (failureHandler_) failureHandler_(level);
}

QString LinuxBacklight::pickDevice(const QString& folder) {
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The type is the outer loop, so it outranks the name: a "firmware" device wins over a "raw"
    // one that sorts before it. If no type matches, the first name is used, and an empty folder
    // gives an empty name.
    for (const char* type : {"firmware", "platform", "raw"})
        for (const QString& name : names) {
            QFile file(folder + '/' + name + "/type");
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == type) return name;
        }
    return names.isEmpty() ? QString() : names.first();
}

int LinuxBacklight::rawStep(int current, int max, double level) {
    int raw = static_cast<int>(std::lround(level * max));
    const double now = max > 0 ? double(current) / max : 0;
    // Without this a small change could round back to where it began. With current 3 and max 10,
    // level 0.32 rounds to 3 but is above 0.3, so it gives 4; level 0.28 gives 2. The clamp then
    // holds the ends.
    if (raw == current && level > now) ++raw;
    if (raw == current && level < now) --raw;
    return std::clamp(raw, 0, max);
}

std::optional<int> LinuxBacklight::readRaw(const char* file) const {
    if (device_.isEmpty()) return std::nullopt;
    return readNumber(folder_ + '/' + device_ + '/' + QLatin1String(file));
}

std::optional<double> LinuxBacklight::displayBrightness() const {
    const auto max = readRaw("max_brightness");
    // A write still waiting for its answer counts as the level, so a read just after a set does
    // not jump back.
    const auto raw = written_ ? written_ : readRaw("brightness");
    if (!max || *max <= 0 || !raw) return std::nullopt;
    return std::clamp(double(*raw) / *max, 0.0, 1.0);
}

std::optional<double> LinuxBacklight::setDisplayBrightness(double level) {
    const auto max = readRaw("max_brightness");
    // Steps from the pending write, so quick repeated changes build on each other. From 4 of 15,
    // level 0.5 becomes raw 8 and about 0.53 is returned.
    const auto current = written_ ? written_ : readRaw("brightness");
    if (!max || *max <= 0 || !current) return std::nullopt;
    const int raw = rawStep(*current, *max, level);
    // Until logind answers, sysfs may still hold the old value.
    written_ = raw;
    dbus::onReply(
        session_->SetBrightness(QStringLiteral("backlight"), device_, uint(raw)), this, backlightLog(),
        [this, raw] {
            // With 40 and then 50 written, the answer to 40 must leave the pending 50 in place.
            if (written_ == raw) written_.reset();
        },
        [this](const QDBusError&) {
            // Back to what the kernel holds.
            written_.reset();
            failed(Level::display);
        });
    return double(raw) / *max;
}

std::optional<double> LinuxBacklight::keyboardBrightness() const {
    if (!keyboardMax_ || !keyboardValue_) return std::nullopt;
    return std::clamp(double(*keyboardValue_) / *keyboardMax_, 0.0, 1.0);
}

std::optional<double> LinuxBacklight::setKeyboardBrightness(double level) {
    if (!keyboardMax_ || !keyboardValue_) return std::nullopt;
    const int raw = rawStep(*keyboardValue_, *keyboardMax_, level);
    keyboardValue_ = raw;
    dbus::onReply(
        keyboard_->SetBrightness(raw), this, backlightLog(),
        [this, raw] { keyboardConfirmed_ = raw; },
        [this](const QDBusError&) {
            // Returns to the last confirmed value, not the one before this call, which may itself
            // have been an unanswered write.
            keyboardValue_ = keyboardConfirmed_;
            failed(Level::keyboard);
        });
    return double(raw) / *keyboardMax_;
}

} // namespace tw
