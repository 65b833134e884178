#pragma once

#include "platform/audio_output.h"
#include "platform/main_queue.h"

#include <QString>
#include <memory>

namespace tw {

// libpulse (and the codecs it links) lives in a module of its own, loaded
// when the HUD first wants the sound server, after the panels are up.
inline constexpr char soundModuleName[] = "tarnwick-pulse";
inline constexpr char soundModuleEntry[] = "tarnwick_make_sound_output";

// Loads the module from `folder` and makes its output, which finds the
// server as libpulse does (PULSE_SERVER, the user's runtime folder); null,
// with the reason in `error`, when the module is missing or is not ours.
std::unique_ptr<AudioOutput> loadSoundModule(const QString& folder, MainQueue& queue, QString* error = nullptr);

} // namespace tw
