// The entry point of the sound module, the one symbol it exports.
#include "platform/pulse/pulse_audio_output.h"
#include "platform/sound_module.h"

extern "C" Q_DECL_EXPORT tw::AudioOutput* tarnwick_make_sound_output(tw::MainQueue* queue) {
    return new tw::PulseAudioOutput(*queue);
}
