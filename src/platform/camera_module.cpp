#include "platform/camera_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<Camera> loadCameraModule(const QString& folder, MainQueue& queue, QString* error) {
    using Make = Camera* (*)(MainQueue*);
    const auto make = reinterpret_cast<Make>(moduleEntry(folder, cameraModuleName, cameraModuleEntry, error));
    return make ? std::unique_ptr<Camera>(make(&queue)) : nullptr;
}

} // namespace tw
