/*
 * Builds a topmost-first list of the visible client windows, with their logical rectangles and
 * fullscreen flags, and emits `changed()` when that list may be out of date. `start()` has to run
 * first: it looks up the atoms and adds the event handler, and until then `stackedWindows()`
 * returns nothing. Each `stackedWindows()` call also renews `clients_` and `byTree_`, by which
 * `handle()` decides which events matter. Listeners are therefore told about the windows of the
 * latest read, and read again to learn what changed.
 */
#include "platform/x11/x11_fullscreen_probe.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pointer_events.h"
#include "platform/x11/xcb_reply.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace tw {
namespace {

// Property changes carry the fullscreen and hidden states; structure events carry moves, mapping
// and destruction.
constexpr uint32_t clientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

std::vector<xcb_atom_t> atomsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    return {atoms, atoms + xcb_get_property_value_length(reply) / 4};
}

// Scaled as the screens port scales: the ratio of the screen under each corner.
QRectF logical(QRect native) {
    const QPointF first = X11PointerEvents::toLogical(native.topLeft());
    const QPointF last = X11PointerEvents::toLogical(native.bottomRight());
    // QRect's bottom right is the last pixel inside, so the corners lie width - 1 apart. If
    // coordinates are halved, a width of 200 at 0 maps to 0 and 99.5: 99.5 / 199 is 0.5, and the
    // width becomes 100. One pixel would divide by zero, so its ratio is 1.
    const double rx = native.width() > 1 ? (last.x() - first.x()) / (native.width() - 1) : 1;
    const double ry = native.height() > 1 ? (last.y() - first.y()) / (native.height() - 1) : 1;
    return QRectF(first, QSizeF(native.width() * rx, native.height() * ry));
}

} // namespace

X11FullscreenProbe::X11FullscreenProbe(std::shared_ptr<X11Connection> connection, QObject* parent)
    : FullscreenProbe(parent), connection_(std::move(connection)) {}

X11FullscreenProbe::~X11FullscreenProbe() {
    // The handler captures `this`, while others may keep the connection alive.
    if (connection_ && handler_ >= 0) connection_->removeEventHandler(handler_);
}

void X11FullscreenProbe::start() {
    // A non-negative `handler_` means already started, so a second call does nothing.
    if (!connection_ || !connection_->isOpen() || handler_ >= 0) return;
    supported_ = connection_->atom("_NET_SUPPORTED");
    supportingCheck_ = connection_->atom("_NET_SUPPORTING_WM_CHECK");
    stacking_ = connection_->atom("_NET_CLIENT_LIST_STACKING");
    clientList_ = connection_->atom("_NET_CLIENT_LIST");
    state_ = connection_->atom("_NET_WM_STATE");
    fullscreen_ = connection_->atom("_NET_WM_STATE_FULLSCREEN");
    hidden_ = connection_->atom("_NET_WM_STATE_HIDDEN");
    handler_ = connection_->addEventHandler([this](const void* event) { handle(event); });
    // The root tells when a window manager comes or goes and when the
    // stacking changes; without a stacking list, its children's restacking.
    listenTo(connection_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    connection_->flush();
}

void X11FullscreenProbe::listenTo(unsigned window, unsigned events) {
    connection_->listenTo(window, events);
}

void X11FullscreenProbe::handle(const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(raw);
        if (e->window == connection_->root()) {
            // The plain client list counts only while the order comes from the server's tree;
            // otherwise the stacking list reports the change.
            if (e->atom == stacking_ || e->atom == supported_ || e->atom == supportingCheck_ ||
                (byTree_ && e->atom == clientList_))
                emit changed();
        } else if (e->atom == state_ && clients_.count(e->window)) {
            emit changed();
        }
        break;
    }
    // Managers also send synthetic configure notices when they move a
    // client's frame. The three share their layout up to the window.
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const auto* e = static_cast<const xcb_map_notify_event_t*>(raw);
        // `event` is the window the event was selected on. The root there means that one of its
        // children was moved, restacked or mapped, which can change the order when it is read from
        // the tree.
        if (clients_.count(e->window) || (byTree_ && e->event == connection_->root())) emit changed();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = static_cast<const xcb_destroy_notify_event_t*>(raw);
        // Forgetting the window matters beyond the signal: should the server reuse its id,
        // `stackedWindows()` must see it as new to listen to it.
        if (clients_.erase(e->window)) emit changed();
        break;
    }
    default: break;
    }
}

