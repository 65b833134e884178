#include "platform/camera_module.h"

#include <QLibrary>

namespace tw {

std::unique_ptr<Camera> loadCameraModule(const QString& folder, QString* error) {
    // Kept loaded for the life of the process: the camera's code is in it.
    QLibrary module(folder + QLatin1Char('/') + QLatin1String(cameraModuleName));
    using Make = Camera* (*)();
    const auto make = reinterpret_cast<Make>(module.resolve(cameraModuleEntry));
    if (!make) {
        if (error) *error = module.errorString();
        return nullptr;
    }
    return std::unique_ptr<Camera>(make());
}

} // namespace tw
