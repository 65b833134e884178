#pragma once

#include "platform/media_keys.h"

namespace tw::test {

// Media keys that a test presses; `refuse` makes the next grabs fail.
class FakeMediaKeys final : public MediaKeys {
public:
    void setHandler(Handler h) override { handler = std::move(h); }
    GrabResult grab(const std::set<MediaKey>& keys) override {
        ++grabs;
        grabbed = refuse ? std::set<MediaKey>{} : keys;
        return refuse ? GrabResult::refused : GrabResult::grabbed;
    }
    void release() override { grabbed.clear(); }
    void press(MediaKey key, bool fine = false) {
        if (handler) handler(key, fine);
    }

    Handler handler;
    std::set<MediaKey> grabbed;
    bool refuse = false;
    int grabs = 0;
};

} // namespace tw::test
