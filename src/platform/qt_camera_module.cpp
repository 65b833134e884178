// The entry point of the camera module, the one symbol it exports.
#include "platform/camera_module.h"
#include "platform/qt_camera.h"

extern "C" Q_DECL_EXPORT tw::Camera* tarnwick_make_camera() { return new tw::QtCamera; }
