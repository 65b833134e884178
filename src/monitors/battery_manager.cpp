/*
 * Turns the system's power-source descriptions into one BatteryState for the views and announces a
 * change of external power on the notches. A change signal or, failing that, a timer leads to
 * refresh(), which fills the state, emits changed() and compares the plugged state with the
 * preceding reading's. Low-power mode has its own signal and writes only its own field of that
 * state, so the two paths don't overwrite each other.
 */
#include "monitors/battery_manager.h"

#include "core/number_text.h"
#include "core/settings.h"
#include "feeds/notch_announcements.h"
#include "platform/power_sources.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Accepts integer variants only: a missing key, a string or a floating-point value gives nullopt,
// so a caller can tell an absent number from a real 0.
std::optional<qint64> wholeNumber(const QVariantMap& description, const QString& key) {
    const QVariant value = description.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool flag(const QVariantMap& description, const QString& key) {
    const QVariant value = description.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString text(const QVariantMap& description, const QString& key) {
    const QVariant value = description.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

double BatteryState::displayLevel() const { return std::clamp(level, 0.0, 1.0); }

QString BatteryState::percentageText() const { return percentText(std::lround(displayLevel() * 100)); }

// External power wins over the level: 5 % on the adapter still gets the bolt. The limits are
// exclusive, so exactly 0.3 gives battery.50, and a level outside 0..1 falls into the first or
// last step.
QString BatteryState::symbolName() const {
    if (isCharging || isPluggedIn) return QStringLiteral("battery.100.bolt");
    if (level < 0.1) return QStringLiteral("battery.0");
    if (level < 0.3) return QStringLiteral("battery.25");
    if (level < 0.6) return QStringLiteral("battery.50");
    if (level < 0.85) return QStringLiteral("battery.75");
    return QStringLiteral("battery.100");
}

QColor BatteryState::indicatorColor() const {
    // The interface's standard green, yellow, red and orange tones.
    if (isCharging || isPluggedIn) return QColor(52, 199, 89);
    // Ranks above the level checks: in low-power mode a battery at 5 % is yellow, not red.
    if (isLowPowerMode) return QColor(255, 204, 0);
    if (level <= 0.1) return QColor(255, 59, 48);
    if (level <= 0.2) return QColor(255, 149, 0);
    return QColor(Qt::white);
}

std::optional<QString> BatteryState::timeRemainingText() const {
    if (!timeRemaining) return std::nullopt;
    const int minutes = *timeRemaining;
    QString result;
    // 125 minutes give 2 hours and 5 minutes; 45 minutes skip the hour part, while 60 keep a
    // minute part of 0.
    if (minutes >= 60) result += localNumber(minutes / 60) + QStringLiteral("h ");
    result += localDigits(minutes % 60) + QStringLiteral("m ");
    result += isCharging ? QStringLiteral("until full") : QStringLiteral("remaining");
    return result;
}

BatteryManager::BatteryManager(PowerSources& sources, Settings& settings, MainQueue& queue,
                               NotchAnnouncements& notches, QObject* parent)
    : QObject(parent), sources_(sources), settings_(settings), queue_(queue), notches_(notches) {}

BatteryManager::~BatteryManager() {
    disconnect(sourcesConnection_);
    disconnect(lowPowerConnection_);
}

void BatteryManager::start() {
    if (started_) return;
    started_ = true;
    // The source may say so more than once per change; each is one refresh,
    // run after the caller's own work as a power-source callback would be.
    sourcesConnection_ = connect(&sources_, &PowerSources::changed, this, [this] {
        // The task may run after this object is gone, so it holds a QPointer and checks it.
        queue_.post([self = QPointer<BatteryManager>(this)] {
            if (self) self->refresh(true);
        });
    });
    // Where the system signals every change, no timer needs to wake us.
    if (!sources_.signalsChanges()) timer_ = queue_.every(refreshInterval, [this] { refresh(true); });
    lowPowerConnection_ = connect(&sources_, &PowerSources::lowPowerModeChanged, this, [this] { readLowPowerMode(); });
    readLowPowerMode();
    refresh(false);
}

void BatteryManager::readLowPowerMode() {
    state_.isLowPowerMode = sources_.isLowPowerModeEnabled();
    emit changed();
}

void BatteryManager::refresh(bool announce) {
    const auto list = sources_.powerSources();
    // A failed reading leaves the state and lastPluggedState_ alone, so a change that happened
    // across the gap is still noticed by the next good one.
    if (!list) return;
    const PowerSources::Description* battery = nullptr;
    for (const auto& description : *list) {
        if (text(description, powersource::typeKey) == powersource::internalBattery) {
            battery = &description;
            break;
        }
    }
    if (battery) {
        state_.hasBattery = true;
        const double current = double(wholeNumber(*battery, powersource::currentCapacityKey).value_or(0));
        // 3000 of 4000 gives 0.75. Without a maximum the current value is taken as a percentage,
        // so 80 gives 0.8; a maximum of 0 or less gives 0 and avoids the division.
        if (const auto max = wholeNumber(*battery, powersource::maxCapacityKey))
            state_.level = *max > 0 ? current / double(*max) : 0;
        else
            state_.level = current / 100;
        state_.isCharging = flag(*battery, powersource::isChargingKey);
        state_.isCharged = flag(*battery, powersource::isChargedKey);
        state_.isPluggedIn = text(*battery, powersource::stateKey) == powersource::acPower;
        // Must follow the isCharging assignment, which picks the key. Zero and negative minutes
        // count as unknown.
        const auto minutes = wholeNumber(
            *battery, state_.isCharging ? powersource::timeToFullKey : powersource::timeToEmptyKey);
        state_.timeRemaining = minutes && *minutes > 0 ? std::optional<int>(int(*minutes)) : std::nullopt;
        emit changed();
    }

    if (announce && lastPluggedState_ && *lastPluggedState_ != state_.isPluggedIn &&
        settings_.get(key::showPowerStatusNotifications)) {
        notches_.expandOnAll(SneakContentType::battery, state_.displayLevel(),
                             state_.isPluggedIn ? QStringLiteral("battery.100.bolt") : QStringLiteral("battery.50"),
                             announcementDuration, true);
    }
    // Updated even when announcing is off, so turning the setting on later doesn't bring up an old
    // change.
    lastPluggedState_ = state_.isPluggedIn;
}

void BatteryManager::injectPreviewState(const BatteryState& state) {
    state_ = state;
    emit changed();
}

} // namespace tw
