/*
 * Stands in for the location service and the reverse geocoder. Requests are only counted or
 * queued, and nothing is answered until the test says so. Location handlers have to be set first,
 * since an event without one is dropped.
 */
#pragma once

#include "platform/location.h"

#include <map>

namespace tw::test {

// A location service the test answers for.
class FakeLocation final : public Location {
public:
    void setHandlers(Handlers h) override { handlers = std::move(h); }
    LocationAuthorization authorization() const override { return status; }
    void requestAuthorization() override { ++authorizationRequests; }
    void requestLocation() override { ++locationRequests; }

    // The user (or the service) changes the answer.
    void changeAuthorization(LocationAuthorization to) {
        // The status is stored before the handler runs, so a handler that calls authorization()
        // reads the new value.
        status = to;
        if (handlers.authorizationChanged) handlers.authorizationChanged();
    }
    void deliver(const std::vector<Coordinate>& locations) {
        if (handlers.locationsUpdated) handlers.locationsUpdated(locations);
    }
    void fail() {
        if (handlers.failed) handlers.failed();
    }

    Handlers handlers;
    LocationAuthorization status = LocationAuthorization::notDetermined;
    int authorizationRequests = 0;
    int locationRequests = 0;
};

// Reverse geocoding whose answers the test hands out.
class FakeReverseGeocoder final : public ReverseGeocoder {
public:
    void locality(const Coordinate& at, std::function<void(const QString&)> done) override {
        asked.push_back(at);
        pending.push_back(std::move(done));
    }
    void answer(const QString& name) {
        // Emptying the queue first means that a locality() call made inside a callback waits for
        // the next answer().
        auto waiting = std::exchange(pending, {});
        for (auto& done : waiting) done(name);
    }
    std::vector<Coordinate> asked;
    std::vector<std::function<void(const QString&)>> pending;
};

} // namespace tw::test
