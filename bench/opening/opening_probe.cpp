// Counts the frames the notch presents while it opens, on the X server it
// runs on (bench/opening/run.sh starts both):
//
//   tarnwick-opening-probe [openings]
//
// It finds the panel (the override-redirect window of the panel's
// proportions), moves the pointer onto the collapsed notch with XTest and
// watches the window: each paint that reaches the server is a damage event,
// each new outline of the body (the bounding shape, without a compositor) a
// shape event. Paints less than 8 ms apart are one frame (the host asks for
// one every 17 ms at most). Times are the X
// server's, from the moment the pointer arrived.
//
// Over the open spring's settle time (the view layer's own rule: within a
// thousandth of the way, at rest), counted from when the notch opens (the
// hover delay after the pointer arrived), a 60 Hz display refreshes 60 times
// a second; the figure is how many of those refreshes had a new frame of the
// notch to show, with the delay before its first frame and how much of the
// way the first outline that moved went.
#include "notch/notch_types.h"
#include "ui/animation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using namespace std::chrono_literals;

constexpr double hoverDelay = 0.05;   // the view model's minimum hover duration
constexpr double paintsOfAFrame = 8; // ms: half a frame of 60 Hz

// Seconds the open spring takes to settle from rest.
double settleTime() {
    const auto& s = tw::animation::notchOpen;
    const auto curve = tw::ui::Animation::spring(s.response, s.dampingFraction, s.blendDuration);
    tw::ui::AnimatedValue v({0.0});
    v.retarget({1.0}, &curve, 0);
    double t = 0;
    while (v.isMoving(t) && t < 10) t += 0.001;
    return t;
}

struct Event {
    uint32_t time; // server ms
    bool damage;
    int width = 0; // of the bounding shape, for a shape event
};

struct X {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    uint8_t damageEvent = 0, shapeEvent = 0;
    xcb_window_t stamp = 0;
    xcb_atom_t stampAtom = 0;

    bool open() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return false;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto* damage = xcb_get_extension_data(c, &xcb_damage_id);
        const auto* shape = xcb_get_extension_data(c, &xcb_shape_id);
        const auto* test = xcb_get_extension_data(c, &xcb_test_id);
        if (!damage || !damage->present || !shape || !shape->present || !test || !test->present) return false;
        std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        shapeEvent = shape->first_event + XCB_SHAPE_NOTIFY;
        // An unmapped window of ours whose property changes tell the server's time.
        stamp = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, stamp, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 5, "STAMP"), nullptr);
        stampAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_flush(c);
        return true;
    }

    // The panel: an override-redirect, viewable window 730 × 236 points.
    xcb_window_t findPanel(int* width, int* height) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
        if (!tree) return 0;
        xcb_window_t found = 0;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attr = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
            auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
            if (attr && geo && attr->override_redirect && attr->map_state == XCB_MAP_STATE_VIEWABLE &&
                geo->width * 236 == geo->height * 730) {
                found = kids[i];
                *width = geo->width;
                *height = geo->height;
            }
            std::free(attr);
            std::free(geo);
        }
        std::free(tree);
        return found;
    }

    uint32_t serverTime() {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, stamp, stampAtom, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
            const bool mine = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const uint32_t t = mine ? reinterpret_cast<xcb_property_notify_event_t*>(e)->time : 0;
            std::free(e);
            if (mine) return t;
        }
        return 0;
    }

    // The width of the window's bounding shape: the body's, without a compositor.
    int shapeWidth(xcb_window_t window) {
        auto* r = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr);
        const int w = r ? r->bounding_shape_extents_width : 0;
        std::free(r);
        return w;
    }

    void movePointer(int x, int y) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, int16_t(x), int16_t(y), 0);
        xcb_flush(c);
    }

    // Everything the panel reports for `span` (a playing spectrum never
    // lets it fall quiet).
    std::vector<Event> collect(xcb_damage_damage_t damage, std::chrono::milliseconds span) {
        std::vector<Event> events;
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                if (xcb_connection_has_error(c)) break;
                std::this_thread::sleep_for(200us);
                continue;
            }
            const uint8_t type = e->response_type & 0x7f;
            if (type == damageEvent) {
                events.push_back({reinterpret_cast<xcb_damage_notify_event_t*>(e)->timestamp, true});
                xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            } else if (type == shapeEvent) {
                auto* s = reinterpret_cast<xcb_shape_notify_event_t*>(e);
                if (s->shape_kind == XCB_SHAPE_SK_BOUNDING) {
                    events.push_back({s->server_time, false, s->extents_width});
                }
            }
            std::free(e);
        }
        return events;
    }
};

