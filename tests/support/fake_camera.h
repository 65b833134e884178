/*
 * Keeps start and access callbacks until the test answers them, so the state between request and
 * answer can be examined. finishStart() answers one start, in the order they were made, while
 * answerAccess() answers all waiting requests together. stop() counts and clears the picture but
 * leaves pending starts to be finished.
 */
#pragma once

#include "platform/camera.h"

#include <vector>

namespace tw::test {

// A camera whose starts the test answers; it counts what the manager asks.
class FakeCamera final : public Camera {
public:
    void setHandlers(Handlers h) override { handlers = std::move(h); }
    bool hasDevice() const override { return device; }
    CameraAuthorization authorization() const override { return status; }
    void requestAccess(std::function<void(bool)> done) override { accessRequests.push_back(std::move(done)); }
    void start(std::function<void(CameraStartResult)> done) override {
        ++starts;
        pendingStarts.push_back(std::move(done));
    }
    void stop() override {
        ++stops;
        frame = QImage();
    }
    QImage latestFrame() const override { return frame; }

    // Finishes the oldest start still under way.
    void finishStart(CameraStartResult result = CameraStartResult::running) {
        // Needs a pending start. The callback is taken off the list before it runs, since it may
        // call start() again and add to that list.
        auto done = std::move(pendingStarts.front());
        pendingStarts.erase(pendingStarts.begin());
        if (result == CameraStartResult::running) status = CameraAuthorization::authorized;
        // The device decides: the next session asks again.
        if (result == CameraStartResult::refused) status = CameraAuthorization::notDetermined;
        // The status is already updated here, so the callback sees the new authorization.
        done(result);
    }
    void answerAccess(bool granted) {
        status = granted ? CameraAuthorization::authorized : CameraAuthorization::denied;
        // Emptying the list first means that a request made from within a callback waits for the
        // next answer.
        auto waiting = std::exchange(accessRequests, {});
        for (auto& done : waiting) done(granted);
    }
    void plug(bool present) {
        device = present;
        if (handlers.devicesChanged) handlers.devicesChanged();
    }
    void deliver(QImage picture) {
        // Stored before the handler runs, so that latestFrame() already gives the new picture.
        frame = std::move(picture);
        if (handlers.frameArrived) handlers.frameArrived();
    }

    Handlers handlers;
    bool device = true;
    CameraAuthorization status = CameraAuthorization::authorized;
    int starts = 0;
    int stops = 0;
    std::vector<std::function<void(CameraStartResult)>> pendingStarts;
    std::vector<std::function<void(bool)>> accessRequests;
    QImage frame;
};

} // namespace tw::test
