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
    // `fine`: the key came with Shift+Alt. Each press and each auto-repeat
    // calls once; releases never do.
    using Handler = std::function<void(MediaKey key, bool fine)>;

    virtual ~MediaKeys() = default;
    virtual void setHandler(Handler handler) = 0;
    // Called after the keyboard map changed: the keys may sit on other codes
    // now, so the grabs are to be made again.
    virtual void setKeymapHandler(std::function<void()> handler) = 0;
    // Replaces the grabbed set with `keys`, each key on its own. Returns the
    // keys another program holds; those are left to it, the rest are grabbed.
    virtual std::set<MediaKey> grab(const std::set<MediaKey>& keys) = 0;
    virtual void release() = 0;
    // True in a Wayland session, where global keys reach no X client.
    virtual bool isWaylandSession() const = 0;
};

} // namespace tw
