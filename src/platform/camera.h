#pragma once

#include <QImage>
#include <functional>

namespace tw {

// The platform's camera permission, in its numbering.
enum class CameraAuthorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class CameraStartResult {
    // The device opened and delivers pictures.
    running,
    // Opening the device was refused (no access to it). Where the device
    // itself decides, the permission is asked again at the next session.
    refused,
    // The session runs without a working input: no picture.
    noInput,
};

// The default video camera and the one capture session on it. Starting and
// stopping run in order off the main thread; answers and handlers come on
// the main thread.
class Camera {
public:
    struct Handlers {
        std::function<void()> devicesChanged;
        // A new picture is in `latestFrame`.
        std::function<void()> frameArrived;
    };

    virtual ~Camera() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    virtual bool hasDevice() const = 0;
    virtual CameraAuthorization authorization() const = 0;
    // Asks for access; `done` gets whether it was granted.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;
    virtual void start(std::function<void(CameraStartResult)> done) = 0;
    // Queued after any start still under way, so the camera ends up off.
    virtual void stop() = 0;
    // A copy of the newest picture, unmirrored; null when there is none.
    virtual QImage latestFrame() const = 0;
};

} // namespace tw
