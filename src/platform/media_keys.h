#pragma once

#include <functional>
#include <set>

namespace tw {

// The seven level keys the notch serves.
enum class MediaKey { volumeUp, volumeDown, mute, brightnessUp, brightnessDown, keyboardUp, keyboardDown };

// Global grabs of the level keys. A grab takes the key away from every other
// program, so only the keys that will be served are grabbed.
class MediaKeys {
public:
    enum class GrabResult { grabbed, refused };
    // `fine`: the key came with Shift+Alt. Each press and each auto-repeat
    // calls once; releases never do.
    using Handler = std::function<void(MediaKey key, bool fine)>;

    virtual ~MediaKeys() = default;
    virtual void setHandler(Handler handler) = 0;
    // Replaces the grabbed set with `keys`; on refusal nothing stays grabbed.
    virtual GrabResult grab(const std::set<MediaKey>& keys) = 0;
    virtual void release() = 0;
};

} // namespace tw
