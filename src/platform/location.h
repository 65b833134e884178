#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace tw {

// The location service's answers about access, in the platform's numbering.
enum class LocationAuthorization {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
    authorizedWhenInUse = 4,
    // Not one of the platform's: no location service to ask on this system.
    unavailable = 5,
};

struct Coordinate {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
};

// Where the machine is, to roughly city accuracy. Answers arrive later on
// the main thread through the handlers.
class Location {
public:
    struct Handlers {
        std::function<void(const std::vector<Coordinate>&)> locationsUpdated;
        std::function<void()> failed;
        std::function<void()> authorizationChanged;
    };

    virtual ~Location() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    virtual LocationAuthorization authorization() const = 0;
    // Asks for access while in use; the answer comes as an authorisation change.
    virtual void requestAuthorization() = 0;
    // Asks for one location: `locationsUpdated` or `failed` follows.
    virtual void requestLocation() = 0;
};

// The locality of a coordinate, from a reverse geocoding service.
class ReverseGeocoder {
public:
    virtual ~ReverseGeocoder() = default;
    // `done` runs later on the main thread with the locality, or an empty
    // text when there is none.
    virtual void locality(const Coordinate& at, std::function<void(const QString&)> done) = 0;
};

} // namespace tw
