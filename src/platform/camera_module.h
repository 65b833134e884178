#pragma once

#include "platform/camera.h"
#include "platform/main_queue.h"

#include <QString>
#include <memory>

namespace tw {

// The capture camera lives in a module of its own (QtMultimedia and, behind
// it, GStreamer), loaded only when a camera session is first wanted.
inline constexpr char cameraModuleName[] = "tarnwick-camera";
inline constexpr char cameraModuleEntry[] = "tarnwick_make_camera";

// Loads the module from `folder` and makes its camera; null, with the
// reason in `error`, when the module is missing or is not ours.
std::unique_ptr<Camera> loadCameraModule(const QString& folder, MainQueue& queue, QString* error = nullptr);

} // namespace tw
