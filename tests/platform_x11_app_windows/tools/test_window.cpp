// Usage: focus_test_window <instance> <class>
// Maps one top-level window with that WM_CLASS and its own _NET_WM_PID,
// prints the window id and stays until standard input closes.
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 200, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);

    // WM_CLASS is two strings, each ended by a NUL: "probe" and "ProbeApp" make 6 + 9 = 15 bytes.
    // The length is passed along because the first NUL would otherwise end the text.
    std::string wmClass = std::string(argv[1]) + '\0' + argv[2] + '\0';
    xcb_icccm_set_wm_class(c, window, uint32_t(wmClass.size()), wmClass.data());
    const char* pidName = "_NET_WM_PID";
    xcb_intern_atom_reply_t* pidAtom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(pidName)), pidName), nullptr);
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    free(pidAtom);
    // Mapped only after the properties are set, so the window manager finds them when it takes the
    // window on.
    xcb_map_window(c, window);
    xcb_flush(c);

    std::printf("%u\n", window);
    // Output to a pipe is held back until flushed, and the parent waits for this line.
    std::fflush(stdout);
    char buffer[64];
    // Input is read and dropped; end of file or an error ends the wait.
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}
