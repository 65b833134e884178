/*
 * Takes a location request through a chain of asynchronous D-Bus calls: begin() gets or reuses a
 * client, startClient() starts it, and locationUpdated() reads the position its signal points to.
 * A position, an error and the timeout meet in finish(), which stops the client and tells the
 * handlers. running_ keeps runs from overlapping, while wantsLocation_ records whether a position
 * was asked for. ownerChanged() works beside this and drops the client when the service's owner
 * changes.
 */
#include "platform/dbus/geoclue_location.h"

#include "platform/dbus/dbus.h"
#include "platform/dbus/org.freedesktop.DBus.Properties.h"
#include "platform/dbus/org.freedesktop.GeoClue2.Client.h"
#include "platform/dbus/org.freedesktop.GeoClue2.Location.h"
#include "platform/dbus/org.freedesktop.GeoClue2.Manager.h"

#include <QDBusError>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <cmath>

Q_LOGGING_CATEGORY(geoclueLog, "tarnwick.dbus.geoclue")

namespace tw {

namespace {
const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
// GClueAccuracyLevel: neighbourhood, the level of about a kilometre (city is tens).
constexpr uint kilometreAccuracy = 5;

// QtDBus gives the AccessDenied type only to the bus's own error name. A service's own error, such
// as one ending in ".NotAuthorized", has to be told by its suffix.
bool isRefusal(const QDBusError& error) {
    return error.type() == QDBusError::AccessDenied || error.name().endsWith(QLatin1String(".AccessDenied")) ||
           error.name().endsWith(QLatin1String(".NotAuthorized"));
}

bool isMissingService(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer ||
           error.type() == QDBusError::Disconnected;
}
} // namespace

GeoClueLocation::GeoClueLocation(QDBusConnection bus, MainQueue& queue, QString desktopId, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), queue_(queue), desktopId_(std::move(desktopId)),
      manager_(new OrgFreedesktopGeoClue2ManagerInterface(service, QStringLiteral("/org/freedesktop/GeoClue2/Manager"),
                                                          bus_, this)) {
    // Without a bus no watcher is made, and begin() ends every request at once.
    if (!bus_.isConnected()) {
        status_ = LocationAuthorization::unavailable;
        return;
    }
    auto* watcher = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { ownerChanged(!owner.isEmpty()); });
}

void GeoClueLocation::ownerChanged(bool present) {
    // The client belonged to the service that went (it also leaves when idle).
    if (client_) {
        client_->deleteLater();
        client_ = nullptr;
    }
    // Missing until now: whether access is granted is open again.
    if (present && status_ == LocationAuthorization::unavailable) setStatus(LocationAuthorization::notDetermined);
}

GeoClueLocation::~GeoClueLocation() { stopClient(); }

void GeoClueLocation::requestAuthorization() { begin(); }

// The flag is set before begin(), which may finish at once when the bus is down. If a run is
// already under way, begin() returns and the flag alone makes that run deliver its result here
// too.
void GeoClueLocation::requestLocation() {
    wantsLocation_ = true;
    begin();
}

void GeoClueLocation::begin() {
    if (running_) return;
    if (!bus_.isConnected()) {
        finish(std::nullopt);
        return;
    }
    running_ = true;
    timeout_ = queue_.after(locationTimeout, [this] { finish(std::nullopt); });
    // A client kept from an earlier run already has its desktop id and accuracy set, so it only
    // needs starting.
    if (client_) {
        startClient();
        return;
    }
    dbus::onReply(
        manager_->GetClient(), this, geoclueLog(), [this](const QDBusObjectPath& path) { configureClient(path); },
        [this](const QDBusError& error) { startFailed(error); });
}

void GeoClueLocation::configureClient(const QDBusObjectPath& path) {
    client_ = new OrgFreedesktopGeoClue2ClientInterface(service, path.path(), bus_, this);
    connect(client_, &OrgFreedesktopGeoClue2ClientInterface::LocationUpdated, this,
            [this](const QDBusObjectPath&, const QDBusObjectPath& location) { locationUpdated(location); });
    // Owned by the client, so the proxy goes when ownerChanged() deletes it.
    auto* properties = new OrgFreedesktopDBusPropertiesInterface(service, path.path(), bus_, client_);
    // Calls on one connection arrive in order, so Start sees both values.
    dbus::onReply(properties->Set(clientInterface, QStringLiteral("DesktopId"), QDBusVariant(desktopId_)), this,
                  geoclueLog(), [] {});
    dbus::onReply(properties->Set(clientInterface, QStringLiteral("RequestedAccuracyLevel"),
                                  QDBusVariant(QVariant::fromValue(kilometreAccuracy))),
                  this, geoclueLog(), [] {});
    startClient();
}

void GeoClueLocation::startClient() {
    dbus::onReply(
        client_->Start(), this, geoclueLog(), [] {}, [this](const QDBusError& error) { startFailed(error); });
}

void GeoClueLocation::locationUpdated(const QDBusObjectPath& location) {
    // Drops a signal that comes after the run has ended. The path "/" names no location, so the
    // run goes on waiting for the next signal or the timeout.
    if (!running_ || location.path() == QLatin1String("/")) return;
    auto* watch = new dbus::PropertyWatch(bus_, service, location.path(),
                                          dbus::interface<OrgFreedesktopGeoClue2LocationInterface>(), geoclueLog(), this);
    watch->refresh([this, watch](bool ok) {
        // Deletion waits for the event loop, so the two reads below still find the watch alive.
        watch->deleteLater();
        const auto latitude = watch->get<double>(QStringLiteral("Latitude"));
        const auto longitude = watch->get<double>(QStringLiteral("Longitude"));
        // A latitude of 91 or a missing value ends the run as a failure and leaves the
        // authorization as it was.
        if (!ok || !latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude) ||
            std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
            finish(std::nullopt);
            return;
        }
        // The status changes while running_ is still true: a handler that calls requestLocation()
        // from here joins this run and gets the position from finish() below.
        setStatus(LocationAuthorization::authorized);
        finish(Coordinate{*latitude, *longitude});
    });
}

// Errors of other kinds, such as a call that timed out, end the run but say nothing about access,
// so the status stays.
void GeoClueLocation::startFailed(const QDBusError& error) {
    if (isRefusal(error)) {
        setStatus(LocationAuthorization::denied);
    } else if (isMissingService(error)) {
        setStatus(LocationAuthorization::unavailable);
    }
    finish(std::nullopt);
}

// The flags, the timer and the client are settled before a handler is called, so the handler can
// start a new run. A run begun by requestAuthorization() alone ends silently here; its outcome
// shows only through setStatus().
void GeoClueLocation::finish(std::optional<Coordinate> at) {
    const bool wanted = std::exchange(wantsLocation_, false);
    running_ = false;
    timeout_.cancel();
    stopClient();
    if (!wanted) return;
    if (at) {
        if (handlers_.locationsUpdated) handlers_.locationsUpdated({*at});
    } else if (handlers_.failed) {
        handlers_.failed();
    }
}

// Keeps the client for the next run. It does nothing before the first client exists or after the
// service has gone.
void GeoClueLocation::stopClient() {
    if (client_) dbus::onReply(client_->Stop(), this, geoclueLog(), [] {});
}

void GeoClueLocation::setStatus(LocationAuthorization status) {
    if (status == status_) return;
    status_ = status;
    if (handlers_.authorizationChanged) handlers_.authorizationChanged();
}

} // namespace tw
