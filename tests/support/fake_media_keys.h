/*
 * Imitates grabbing media keys: a grab splits the wanted keys into those it takes and those it
 * gives back as refused, and the test then drives the stored handlers. press() does not consult
 * the grabbed set, so it can deliver a key that was not grabbed.
 */
#pragma once

#include "platform/media_keys.h"

namespace tw::test {

// Media keys that a test presses; the keys in `held` belong to another
// program, `refuse` makes every grab fail.
class FakeMediaKeys final : public MediaKeys {
public:
    void setHandler(Handler h) override { handler = std::move(h); }
    void setKeymapHandler(std::function<void()> h) override { keymapHandler = std::move(h); }
    std::set<MediaKey> grab(const std::set<MediaKey>& keys) override {
        ++grabs;
        // A grab replaces the previous set. If one of two wanted keys is in `held`, the other is
        // grabbed and the held one returned.
        grabbed.clear();
        std::set<MediaKey> refused;
        for (MediaKey key : keys) {
            if (refuse || held.count(key)) refused.insert(key);
            else grabbed.insert(key);
        }
        return refused;
    }
    void release() override { grabbed.clear(); }
    bool isWaylandSession() const override { return wayland; }
    void press(MediaKey key, bool fine = false) {
        if (handler) handler(key, fine);
    }
    void keymapChanged() {
        if (keymapHandler) keymapHandler();
    }

    Handler handler;
    std::function<void()> keymapHandler;
    std::set<MediaKey> grabbed;
    std::set<MediaKey> held;
    bool refuse = false;
    bool wayland = false;
    int grabs = 0;
};

} // namespace tw::test
