#pragma once

#include "agenda/agenda_item.h"
#include "feeds/feed_observers.h"
#include "feeds/reporting_workspace.h"
#include "feeds/track_info.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tw {

// What the collapsed notch shows of the battery.
struct BatteryReadoutState {
    bool hasBattery = false;
    double level = 0; // 0 … 1
    bool isCharging = false;
    bool isPluggedIn = false;
    QString symbolName = QStringLiteral("battery.100");
    QColor indicatorColor = Qt::white;
    QString percentageText; // "82%"
    QString timeRemainingText; // empty when not known
};

// The last readings of the system statistics.
struct StatsReadoutState {
    double cpuUsage = 0, memoryUsage = 0, diskUsage = 0; // 0 … 1
    qint64 diskFreeBytes = 0;
    QString cpuText, memoryText; // "12%"
};

struct WeatherReadoutState {
    QString symbolName = QStringLiteral("cloud.sun.fill");
    QString temperatureText; // empty until the first reading
    QString placeName;
    QString lastError;
    std::optional<QString> wifiNetwork; // empty text: connected, name unreadable
    bool isWiFiConnected = false;
    bool isLocationAuthorized = false;
    // False without a location service to ask (no GeoClue): nothing to allow.
    bool isLocationAvailable = true;
};

struct BluetoothReadoutChange {
    bool connected = true;
    QString deviceName;
    std::optional<double> battery; // 0 … 1
};

// The services of the system monitors the collapsed notch reads. The
// statistics and weather services run only while a subscription to them is
// held: each readout holds one while it is on screen. changed() is emitted
// whenever any reading changes.
class ReadoutSources : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual BatteryReadoutState battery() const = 0;
    virtual StatsReadoutState stats() const = 0;
    [[nodiscard]] virtual FeedSubscription statsSubscription() = 0;
    virtual WeatherReadoutState weather() const = 0;
    [[nodiscard]] virtual FeedSubscription weatherSubscription() = 0;
    virtual void requestLocationAccess() = 0;
    virtual std::optional<BluetoothReadoutChange> lastBluetoothChange() const = 0;
    // Paths of the last finished download and the last screenshot put on the
    // shelf; empty when there was none.
    virtual QString lastDownload() const = 0;
    virtual QString lastScreenshot() const = 0;
    // What the last program that could not be opened left to say.
    virtual OpenFailureNotice lastOpenFailure() const = 0;

signals:
    void changed();
};

struct MediaState {
    TrackInfo track;
    ArtworkRef artwork;
    QColor artworkColor = Qt::gray;
};

struct FocusState {
    bool isActive = false;
    bool isOnBreak = false;
    QString compactRemainingText;
};

struct AgendaState {
    std::vector<AgendaItem> items;
    bool hasEventAccess = false;
};

// Everything the collapsed notch reads and does beyond its view model and
// the settings: the player, the focus timer, the agenda, the monitors, and
// the desktop for widget clicks.
class ClosedNotchSources {
public:
    virtual ~ClosedNotchSources() = default;
    virtual MediaState media() const = 0;
    virtual FocusState focus() const = 0;
    virtual AgendaState agenda() const = 0;
    virtual ReadoutSources& readouts() = 0;

    virtual void openPlayingApp() = 0;
    virtual void openAgendaItem(const AgendaItem& item) = 0;
    virtual void joinMeeting(const AgendaItem& item) = 0;
    // The desktop's program for the purpose; a failure is the workspace's to tell.
    virtual void launch(const ProgramChoice& choice) = 0;
};

} // namespace tw
