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
// presses with one release at the end. The key codes are read again when the
// keyboard map changes (a new keyboard, xmodmap, a layout switch).
class X11MediaKeys final : public MediaKeys {
public:
    explicit X11MediaKeys(std::shared_ptr<X11Connection> connection);
    ~X11MediaKeys() override;

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    void setKeymapHandler(std::function<void()> handler) override { keymapHandler_ = std::move(handler); }
    std::set<MediaKey> grab(const std::set<MediaKey>& keys) override;
    void release() override;
    bool isWaylandSession() const override { return wayland_; }

    // Whether the environment names a Wayland session.
    static bool waylandSessionInEnvironment();

private:
    void onEvent(const void* event);
    std::vector<unsigned char> keycodes(MediaKey key) const;
    void loadKeymap();
    void keymapChanged();
    void ungrab(unsigned char code);

    std::shared_ptr<X11Connection> x_;
    int handlerId_ = -1;
    Handler handler_;
    std::function<void()> keymapHandler_;
    std::map<unsigned char, MediaKey> grabbed_;
    std::map<unsigned, std::vector<unsigned char>> keymap_;
    unsigned short numLock_ = 0, alt_ = 0;
    int xkbEvent_ = -1;
    bool wayland_ = false;
};

} // namespace tw
