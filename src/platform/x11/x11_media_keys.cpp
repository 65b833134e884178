/*
 * Turns media keys into passive grabs on the root window and reports each matching press to a
 * handler. The constructor negotiates XKB, reads the keymap and then registers for events; grab()
 * finds key codes in keymap_ and fills grabbed_, which onEvent() uses to translate a pressed code
 * back. A changed keyboard map rebuilds keymap_ but leaves the grabs on the old codes: whoever set
 * the keymap handler has to call grab() again to move them.
 */
#include "platform/x11/x11_media_keys.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QtGlobal>
#include <tuple>
#include <xcb/xcb.h>
// xkb.h names a member `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tw {
namespace {

// XF86 keysyms (X11/XF86keysym.h).
unsigned keysym(MediaKey key) {
    switch (key) {
    case MediaKey::volumeUp: return 0x1008FF13;
    case MediaKey::volumeDown: return 0x1008FF11;
    case MediaKey::mute: return 0x1008FF12;
    case MediaKey::brightnessUp: return 0x1008FF02;
    case MediaKey::brightnessDown: return 0x1008FF03;
    case MediaKey::keyboardUp: return 0x1008FF05;
    case MediaKey::keyboardDown: return 0x1008FF06;
    }
    // Matches no key code: loadKeymap() skips empty symbols, so keymap_ has no entry for 0.
    return 0;
}
constexpr unsigned numLockSym = 0xFF7F, altSym = 0xFFE9, metaSym = 0xFFE7;

} // namespace

X11MediaKeys::X11MediaKeys(std::shared_ptr<X11Connection> connection)
    : x_(std::move(connection)), wayland_(waylandSessionInEnvironment()) {
    // Without an open connection handlerId_ stays -1 and no event arrives; grab() then returns all
    // its keys as refused.
    if (!x_ || !x_->isOpen()) return;
    xcb_connection_t* c = x_->get();
    // The server serves other XKB requests only to a client that has first announced itself with
    // this one.
    if (const auto reply = xcbReply(c, xcb_xkb_use_extension_reply, xcb_xkb_use_extension(c, 1, 0))) {
        const bool supported = reply->supported;
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcbReply(c, xcb_xkb_per_client_flags_reply,
                 xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0));
        // A client that speaks XKB gets no core mapping notice unless it asks
        // for the XKB ones.
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
        if (supported && xkb && xkb->present) {
            // All XKB events share this one code, assigned by the server at run time. While it is
            // -1, onEvent() skips its XKB branch.
            xkbEvent_ = xkb->first_event;
            const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            const uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
        }
    }
    loadKeymap();
    handlerId_ = x_->addEventHandler([this](const void* event) { onEvent(event); });
}

X11MediaKeys::~X11MediaKeys() {
    // The grabs go while the connection is still in use. The event handler captures this, so it
    // must not outlive the object.
    release();
    if (handlerId_ >= 0) x_->removeEventHandler(handlerId_);
}

