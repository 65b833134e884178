/*
 * Splits the camera in two: inputs_ reports devices from the start, while the capturing camera is
 * made by loaded() when requestAccess or start first needs it. The other calls look at loaded_
 * directly and so never trigger the load.
 */
#include "platform/qt/lazy_camera.h"

namespace tw {

LazyCamera::LazyCamera(MainQueue& queue, Loader load, QString deviceFolder, QObject* parent)
    : QObject(parent), queue_(queue), load_(std::move(load)), inputs_(std::move(deviceFolder)) {
    connect(&inputs_, &V4l2VideoInputs::changed, this, [this] {
        if (handlers_.devicesChanged) handlers_.devicesChanged();
    });
}

LazyCamera::~LazyCamera() {
    // The frame handler captures this and reads handlers_, which is destroyed before loaded_; a
    // frame arriving during that teardown must not reach it.
    if (loaded_) loaded_->setHandlers({});
}

Camera* LazyCamera::loaded() {
    if (!triedLoading_) {
        triedLoading_ = true;
        if (load_) loaded_ = load_();
        if (loaded_)
            loaded_->setHandlers({{}, [this] {
                                      if (handlers_.frameArrived) handlers_.frameArrived();
                                  }});
    }
    return loaded_.get();
}

CameraAuthorization LazyCamera::authorization() const {
    return loaded_ ? loaded_->authorization() : CameraAuthorization::notDetermined;
}

void LazyCamera::requestAccess(std::function<void(bool granted)> done) {
    if (Camera* camera = loaded()) return camera->requestAccess(std::move(done));
    queue_.post(lifetime_, [done = std::move(done)] { done(true); });
}

void LazyCamera::start(std::function<void(CameraStartResult)> done) {
    if (Camera* camera = loaded()) return camera->start(std::move(done));
    queue_.post(lifetime_, [done = std::move(done)] { done(CameraStartResult::noInput); });
}

void LazyCamera::stop() {
    if (loaded_) loaded_->stop();
}

QImage LazyCamera::latestFrame() const { return loaded_ ? loaded_->latestFrame() : QImage(); }

} // namespace tw