// Sorts `clients` bottom to top by where their top-level ancestors stand among the root's
// children. Clients whose ancestor is not found there are left out, and a failed tree query gives
// an empty list.
std::vector<xcb_window_t> X11FullscreenProbe::inServerOrder(std::vector<xcb_window_t> clients) {
    xcb_connection_t* c = connection_->get();
    const xcb_window_t root = connection_->root();
    const auto tree = xcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, root));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(tree.get()));
    // Each client's top-level ancestor (its frame under a reparenting
    // manager), climbed for every client at once.
    std::vector<xcb_window_t> ancestor = clients;
    std::vector<bool> done(clients.size(), false);
    // A round sends its requests before waiting, so the cost grows with nesting and not with the
    // number of clients. A client inside one frame takes two rounds: the first climbs to the
    // frame, the second finds the root above it. The bound ends the climb; a client still below
    // the root's children by then is dropped by the lookup.
    for (int depth = 0; depth < 8; ++depth) {
        std::vector<std::pair<size_t, xcb_query_tree_cookie_t>> asks;
        for (size_t i = 0; i < clients.size(); ++i)
            if (!done[i]) asks.emplace_back(i, xcb_query_tree(c, ancestor[i]));
        if (asks.empty()) break;
        for (const auto& [i, cookie] : asks) {
            const auto up = xcbReply(c, xcb_query_tree_reply, cookie);
            if (!up) {
                // The window is gone; no child of the root has this id, so the lookup drops it.
                done[i] = true, ancestor[i] = XCB_NONE;
            } else if (up->parent == root) {
                done[i] = true;
            } else {
                ancestor[i] = up->parent;
            }
        }
    }
    std::vector<std::pair<size_t, xcb_window_t>> placed;
    for (size_t i = 0; i < clients.size(); ++i) {
        const auto at = std::find(order.begin(), order.end(), ancestor[i]);
        if (at != order.end()) placed.emplace_back(size_t(at - order.begin()), clients[i]);
    }
    // With children 10, 20, 30, a client under 30 gets position 2 and one under 10 gets 0, so the
    // latter comes first. Clients sharing an ancestor keep their order from the list.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<xcb_window_t> result;
    for (const auto& entry : placed) result.push_back(entry.second);
    return result;
}

std::vector<StackedWindow> X11FullscreenProbe::stackedWindows() {
    if (handler_ < 0) return {};
    xcb_connection_t* c = connection_->get();
    const xcb_window_t root = connection_->root();
    // Length 0 fetches no data: the reply's type alone tells whether the property exists.
    auto supportedCookie = xcb_get_property(c, 0, root, supported_, XCB_ATOM_ATOM, 0, 0);
    auto stackingCookie = xcb_get_property(c, 0, root, stacking_, XCB_ATOM_WINDOW, 0, 16384);
    auto clientsCookie = xcb_get_property(c, 0, root, clientList_, XCB_ATOM_WINDOW, 0, 16384);
    const auto supported = xcbReply(c, xcb_get_property_reply, supportedCookie);
    const auto stacking = xcbReply(c, xcb_get_property_reply, stackingCookie);
    const auto clients = xcbReply(c, xcb_get_property_reply, clientsCookie);
    const auto windowsOf = [](const xcb_get_property_reply_t* list) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(list) / 4);
    };
    // Bottom to top.
    std::vector<xcb_window_t> windows;
    byTree_ = false;
    if (!supported || supported->type == XCB_ATOM_NONE) {
        // No EWMH manager: nobody says what is fullscreen.
    } else if (stacking && stacking->format == 32) {
        windows = windowsOf(stacking.get());
    } else if (clients && clients->format == 32) {
        // Some managers (xfwm4 with one client) list the clients but not
        // their stacking: the server's own order stands in.
        byTree_ = true;
        windows = inServerOrder(windowsOf(clients.get()));
    }
    // Clearing `clients_` silences events from windows of an earlier list. An empty list read by
    // tree goes on instead and keeps `byTree_` set, so that changes among the root's children are
    // still reported.
    if (windows.empty() && !byTree_) {
        clients_.clear();
        connection_->scheduleDrain();
        return {};
    }
    // Topmost first here.
    std::reverse(windows.begin(), windows.end());

    std::set<unsigned> listed(windows.begin(), windows.end());
    // Listen before reading, so a change after the read is never missed.
    for (xcb_window_t w : windows)
        if (!clients_.count(w)) listenTo(w, clientEvents);
    // Replaced, not merged: windows that left the list may still send events, but `handle()` now
    // ignores them.
    clients_ = std::move(listed);

    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    // All requests go out before the first reply is awaited: 20 windows make 80 requests in about
    // one round trip, not 80.
    for (xcb_window_t w : windows)
        pending.push_back({xcb_get_window_attributes(c, w), xcb_get_property(c, 0, w, state_, XCB_ATOM_ATOM, 0, 64),
                           xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0)});

    std::vector<StackedWindow> result;
    for (const Pending& p : pending) {
        // The four replies are taken before anything is skipped, so none is left unclaimed in xcb.
        const auto attributes = xcbReply(c, xcb_get_window_attributes_reply, p.attributes);
        const auto state = xcbReply(c, xcb_get_property_reply, p.state);
        const auto geometry = xcbReply(c, xcb_get_geometry_reply, p.geometry);
        const auto origin = xcbReply(c, xcb_translate_coordinates_reply, p.origin);
        // A window that went away in between has no replies.
        if (!attributes || !geometry || !origin) continue;
        // Leaves out windows that are unmapped or inside an unmapped parent, and those that bypass
        // the window manager, as menus and tooltips do.
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect) continue;
        // A missing state reply gives no states, so the window is listed as neither hidden nor
        // fullscreen.
        const std::vector<xcb_atom_t> states = atomsOf(state.get());
        if (std::find(states.begin(), states.end(), hidden_) != states.end()) continue;
        // Geometry gives a position relative to the parent, often a frame; the translated origin
        // is relative to the root.
        const QRect native(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        result.push_back({logical(native), std::find(states.begin(), states.end(), fullscreen_) != states.end()});
    }
    connection_->flush();
    // A change that arrived during the waits above is thus still handled and reported.
    connection_->scheduleDrain();
    return result;
}

} // namespace tw
