// The entry point of the camera module, the one symbol it exports.
#include "platform/camera/qt_capture_backend.h"
#include "platform/camera_module.h"
#include "platform/qt/threaded_camera.h"

extern "C" Q_DECL_EXPORT tw::Camera* tarnwick_make_camera(tw::MainQueue* queue) {
    return new tw::ThreadedCamera(*queue, std::make_unique<tw::QtCaptureBackend>());
}
