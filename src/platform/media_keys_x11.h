#pragma once

#include "platform/media_keys.h"

#include <map>
#include <memory>
#include <vector>

namespace tw {

class X11Connection;

// Passive grabs of the level keys on the root window. Each key is grabbed
// with every lock-modifier combination and with Shift, Alt and Shift+Alt
// (Shift+Alt is the fine step). Detectable auto-repeat turns a held key into
// presses with one release at the end.
class X11MediaKeys final : public MediaKeys {
public:
    explicit X11MediaKeys(std::shared_ptr<X11Connection> connection);
    ~X11MediaKeys() override;

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    GrabResult grab(const std::set<MediaKey>& keys) override;
    void release() override;

private:
    void onEvent(const void* event);
    std::vector<unsigned char> keycodes(MediaKey key) const;
    void loadKeymap();

    std::shared_ptr<X11Connection> x_;
    int handlerId_ = -1;
    Handler handler_;
    std::map<unsigned char, MediaKey> grabbed_;
    std::map<unsigned, std::vector<unsigned char>> keymap_;
    unsigned short numLock_ = 0, alt_ = 0;
};

} // namespace tw
