#pragma once

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace tw::test {

// Another client on the test's server: presses keys and holds grabs.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~OtherClient() { xcb_disconnect(c); }

    xcb_keycode_t code(unsigned sym) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
            if (syms[i] == sym) found = xcb_keycode_t(first + i / map->keysyms_per_keycode);
        std::free(map);
        return found;
    }
    // A core grab of the key in every modifier combination, as media-key
    // daemons make; false when the server refused it.
    bool hold(xcb_keycode_t key) {
        auto* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_ANY, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    // Releases the key, once the server has done so.
    void letGo(xcb_keycode_t key) {
        xcb_ungrab_key(c, key, root, XCB_MOD_MASK_ANY);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // A key code the server's map leaves empty, or 0.
    xcb_keycode_t unusedCode() {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t found = 0;
        for (int i = count - 1; i >= 0 && !found; --i) {
            bool empty = true;
            for (int j = 0; j < map->keysyms_per_keycode; ++j) empty = empty && syms[i * map->keysyms_per_keycode + j] == 0;
            if (empty) found = xcb_keycode_t(first + i);
        }
        std::free(map);
        return found;
    }
    void tap(xcb_keycode_t key) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

constexpr unsigned raiseVolume = 0x1008FF13;
constexpr unsigned lowerVolume = 0x1008FF11;
constexpr unsigned muteVolume = 0x1008FF12;

} // namespace tw::test
