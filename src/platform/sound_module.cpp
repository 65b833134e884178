#include "platform/sound_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<AudioOutput> loadSoundModule(const QString& folder, MainQueue& queue, QString* error) {
    using Make = AudioOutput* (*)(MainQueue*);
    const auto make = reinterpret_cast<Make>(moduleEntry(folder, soundModuleName, soundModuleEntry, error));
    return make ? std::unique_ptr<AudioOutput>(make(&queue)) : nullptr;
}

} // namespace tw
