/*
 * Names the sound module and its entry to makeFromModule, which also gets the queue's address.
 */
#include "platform/sound_module.h"

#include "platform/module_entry.h"

namespace tw {

std::unique_ptr<AudioOutput> loadSoundModule(const QString& folder, MainQueue& queue, QString* error) {
    return makeFromModule<AudioOutput>(folder, soundModuleName, soundModuleEntry, error, &queue);
}

} // namespace tw
