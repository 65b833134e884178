/*
 * Shares one camera session among all panes that show it: start() and stop() count the panes, and
 * the session begins with the first and ends with the last. begin() settles authorization, asking
 * the user if it is still open, and leads to configureAndRun(). The camera answers that start
 * later; until then pending_ blocks a second start, and generation_ tells a current answer from
 * one that was cancelled.
 */
#include "monitors/webcam_manager.h"

namespace tw {

WebcamManager::WebcamManager(Camera& camera, QObject* parent)
    : QObject(parent), camera_(camera), authorization_(camera.authorization()), hasCamera_(camera.hasDevice()) {
    camera_.setHandlers({
        [this] { devicesChanged(); },
        [this] {
            if (isRunning_) emit frameArrived();
        },
    });
}

WebcamManager::~WebcamManager() {
    // Cleared first, so that stopping the camera cannot call back into an object being destroyed.
    camera_.setHandlers({});
    stopAll();
}

void WebcamManager::start() {
    if (++showing_ == 1) begin();
}

void WebcamManager::stop() {
    // A surplus stop() is ignored; otherwise the count would go negative and the next start()
    // would not reach 1.
    if (showing_ == 0) return;
    if (--showing_ == 0) endSession();
}

void WebcamManager::stopAll() {
    showing_ = 0;
    endSession();
}

void WebcamManager::begin() {
    switch (camera_.authorization()) {
    case CameraAuthorization::notDetermined:
        requestAccessIfNeeded([this](bool granted) {
            // The panes may have closed while the user was deciding.
            if (granted && showing_ > 0) configureAndRun();
        });
        break;
    case CameraAuthorization::authorized:
        setAuthorization(CameraAuthorization::authorized);
        configureAndRun();
        break;
    default:
        setAuthorization(camera_.authorization());
        break;
    }
}

void WebcamManager::requestAccessIfNeeded(std::function<void(bool granted)> done) {
    // Without a camera nothing can be granted, and nothing was refused.
    if (!noteDevice()) {
        if (done) done(false);
        return;
    }
    if (camera_.authorization() != CameraAuthorization::notDetermined) {
        setAuthorization(camera_.authorization());
        if (done) done(authorization_ == CameraAuthorization::authorized);
        return;
    }
    camera_.requestAccess([this, done = std::move(done)](bool granted) {
        // The camera went while it was asked: no answer about access.
        if (granted || noteDevice())
            setAuthorization(granted ? CameraAuthorization::authorized : CameraAuthorization::denied);
        if (done) done(granted);
    });
}

bool WebcamManager::noteDevice() {
    const bool present = camera_.hasDevice();
    if (present != hasCamera_) {
        hasCamera_ = present;
        emit changed();
    }
    return present;
}

void WebcamManager::configureAndRun() {
    if (isRunning_ || pending_) return;
    if (!noteDevice()) return;
    pending_ = true;
    const quint64 generation = ++generation_;
    camera_.start([this, generation](CameraStartResult result) {
        // haltSession() raises the number when it cancels a start. A start numbered 1 is
        // cancelled, the counter moves to 2, and the late answer 1 is dropped.
        if (generation != generation_) return;
        pending_ = false;
        if (result == CameraStartResult::refused) {
            setAuthorization(CameraAuthorization::denied);
            return;
        }
        // Written directly, not through setAuthorization(), so one signal covers both fields.
        if (result == CameraStartResult::running) authorization_ = CameraAuthorization::authorized;
        isRunning_ = true;
        emit changed();
    });
}

bool WebcamManager::haltSession() {
    if (pending_) {
        // The adapter runs this stop after the start it is still working on.
        pending_ = false;
        ++generation_;
        camera_.stop();
        // The session was never published as running, so there is no change to signal.
        return false;
    }
    if (!isRunning_) return false;
    isRunning_ = false;
    camera_.stop();
    return true;
}

void WebcamManager::endSession() {
    if (haltSession()) emit changed();
}

void WebcamManager::devicesChanged() {
    const bool present = camera_.hasDevice();
    if (present == hasCamera_) return;
    hasCamera_ = present;
    // Gone while running: the panes that show keep their count, and the
    // camera comes back on when one is plugged in again.
    if (!present) haltSession();
    // Covers the halt as well, which is why the result of haltSession() is not used above.
    emit changed();
    if (present && showing_ > 0) begin();
}

QImage WebcamManager::latestFrame() const { return isRunning_ ? camera_.latestFrame() : QImage(); }

void WebcamManager::setAuthorization(CameraAuthorization status) {
    if (status == authorization_) return;
    authorization_ = status;
    emit changed();
}

} // namespace tw