bool X11MediaKeys::waylandSessionInEnvironment() {
    // Either variable is enough: XDG_SESSION_TYPE=x11 with WAYLAND_DISPLAY=wayland-0 still counts
    // as Wayland.
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void X11MediaKeys::loadKeymap() {
    xcb_connection_t* c = x_->get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends are inclusive: codes 8 to 255 make 248 rows.
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    keymap_.clear();
    numLock_ = alt_ = 0;
    const auto map = xcbReply(c, xcb_get_keyboard_mapping_reply, xcb_get_keyboard_mapping(c, first, count));
    // Waiting for a reply can move events from the socket into xcb's own queue, where no later
    // socket activity would announce them.
    x_->scheduleDrain();
    if (!map) {
        alt_ = XCB_MOD_MASK_1;
        return;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // The reply holds one row of symbols per key code. With first = 8 and per = 7, code 123 is row
    // 115 and starts at index 805. A symbol found in two columns of a row lists its code twice.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < per; ++j)
            if (syms[i * per + j]) keymap_[syms[i * per + j]].push_back(static_cast<unsigned char>(first + i));

    // Which modifier bits NumLock and Alt sit on.
    const auto mods = xcbReply(c, xcb_get_modifier_mapping_reply, xcb_get_modifier_mapping(c));
    if (!mods) {
        alt_ = XCB_MOD_MASK_1;
        return;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
    auto has = [&](unsigned sym, xcb_keycode_t code) {
        auto it = keymap_.find(sym);
        if (it == keymap_.end()) return false;
        for (unsigned char k : it->second)
            if (k == code) return true;
        return false;
    };
    // The rows are Shift, Lock, Control, then Mod1 to Mod5, so row 3 gives 1 << 3 = 8, the Mod1
    // bit. Alt is looked for from that row on and the first match wins; for NumLock the last one
    // does.
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < mods->keycodes_per_modifier; ++k) {
            const xcb_keycode_t code = codes[m * mods->keycodes_per_modifier + k];
            if (!code) continue;
            if (has(numLockSym, code)) numLock_ = static_cast<unsigned short>(1 << m);
            if (m >= 3 && (has(altSym, code) || has(metaSym, code)) && !alt_) alt_ = static_cast<unsigned short>(1 << m);
        }
    if (!alt_) alt_ = XCB_MOD_MASK_1;
}

std::vector<unsigned char> X11MediaKeys::keycodes(MediaKey key) const {
    auto it = keymap_.find(keysym(key));
    return it == keymap_.end() ? std::vector<unsigned char>{} : it->second;
}

std::set<MediaKey> X11MediaKeys::grab(const std::set<MediaKey>& keys) {
    // Dropping the earlier grabs first keeps grabbed_ in step with this call's keys alone.
    release();
    if (!x_ || !x_->isOpen()) return keys;
    xcb_connection_t* c = x_->get();
    // A grab matches the modifier state exactly, so a lit NumLock would defeat a plain one. The
    // eight masks pick subsets of these locks (5 is Lock plus Mod5), and with four extras each
    // code takes 32 requests.
    const unsigned short locks[] = {XCB_MOD_MASK_LOCK, numLock_, XCB_MOD_MASK_5 /* ScrollLock, usually */};
    const unsigned short extras[] = {0, XCB_MOD_MASK_SHIFT, alt_, static_cast<unsigned short>(XCB_MOD_MASK_SHIFT | alt_)};
    // Every request goes out before the first answer is awaited: one round trip.
    std::vector<std::pair<MediaKey, std::vector<xcb_void_cookie_t>>> asked;
    for (MediaKey key : keys) {
        std::vector<xcb_void_cookie_t> cookies;
        for (unsigned char code : keycodes(key))
            for (int mask = 0; mask < 8; ++mask) {
                unsigned short lock = 0;
                for (int bit = 0; bit < 3; ++bit)
                    if (mask & (1 << bit)) lock |= locks[bit];
                for (unsigned short extra : extras)
                    cookies.push_back(xcb_grab_key_checked(c, 0, x_->root(), lock | extra, code, XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
            }
        asked.emplace_back(key, std::move(cookies));
    }
    std::set<MediaKey> refused;
    for (const auto& [key, cookies] : asked) {
        // The loop below collects every answer even after a refusal. A key without codes in the
        // keymap has no cookies and so is not reported as refused.
        bool held = false;
        for (auto cookie : cookies)
            if (XcbReply<xcb_generic_error_t>(xcb_request_check(c, cookie))) held = true;
        // A key another program holds in any combination stays wholly its own.
        for (unsigned char code : keycodes(key)) {
            if (held) ungrab(code);
            else grabbed_[code] = key;
        }
        if (held) refused.insert(key);
    }
    x_->flush();
    x_->scheduleDrain();
    return refused;
}

// The "any" modifier removes all of this client's combinations for the code at once, including the
// part of a refused key that did succeed.
void X11MediaKeys::ungrab(unsigned char code) { xcb_ungrab_key(x_->get(), code, x_->root(), XCB_MOD_MASK_ANY); }

void X11MediaKeys::release() {
    if (grabbed_.empty() || !x_ || !x_->isOpen()) {
        grabbed_.clear();
        return;
    }
    for (const auto& entry : grabbed_) ungrab(entry.first);
    grabbed_.clear();
    x_->flush();
}

void X11MediaKeys::keymapChanged() {
    // The handler runs only if the tables really differ, sparing the owner a needless new grab.
    const auto old = std::make_tuple(keymap_, numLock_, alt_);
    loadKeymap();
    // One change may come as both an XKB and a core notice.
    if (std::tie(keymap_, numLock_, alt_) == old) return;
    if (keymapHandler_) keymapHandler_();
}

void X11MediaKeys::onEvent(const void* event) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit only marks events sent by another client.
    const int type = generic->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(event);
        if (mapping->request != XCB_MAPPING_POINTER) keymapChanged();
        return;
    }
    if (xkbEvent_ >= 0 && type == xkbEvent_) {
        // The XKB event's kind is its second byte.
        const uint8_t kind = reinterpret_cast<const uint8_t*>(event)[1];
        if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) keymapChanged();
        return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto* press = static_cast<const xcb_key_press_event_t*>(event);
    auto it = grabbed_.find(press->detail);
    if (it == grabbed_.end() || !handler_) return;
    // Both bits are needed, and locks don't matter: with Alt on Mod1, Shift+Alt+CapsLock is 1 + 8
    // + 2 = 11 and counts as fine, Shift alone does not.
    const bool fine = (press->state & XCB_MOD_MASK_SHIFT) && (press->state & alt_);
    handler_(it->second, fine);
}

} // namespace tw