struct Opening {
    double frames = 0;      // refreshes within the settle time that showed a new frame
    double firstDelay = 0;  // ms from the open to the first frame
    double firstStep = 0;   // of the way, in the first frame's outline
    double longestGap = 0;  // ms between frames within the settle time
};

Opening measure(const std::vector<Event>& events, uint32_t arrived, int closedWidth, int openWidth, double settle) {
    Opening o;
    const double start = arrived + hoverDelay * 1000, end = start + settle * 1000;
    std::vector<double> frames;
    for (const Event& e : events) {
        if (!e.damage || e.time + 0.5 < start) continue;
        if (frames.empty() || e.time - frames.back() >= paintsOfAFrame) frames.push_back(e.time);
    }
    // A display shows one picture in each of its refreshes: a refresh that
    // a frame reached shows something new, however many reached it.
    double previous = start;
    int lastRefresh = -1;
    for (double f : frames) {
        if (f > end) break;
        const int refresh = int((f - start) * 60 / 1000);
        if (refresh != lastRefresh) o.frames += 1;
        lastRefresh = refresh;
        o.longestGap = std::max(o.longestGap, f - previous);
        previous = f;
    }
    o.firstDelay = frames.empty() ? -1 : frames.front() - start;
    for (const Event& e : events) {
        if (e.damage || e.time + 0.5 < start || e.width == closedWidth) continue;
        o.firstStep = double(e.width - closedWidth) / std::max(1, openWidth - closedWidth);
        break;
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    X x;
    if (!x.open()) {
        std::fprintf(stderr, "opening probe: no X display with the Damage, Shape and XTest extensions\n");
        return 2;
    }
    int width = 0, height = 0;
    xcb_window_t panel = 0;
    for (int i = 0; i < 300 && !panel; ++i) {
        panel = x.findPanel(&width, &height);
        if (!panel) std::this_thread::sleep_for(100ms);
    }
    if (!panel) {
        std::fprintf(stderr, "opening probe: no notch panel on the display\n");
        return 1;
    }
    auto* geo = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, panel), nullptr);
    const int left = geo ? geo->x : 0, top = geo ? geo->y : 0;
    std::free(geo);
    const double scale = width / 730.0;
    const xcb_damage_damage_t damage = xcb_generate_id(x.c);
    xcb_damage_create(x.c, damage, panel, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_shape_select_input(x.c, panel, 1);
    xcb_flush(x.c);

    const double settle = settleTime();
    const auto away = [&] { x.movePointer(left + width / 2, top + height + int(200 * scale)); };
    away();
    x.collect(damage, 2000ms);
    std::vector<Opening> runs;
    for (int i = 0; i < openings; ++i) {
        const int closedWidth = x.shapeWidth(panel);
        const uint32_t arrived = x.serverTime();
        x.movePointer(left + width / 2, top + int(10 * scale));
        const auto events = x.collect(damage, 1500ms);
        runs.push_back(measure(events, arrived, closedWidth, x.shapeWidth(panel), settle));
        if (std::getenv("BENCH_OPENING_EVENTS")) {
            for (const Event& e : events)
                std::printf("  %+5d ms %s %d\n", int(e.time - arrived), e.damage ? "paint" : "shape", e.width);
        }
        away();
        x.collect(damage, 1500ms);
    }
    // An opening that presented nothing is no figure: the notch did not open.
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].frames > 0 && runs[i].firstDelay >= 0) continue;
        std::fprintf(stderr,
                     "opening probe: opening %zu of %zu presented no frame within 1.5 s of the pointer's arrival; "
                     "the notch did not open (is the panel under the pointer, the greeting done, a window above "
                     "it?). Set BENCH_OPENING_EVENTS=1 to see what the server reported.\n",
                     i + 1, runs.size());
        return 1;
    }
    const double shown = settle * 60;
    const auto line = [&](const char* what, const Opening& o) {
        std::printf("%.0fx %s: %.0f of the %.0f frames a 60 Hz display shows over the spring's %.0f ms (%.0f %%); "
                    "first frame %.0f ms after the open; the first outline that moved went %.0f %% of the way; "
                    "longest gap %.0f ms\n",
                    scale, what, o.frames, shown, settle * 1000, o.frames / shown * 100, o.firstDelay,
                    o.firstStep * 100, o.longestGap);
    };
    line("first opening", runs.front());
    if (runs.size() > 1) {
        // The later ones, each field's median on its own.
        const auto median = [&](double Opening::*field) {
            std::vector<double> v;
            for (size_t i = 1; i < runs.size(); ++i) v.push_back(runs[i].*field);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        line("later openings (medians)", {median(&Opening::frames), median(&Opening::firstDelay),
                                          median(&Opening::firstStep), median(&Opening::longestGap)});
    }
    return 0;
}
