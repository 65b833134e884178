/*
 * Asks the shared module loader for a `Camera`, handing the queue along as a pointer.
 */
#include "platform/camera_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<Camera> loadCameraModule(const QString& folder, MainQueue& queue, QString* error) {
    return makeFromModule<Camera>(folder, cameraModuleName, cameraModuleEntry, error, &queue);
}

} // namespace tw
