/*
 * Wraps another source of screens and lowers the top of each visible frame to where a panel or bar
 * at the screen's top ends. rescan() reads panel reservations and the work area from the X server
 * into struts_ and workArea_, already in logical coordinates; screens() and mainScreen() pass the
 * inner results through adjusted(), which applies that stored state by way of panelEdge(). X
 * events only schedule a rescan, and changed() is emitted when its result differs. Changes of the
 * inner source and of the compositor's areas are passed straight on.
 */
#include "platform/x11/x11_panel_screens.h"

#include "platform/main_queue.h"
#include "platform/qt/compositor_work_areas.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pointer_events.h"
#include "platform/x11/xcb_reply.h"

#include <QFile>
#include <algorithm>
#include <xcb/xcb.h>

namespace tw {
namespace {

std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
    // A missing property has format 0 and gives an empty list, as a failed request does. The
    // length is in bytes, so 48 bytes make 12 values.
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    return {values, values + xcb_get_property_value_length(reply) / 4};
}

// Converts the two corners rather than a width and height, so rectangles that share an edge in
// pixels still share it afterwards.
QRectF logical(int left, int top, int right, int bottom) {
    const QPointF a = X11PointerEvents::toLogical(QPoint(left, top));
    const QPointF b = X11PointerEvents::toLogical(QPoint(right, bottom));
    return QRectF(a, b);
}

} // namespace

