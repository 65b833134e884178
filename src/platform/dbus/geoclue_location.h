#pragma once

#include "platform/location.h"
#include "platform/main_queue.h"

#include <QDBusConnection>
#include <QObject>
#include <memory>

class OrgFreedesktopGeoClue2ClientInterface;
class OrgFreedesktopGeoClue2ManagerInterface;
class QDBusError;
class QDBusObjectPath;

namespace tw {

// The location from GeoClue2 on the system bus, to about a kilometre. The
// client runs only while a location is asked for: Start, the first
// LocationUpdated, Stop. Access follows what GeoClue answers: a client that
// starts and reports a location is authorised, a refused Start (the agent or
// the permission store said no) is denied, and no GeoClue service (or no
// system bus) is unavailable until the service appears, when it is
// undetermined again. The
// desktop id names our desktop entry, by which GeoClue's agent decides.
class GeoClueLocation final : public QObject, public Location {
    Q_OBJECT
public:
    static constexpr Seconds locationTimeout = 30;

    GeoClueLocation(QDBusConnection bus, MainQueue& queue, QString desktopId, QObject* parent = nullptr);
    ~GeoClueLocation() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    LocationAuthorization authorization() const override { return status_; }
    void requestAuthorization() override;
    void requestLocation() override;

private:
    void ownerChanged(bool present);
    void begin();
    void configureClient(const QDBusObjectPath& path);
    void startClient();
    void locationUpdated(const QDBusObjectPath& location);
    void finish(std::optional<Coordinate> at);
    void startFailed(const QDBusError& error);
    void setStatus(LocationAuthorization status);
    void stopClient();

    QDBusConnection bus_;
    MainQueue& queue_;
    QString desktopId_;
    Handlers handlers_;
    LocationAuthorization status_ = LocationAuthorization::notDetermined;
    OrgFreedesktopGeoClue2ManagerInterface* manager_;
    OrgFreedesktopGeoClue2ClientInterface* client_ = nullptr;
    // Asking: from begin() until a location, a failure or the timeout.
    bool running_ = false;
    bool wantsLocation_ = false;
    TimerToken timeout_;
};

} // namespace tw
