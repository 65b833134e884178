/*
 * Drives and inspects an X server over a connection of its own. Pointer input goes in through
 * XTest; window attributes, positions and shapes are read back from the server. Queries block for
 * a reply, which the caller must free.
 */
#include "x11_input.h"

#include <cstdlib>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace tw::test {

X11TestClient::X11TestClient() {
    c_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

X11TestClient::~X11TestClient() { xcb_disconnect(c_); }

unsigned X11TestClient::atom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr);
    const unsigned a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

// With detail 0 a motion goes to the absolute root position p; button events happen wherever the
// pointer already is.
void X11TestClient::fake(int type, int detail, QPoint p) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, p.x(), p.y(), 0);
    sync();
}

void X11TestClient::moveTo(QPoint p) { fake(XCB_MOTION_NOTIFY, 0, p); }
void X11TestClient::press(int button) { fake(XCB_BUTTON_PRESS, button); }
void X11TestClient::release(int button) { fake(XCB_BUTTON_RELEASE, button); }

// The server handles one connection's requests in order, so this reply shows that those sent
// earlier were processed, not that other clients have seen the resulting events.
void X11TestClient::sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

bool X11TestClient::overrideRedirect(unsigned window) const {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool result = reply && reply->override_redirect;
    std::free(reply);
    return result;
}

QRect X11TestClient::geometry(unsigned window) const {
    QRect result;
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    // The geometry reply's position is relative to the parent, so the window's corner is
    // translated to root coordinates. If either reply fails, the result stays a null QRect.
    auto* t = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    if (g && t) result = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    return result;
}

std::vector<QRect> X11TestClient::shape(unsigned window, bool input) const {
    std::vector<QRect> rects;
    auto* reply = xcb_shape_get_rectangles_reply(
        c_, xcb_shape_get_rectangles(c_, window, input ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING), nullptr);
    // To the caller a failed query looks the same as an empty shape.
    if (!reply) return rects;
    auto* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
    return rects;
}

} // namespace tw::test