X11PanelScreens::X11PanelScreens(std::unique_ptr<Screens> inner, std::shared_ptr<X11Connection> connection,
                                 const QString& compositorSocket, QObject* parent)
    : Screens(parent), inner_(std::move(inner)), connection_(std::move(connection)) {
    // Connected before the check below, so the inner screens' changes are passed on even without
    // an X connection.
    connect(inner_.get(), &Screens::changed, this, &Screens::changed);
    if (!connection_ || !connection_->isOpen()) return;
    const std::vector<unsigned> atoms = connection_->atoms(atomNames());
    strutPartial_ = atoms[0];
    strut_ = atoms[1];
    workAreaAtom_ = atoms[2];
    clientList_ = atoms[3];
    currentDesktop_ = atoms[4];
    xcb_connection_t* c = connection_->get();
    // i3 names its socket on the root for clients it did not start itself.
    const auto i3Socket =
        xcb_get_property(c, 0, connection_->root(), atoms[5], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    // Handler first, then the event mask, then the first reading: a change during the reading
    // still leaves an event that triggers another.
    handler_ = connection_->addEventHandler([this](const void* event) { handle(event); });
    connection_->listenTo(connection_->root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    rescan();
    // A socket given by the caller wins over the one on the root. The property's text has no
    // terminating zero, hence the explicit length below.
    QString socket = compositorSocket;
    if (const auto named = xcbReply(c, xcb_get_property_reply, i3Socket); named && socket.isEmpty())
        socket = QFile::decodeName(QByteArray(static_cast<const char*>(xcb_get_property_value(named.get())),
                                              xcb_get_property_value_length(named.get())));
    if (!socket.isEmpty()) {
        compositor_ = std::make_unique<CompositorWorkAreas>(socket);
        connect(compositor_.get(), &CompositorWorkAreas::changed, this, &Screens::changed);
    }
}

// The constructor takes the atoms by position, so a new name belongs at the end or its indexes
// must change too.
const std::vector<QByteArray>& X11PanelScreens::atomNames() {
    static const std::vector<QByteArray> names{"_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT", "_NET_WORKAREA",
                                               "_NET_CLIENT_LIST", "_NET_CURRENT_DESKTOP", "I3_SOCKET_PATH"};
    return names;
}

X11PanelScreens::~X11PanelScreens() {
    if (connection_ && handler_ >= 0) connection_->removeEventHandler(handler_);
}

// Tries the sources in order of precedence: struts, work area, compositor areas. A single strut,
// even one on another screen, rules out the other two. If none applies, the result is the frame's
// own top.
X11PanelScreens::PanelEdge X11PanelScreens::panelEdge(const QRectF& frame, const std::vector<TopStrut>& struts,
                                                      const std::optional<QRectF>& workArea,
                                                      const std::vector<QRectF>& compositorAreas) {
    // The screen's middle decides, so a panel that covers only a corner doesn't lower the edge,
    // nor does one above a neighbouring screen.
    const double centre = frame.center().x();
    const auto startsBelowTop = [&frame, centre](const QRectF& area) {
        return area.left() <= centre && centre < area.right() && area.top() > frame.top() &&
               area.top() < frame.bottom();
    };
    PanelEdge edge{frame.top(), false};
    // The lowest reaching strut wins. With a top of 0, a hiding panel to 30 and a fixed one to 30
    // give 30 and not hiding; a hiding one to 40 beside a fixed one to 30 gives 40 and hiding.
    for (const TopStrut& s : struts)
        if (s.left <= centre && centre <= s.right && s.bottom > frame.top() && s.bottom < frame.bottom() &&
            s.bottom >= edge.bottom)
            // Of two panels reaching as low, one that stays shown is the bar.
            edge = {s.bottom, s.bottom == edge.bottom ? edge.hides && s.hides : s.hides};
    if (!struts.empty()) return edge;
    // A shell that draws its own bar says so only through the work area.
    if (workArea) {
        if (startsBelowTop(*workArea)) edge.bottom = workArea->top();
        return edge;
    }
    // Under XWayland only the compositor knows where its bars end.
    for (const QRectF& area : compositorAreas)
        if (startsBelowTop(area) && frame.intersects(area)) edge.bottom = std::max(edge.bottom, area.top());
    return edge;
}

ScreenInfo X11PanelScreens::adjusted(ScreenInfo screen) const {
    // A screen with an inset of its own keeps the visible frame the inner source gave it.
    if (!connection_ || screen.topInset > 0) return screen;
    // setTop() moves one edge only, so the other three must already be valid.
    if (!screen.visibleFrame.isValid()) screen.visibleFrame = screen.frame;
    std::vector<QRectF> areas;
    // QRect::right() is the last pixel inside: a width of 1920 from 0 gives 1919, and the 1 makes
    // it the outer edge again.
    if (compositor_)
        for (const QRect& r : compositor_->areas()) areas.push_back(logical(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    const PanelEdge edge = panelEdge(screen.frame, struts_, workArea_, areas);
    screen.visibleFrame.setTop(edge.bottom);
    screen.topPanelHides = edge.hides;
    return screen;
}

std::optional<QPointF> X11PanelScreens::pointerLocation() const {
    // Under XWayland the X server follows the pointer only over X windows, so its position could
    // be stale elsewhere.
    if (connection_ && isXWaylandServer(connection_->get())) return std::nullopt;
    return inner_->pointerLocation();
}

std::vector<ScreenInfo> X11PanelScreens::screens() const {
    std::vector<ScreenInfo> list = inner_->screens();
    for (ScreenInfo& screen : list) screen = adjusted(std::move(screen));
    return list;
}

std::optional<ScreenInfo> X11PanelScreens::mainScreen() const {
    auto main = inner_->mainScreen();
    if (main) main = adjusted(std::move(*main));
    return main;
}

// Sets each window up once, as watched_ remembers it until it is destroyed. All attribute requests
// go out before the first reply is awaited.
void X11PanelScreens::listenTo(const std::set<unsigned>& windows) {
    xcb_connection_t* c = connection_->get();
    std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> fresh;
    for (unsigned w : windows)
        if (watched_.insert(w).second) fresh.emplace_back(w, xcb_get_window_attributes(c, w));
    // Added to what this connection already listens to there.
    for (const auto& [window, cookie] : fresh) {
        const auto attributes = xcbReply(c, xcb_get_window_attributes_reply, cookie);
        if (!attributes) continue;
        // Setting the event mask replaces this client's whole mask for the window, so bits
        // selected by other code on the same connection have to be carried over.
        const uint32_t mask =
            attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (mask != attributes->your_event_mask) xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    }
}

void X11PanelScreens::handle(const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(raw);
        if (e->window == connection_->root()) {
            if (e->atom == workAreaAtom_ || e->atom == clientList_ || e->atom == currentDesktop_) rescanSoon();
        } else if ((e->atom == strutPartial_ || e->atom == strut_) && watched_.count(e->window)) {
            rescanSoon();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = static_cast<const xcb_destroy_notify_event_t*>(raw);
        // The server may reuse the id, and a new window under it must be listened to afresh.
        watched_.erase(e->window);
        rescanSoon();
        break;
    }
    // A dock shown, hidden or taken in by the window manager.
    case XCB_CREATE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY: rescanSoon(); break;
    default: break;
    }
}

void X11PanelScreens::rescanSoon() {
    if (rescanPending_) return;
    rescanPending_ = true;
    // One reading for a burst of events.
    connection_->queue().post(lifetime_, [this] {
        // Cleared before the reading, so an event that comes in after it can schedule the next
        // one.
        rescanPending_ = false;
        rescan();
    });
}

// Works in batches: requests for a stage are sent together and only then answered, which keeps the
// round trips few however many windows there are.
void X11PanelScreens::rescan() {
    xcb_connection_t* c = connection_->get();
    const xcb_window_t root = connection_->root();
    auto treeCookie = xcb_query_tree(c, root);
    auto clientsCookie = xcb_get_property(c, 0, root, clientList_, XCB_ATOM_WINDOW, 0, 16384);
    auto areaCookie = xcb_get_property(c, 0, root, workAreaAtom_, XCB_ATOM_CARDINAL, 0, 4096);
    auto desktopCookie = xcb_get_property(c, 0, root, currentDesktop_, XCB_ATOM_CARDINAL, 0, 1);
    const auto tree = xcbReply(c, xcb_query_tree_reply, treeCookie);
    const auto clients = xcbReply(c, xcb_get_property_reply, clientsCookie);
    const auto area = xcbReply(c, xcb_get_property_reply, areaCookie);
    const auto desktop = xcbReply(c, xcb_get_property_reply, desktopCookie);

    // Docks are the root's children without a reparenting manager, its
    // clients with one, or inside its frames where it lists no docks
    // among its clients (i3).
    std::set<xcb_window_t> candidates;
    // Holds a tree query for each child of the root, to reach one level further down. Windows
    // found by several routes fall together in the set.
    std::vector<xcb_query_tree_cookie_t> frames;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates.insert(children, children + xcb_query_tree_children_length(tree.get()));
        for (xcb_window_t child : candidates) frames.push_back(xcb_query_tree(c, child));
    }
    for (const xcb_query_tree_cookie_t& frame : frames) {
        const auto inside = xcbReply(c, xcb_query_tree_reply, frame);
        if (!inside) continue;
        const xcb_window_t* children = xcb_query_tree_children(inside.get());
        candidates.insert(children, children + xcb_query_tree_children_length(inside.get()));
    }
    for (uint32_t w : cardinals(clients.get())) candidates.insert(w);

    struct Pending {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, strut;
        xcb_get_geometry_cookie_t geometry;
    };
    // Listened to before reading, so a change after the read is never missed.
    listenTo(candidates);
    std::vector<Pending> pending;
    for (xcb_window_t w : candidates) {
        pending.push_back({w, xcb_get_window_attributes(c, w),
                           xcb_get_property(c, 0, w, strutPartial_, XCB_ATOM_CARDINAL, 0, 12),
                           xcb_get_property(c, 0, w, strut_, XCB_ATOM_CARDINAL, 0, 4), xcb_get_geometry(c, w)});
    }
    // Without a screen both sizes are 0, and the range checks below then reject every strut and
    // the work area.
    const xcb_screen_t* screen = connection_->screen();
    const int rootWidth = screen ? screen->width_in_pixels : 0, rootHeight = screen ? screen->height_in_pixels : 0;
    std::vector<TopStrut> struts;
    for (const Pending& p : pending) {
        // All four replies are taken before any check skips the window; otherwise the unread ones
        // would stay queued in xcb.
        const auto attributes = xcbReply(c, xcb_get_window_attributes_reply, p.attributes);
        const auto partial = xcbReply(c, xcb_get_property_reply, p.partial);
        const auto legacy = xcbReply(c, xcb_get_property_reply, p.strut);
        const auto geometry = xcbReply(c, xcb_get_geometry_reply, p.geometry);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        // The older property carries no horizontal range, so it spans the whole root: 0 to 1919
        // for a width of 1920.
        uint32_t top = 0, start = 0, end = uint32_t(std::max(0, rootWidth - 1));
        // The values are left, right, top and bottom, then a start and end for each side, which
        // puts the top's range at 8 and 9. The partial strut takes precedence over the older one.
        if (const auto v = cardinals(partial.get()); v.size() >= 12) {
            top = v[2], start = v[8], end = v[9];
        } else if (const auto legacyValues = cardinals(legacy.get()); legacyValues.size() >= 4) {
            top = legacyValues[2];
        }
        // Nothing reserved, or a hidden panel's negative value wrapped.
        if (top == 0 || top >= uint32_t(rootHeight) || start > end) continue;
        // The end is clamped because a larger value would turn negative as an int. It is the last
        // pixel covered, which is why panelEdge() counts a strut's right side as inside.
        const QRectF r = logical(int(start), 0, int(std::min(end, uint32_t(INT32_MAX))), int(top));
        // Shown or slid away, a panel that hides keeps reserving its hidden edge alone.
        const bool hides = geometry && 2 * top < geometry->height;
        struts.push_back({r.left(), r.right(), r.bottom(), hides});
    }

    std::optional<QRectF> workArea;
    const auto areas = cardinals(area.get());
    const auto current = cardinals(desktop.get());
    // The work area lists four values per desktop: x, y, width, height. Desktop 2 needs at least
    // 12 values and starts at index 8. If the current desktop is unknown, the first is taken; if
    // the list is too short, there is no work area.
    const size_t index = current.empty() ? 0 : current[0];
    if (areas.size() >= 4 * (index + 1)) {
        const uint32_t* a = &areas[4 * index];
        if (a[2] > 0 && a[3] > 0 && a[0] < uint32_t(rootWidth) && a[1] < uint32_t(rootHeight))
            workArea = logical(int(a[0]), int(a[1]), int(a[0] + a[2]), int(a[1] + a[3]));
    }
    connection_->flush();
    connection_->scheduleDrain();
    // Most window events leave the panels as they were, and listeners hear nothing of those.
    if (struts == struts_ && workArea == workArea_) return;
    struts_ = std::move(struts);
    workArea_ = workArea;
    emit changed();
}

} // namespace tw
