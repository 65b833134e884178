#include "shell/x11_notch_panel.h"

#include "notch/notch_view_model.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_stacking_place.h"
#include "platform/x11/xcb_reply.h"
#include "views/notch_content_widget.h"
#include "views/notch_shape.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace tw {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The X screen number Qt's connection opened, from $DISPLAY (":0.1" → 1).
int screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    return dot > colon ? display.mid(dot + 1).toInt() : 0;
}

QByteArray compositorSelection() { return "_NET_WM_CM_S" + QByteArray::number(screenNumber()); }

std::vector<xcb_rectangle_t> deviceRects(const QRegion& region, const QRect& bounds) {
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : X11NotchPanel::shapeRects(region, bounds))
        rects.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                         static_cast<uint16_t>(r.height())});
    return rects;
}

} // namespace

std::vector<QRect> X11NotchPanel::shapeRects(const QRegion& region, const QRect& bounds) {
    // X holds 16-bit positions and sizes; the window never needs more.
    const QRect limit = bounds.intersected(QRect(0, 0, INT16_MAX, INT16_MAX));
    std::vector<QRect> rects;
    for (const QRect& r : region) {
        // Edges compared, never widths taken: a region of absurd sizes would
        // overflow them.
        const int left = std::max(r.left(), limit.left()), right = std::min(r.right(), limit.right());
        const int top = std::max(r.top(), limit.top()), bottom = std::min(r.bottom(), limit.bottom());
        if (left > right || top > bottom) continue;
        rects.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    return rects;
}

X11NotchPanel::X11NotchPanel(Settings& settings, MainQueue& queue, NotchDragHandling& dragHandler, QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      queue_(queue), dropTarget_(settings, &dragHandler), content_(content), focus_(qtConnection()) {
    if (xcb_connection_t* c = qtConnection())
        dockAtoms_ = std::make_unique<AskedAtoms>(
            c, std::vector<QByteArrayView>{"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE", "_COMPTON_SHADOW"});
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // Qt shows tool tips only in the active window, which this never is.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setFixedSize(windowSize.toSize());
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        // Shown with the panel, after it: a child shown before its window
        // is mapped tells Qt's accessibility bridge, which then comes up
        // (questions to the bus and the X server) before the map.
        content_->hide();
    }
    if (auto* notch = qobject_cast<NotchContentWidget*>(content_.data())) {
        connect(notch, &NotchContentWidget::drawnBodyChanged, this, [this, notch] {
            const auto b = notch->drawnBody();
            drawn_ = NotchBody{b.rect, b.topRadius, b.bottomRadius};
            applyBounding();
        });
    }
    if (auto* view = qobject_cast<ui::ViewWidget*>(content_.data())) {
        connect(&view->host(), &ui::ViewHost::keyboardFocusWanted, this, &X11NotchPanel::keyboardWanted);
        connect(&view->host(), &ui::ViewHost::closeRequested, this, [this] {
            releaseKeyboard();
            if (onCloseRequested) onCloseRequested();
        });
    }
    if (qtConnection()) {
        watchCompositor();
        // A Wayland compositor stacks the windows itself, unmanaged X ones
        // above the managed: the panel restacks nothing there. Mutter takes
        // each restack of an unmanaged window for a raise or lower it
        // refuses (a failed assertion in its log).
        if (!alwaysComposited_) watchStacking();
    }
    if (!watching_) compositor_ = compositorRunning();
    if (qtConnection()) watchCrossings();
}

X11NotchPanel::~X11NotchPanel() {
    lifetime_.end();
    focus_.giveBack();
    dropTarget_.setHandler(nullptr);
    if (watch_) {
        watch_->removeEventHandler(watchHandler_);
        watch_->removeEventHandler(stackingHandler_);
        watch_->removeEventHandler(crossingHandler_);
    }
}

void X11NotchPanel::watchStacking() {
    if (!watch_) watch_ = X11Connection::shared(queue_);
    xcb_connection_t* c = watch_->get();
    if (!c) return;
    const xcb_window_t root = watch_->root();
    watch_->listenTo(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    watch_->flush();
    watch_->scheduleDrain();
    stackingHandler_ = watch_->addEventHandler([this, root](const void* event) {
        const auto* e = static_cast<const xcb_generic_event_t*>(event);
        xcb_window_t window = XCB_NONE;
        // Unmanaged windows count too: icewm, fluxbox and i3 frame their
        // clients in override-redirect windows.
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = static_cast<const xcb_map_notify_event_t*>(event);
            if (map->event != root) return;
            window = map->window;
        } else if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->event != root) return;
            window = configure->window;
        } else {
            return;
        }
        if (window == static_cast<xcb_window_t>(winId()) || restackPending_) return;
        restackPending_ = true;
        // One look at the stacking for a burst of notices.
        queue_.post(lifetime_, [this] {
            restackPending_ = false;
            raiseIfCovered();
        });
    });
}

void X11NotchPanel::raiseIfCovered() {
    // Hidden for a fullscreen window, the panel shows nothing to keep above it.
    if (!watch_ || !isVisible() || body_.rect.isEmpty() || alwaysComposited_) return;
    if (!stackingPlace_) stackingPlace_ = std::make_unique<X11StackingPlace>(watch_->get());
    const uint32_t over = stackingPlace_->restackAbove(watch_->root(), static_cast<uint32_t>(winId()));
    watch_->scheduleDrain();
    // Only when it is out of place: a window manager is never told of a
    // restack that moves nothing (GNOME's complains of each).
    if (over) restackAbove(over);
}

void X11NotchPanel::restackAbove(uint32_t sibling) {
    // By the server itself, on the panel's own connection after what Qt sent
    // there: no window manager is asked about a window it does not manage.
    xcb_connection_t* c = qtConnection();
    if (!c || alwaysComposited_) return;
    const auto window = static_cast<xcb_window_t>(winId());
    if (sibling == XCB_NONE) {
        const uint32_t stackMode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &stackMode);
    } else {
        // Right above the topmost application's window: a desktop panel
        // above that one still shows over it, as a hiding one that shows
        // again expects to. The window may be gone by now; its error is
        // dropped, not logged by Qt.
        const uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
        xcb_discard_reply(c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_SIBLING |
                                                                         XCB_CONFIG_WINDOW_STACK_MODE,
                                                          values)
                                 .sequence);
    }
    xcb_flush(c);
}

void X11NotchPanel::watchCompositor() {
    watch_ = X11Connection::shared(queue_);
    xcb_connection_t* c = watch_->get();
    if (!c) return;
    // Asked together: each answer waited for alone is a round trip before the first panel.
    xcb_prefetch_extension_data(c, &xcb_xfixes_id);
    prefetchXWaylandCheck(c);
    const unsigned selection = watch_->atoms(atomNames())[0];
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present) return;
    const auto version = xcb_xfixes_query_version(c, 1, 0);
    xcb_xfixes_select_selection_input(c, watch_->root(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // One question now; from here on the owner's changes come as events.
    const auto ownerAsked = xcb_get_selection_owner(c, selection);
    xcbReply(c, xcb_xfixes_query_version_reply, version);
    const auto owner = xcbReply(c, xcb_get_selection_owner_reply, ownerAsked);
    alwaysComposited_ = isXWaylandServer(c);
    compositor_ = alwaysComposited_ || !owner || owner->owner != XCB_NONE;
    watch_->scheduleDrain();
    watching_ = true;
    const int notify = ext->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    watchHandler_ = watch_->addEventHandler([this, notify, selection](const void* event) {
        const auto* e = static_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if ((e->response_type & 0x7f) != notify || e->selection != selection) return;
        const bool running = alwaysComposited_ ||
                             (e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e->owner != XCB_NONE);
        if (running == compositor_) return;
        compositor_ = running;
        applyShapes();
    });
}

void X11NotchPanel::keyboardWanted(bool wanted) {
    auto* view = qobject_cast<ui::ViewWidget*>(content_.data());
    if (!wanted) {
        // Taken for the whole notch: a field letting go keeps it.
        if (!view || !view->host().navigatesByKeyboard()) releaseKeyboard();
        return;
    }
    if (focus_.isHeld() || !isVisible()) return;
    focus_.take(static_cast<uint32_t>(winId()));
    if (onKeyboardHeld) onKeyboardHeld(true);
}

void X11NotchPanel::releaseKeyboard(std::optional<EventTime> press) {
    if (!focus_.isHeld()) return;
    if (press) focus_.giveBackAfterPress(*press);
    else focus_.giveBack();
    // The field's own letting go comes back here and finds nothing held.
    if (auto* view = qobject_cast<ui::ViewWidget*>(content_.data())) {
        view->host().endKeyboardNavigation();
        view->host().focusField({});
        view->clearFocus();
    }
    if (onKeyboardHeld) onKeyboardHeld(false);
}

void X11NotchPanel::takeKeyboard() {
    auto* view = qobject_cast<ui::ViewWidget*>(content_.data());
    if (!view || !isVisible()) return;
    const bool held = focus_.isHeld();
    if (!held) {
        focus_.take(static_cast<uint32_t>(winId()));
        markTakeTime();
    }
    view->setFocus(Qt::OtherFocusReason);
    view->host().beginKeyboardNavigation();
    if (!held && onKeyboardHeld) onKeyboardHeld(true);
}

void X11NotchPanel::pressedOutsideBody(EventTime time) {
    // The click that asked for the keyboard (on the tray's menu) may be
    // heard of only after it was taken: a press from before then is that one.
    if (awaitingTakeTime_ || (takenAt_ && int32_t(time - *takenAt_) < 0)) return;
    releaseKeyboard(time);
}

void X11NotchPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The focus went elsewhere (the window manager moved it): the field lets go.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !focus_.isHeld()) return;
    if (X11InputFocus::focused(qtConnection()) == static_cast<uint32_t>(winId())) return;
    releaseKeyboard();
}

void X11NotchPanel::markTakeTime() {
    takenAt_.reset();
    if (!watch_ || !watch_->get()) return;
    // The server stamps a property change with its time; the notice comes
    // on the connection that brings the pointer's presses, after every
    // press made before it.
    xcb_connection_t* c = watch_->get();
    const auto window = static_cast<xcb_window_t>(winId());
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, watch_->atom(takeMarker), XCB_ATOM_CARDINAL, 32, 0, nullptr);
    watch_->flush();
    awaitingTakeTime_ = true;
}

void X11NotchPanel::watchCrossings() {
    if (!watch_) watch_ = X11Connection::shared(queue_);
    xcb_connection_t* c = watch_->get();
    if (!c) return;
    // Our own connection's selection; Qt's stays as it is.
    const auto window = static_cast<xcb_window_t>(winId());
    const uint32_t mask = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    watch_->flush();
    // XWayland also tells an enter when the panel maps under its last point,
    // where the pointer may long have left for a Wayland window: there the
    // enter counts once the pointer moves inside.
    const bool entersNeedMotion = isXWaylandServer(c);
    const auto awaitMotion = [this, c, window, mask](bool awaiting) {
        if (awaiting == awaitingMotion_) return;
        awaitingMotion_ = awaiting;
        const uint32_t wanted = awaiting ? mask | XCB_EVENT_MASK_POINTER_MOTION : mask;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &wanted);
        watch_->flush();
    };
    const unsigned marker = watch_->atom(takeMarker);
    crossingHandler_ = watch_->addEventHandler([this, window, marker, entersNeedMotion, awaitMotion](const void* event) {
        const auto* e = static_cast<const xcb_enter_notify_event_t*>(event);
        const int type = e->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = static_cast<const xcb_property_notify_event_t*>(event);
            if (property->window != window || property->atom != marker || !awaitingTakeTime_) return;
            awaitingTakeTime_ = false;
            takenAt_ = property->time;
            return;
        }
        const bool moved = type == XCB_MOTION_NOTIFY &&
                           static_cast<const xcb_motion_notify_event_t*>(event)->event == window;
        if (moved && awaitingMotion_) {
            awaitMotion(false);
            tellCrossing(true);
            return;
        }
        if ((type != XCB_ENTER_NOTIFY && type != XCB_LEAVE_NOTIFY) || e->event != window) return;
        // A grab moves where events go, not the pointer; the input shape
        // has no windows inside it to cross into.
        if (e->mode == XCB_NOTIFY_MODE_GRAB || e->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
        const bool entered = type == XCB_ENTER_NOTIFY;
        // Onto a window of ours over the notch (a tool tip): still on what it shows.
        if (!entered && ownsWindowUnderPointer()) return;
        awaitMotion(entered && entersNeedMotion);
        if (!awaitingMotion_) tellCrossing(entered);
    });
}

void X11NotchPanel::tellCrossing(bool entered) {
    pointerOver_ = entered;
    // Told in a turn of its own, as the pointer's moves are: Qt may be
    // amid its own part of the same crossing.
    queue_.post(lifetime_, [this, entered] {
        if (onPointerCrossing) onPointerCrossing(entered);
    });
}

// Warped by the server on Qt's own connection: the window hears its enter and
// the pointer's moves as of a mouse.
std::optional<QString> X11NotchPanel::movePointer(QPointF global) {
    xcb_connection_t* c = qtConnection();
    if (!c) return QStringLiteral("no X display to move the pointer on");
    if (!pointerHome_) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const auto home = xcbReply(c, xcb_query_pointer_reply, xcb_query_pointer(c, root));
        if (!home || !home->same_screen) return QStringLiteral("the pointer is on another X screen");
        pointerHome_ = QPoint(home->root_x, home->root_y);
    }
    const QPointF at = (global - frame().topLeft()) * devicePixelRatioF();
    xcb_warp_pointer(c, XCB_NONE, static_cast<xcb_window_t>(winId()), 0, 0, 0, 0, int16_t(std::lround(at.x())),
                     int16_t(std::lround(at.y())));
    xcb_flush(c);
    return std::nullopt;
}

void X11NotchPanel::restorePointer() {
    xcb_connection_t* c = qtConnection();
    if (!c || !pointerHome_) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, int16_t(pointerHome_->x()), int16_t(pointerHome_->y()));
    xcb_flush(c);
    pointerHome_.reset();
}

// Qt maps the window on a connection of its own, and the server may take the
// map before our selection of its crossings: a pointer resting where the
// panel appears then hears of no enter. Asked after that selection, the
// server either finds the panel mapped under the pointer or has yet to map
// it, and then tells the enter. XWayland answers with its last point over an
// X window, wherever the pointer went since: there only a crossing counts.
void X11NotchPanel::noticePointerAlreadyOver() {
    if (!watch_ || !watch_->get() || pointerOver_ || isXWaylandServer(watch_->get())) return;
    if (windowUnderPointer() != static_cast<xcb_window_t>(winId())) return;
    pointerOver_ = true;
    queue_.post(lifetime_, [this] {
        if (onPointerCrossing) onPointerCrossing(true);
    });
}

uint32_t X11NotchPanel::windowUnderPointer() const {
    xcb_connection_t* c = watch_->get();
    const auto pointer = xcbReply(c, xcb_query_pointer_reply, xcb_query_pointer(c, watch_->root()));
    watch_->scheduleDrain();
    return pointer ? pointer->child : xcb_window_t(XCB_NONE);
}

bool X11NotchPanel::ownsWindowUnderPointer() const {
    const xcb_window_t under = windowUnderPointer();
    if (under == XCB_NONE) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && xcb_window_t(window->winId()) == under) return true;
    return false;
}

void X11NotchPanel::setFrame(const QRectF& frame) {
    setGeometry(frame.toRect());
}

QRectF X11NotchPanel::frame() const { return QRectF(geometry()); }

void X11NotchPanel::setActiveRect(const QRectF& rect) {
    if (rect == activeRect_) return;
    activeRect_ = rect;
    applyShapes();
    // Windows mapped since may have covered us; unmanaged windows are not
    // kept on top by anyone else.
    raiseIfCovered();
}

void X11NotchPanel::setBody(const NotchBody& body) {
    if (body == body_) return;
    body_ = body;
    applyShapes();
}

void X11NotchPanel::orderFront() {
    describeToCompositors();
    show();
    if (content_) content_->show();
    noticePointerAlreadyOver();
    // Above whatever was shown before it, menus and tool tips included;
    // then below the desktop panels over the applications' windows.
    restackAbove();
    applyShapes();
    raiseIfCovered();
    if (!registered_) {
        registered_ = true;
        dropTarget_.registered();
    }
}

void X11NotchPanel::orderOut() {
    keyboardWanted(false);
    dropTarget_.setHandler(nullptr);
    hide();
    delete content_;
}

bool X11NotchPanel::contentTakesPressAt(QPointF point) {
    auto* notch = qobject_cast<NotchContentWidget*>(content_.data());
    return notch && notch->takesPressAt(point);
}

void X11NotchPanel::pressOpenedNotch(EventTime time) {
    // The window hears of the press with the same time stamp, before or
    // after the pointer monitor did.
    if (auto* notch = qobject_cast<NotchContentWidget*>(content_.data())) notch->ignorePress(time);
}

std::vector<QByteArray> X11NotchPanel::atomNames() { return {compositorSelection(), takeMarker}; }

bool X11NotchPanel::compositorRunning() {
    xcb_connection_t* c = qtConnection();
    if (!c || isXWaylandServer(c)) return true;
    const xcb_atom_t selection = internAtom(c, compositorSelection());
    if (selection == XCB_ATOM_NONE) return true;
    const auto owner = xcbReply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, selection));
    return owner && owner->owner != XCB_NONE;
}

namespace {

// The window's shape of `kind` as the server holds it contains `device`.
bool shapeContains(xcb_connection_t* c, xcb_window_t window, xcb_shape_kind_t kind, const QPoint& device) {
    const auto reply = xcbReply(c, xcb_shape_get_rectangles_reply, xcb_shape_get_rectangles(c, window, kind));
    if (!reply) return false;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    bool inside = false;
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()) && !inside; ++i)
        inside = QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains(device);
    return inside;
}

} // namespace

X11NotchPanel::ShapesAt X11NotchPanel::serverShapesAt(const QPointF& point) const {
    xcb_connection_t* c = qtConnection();
    if (!c || !isVisible()) return {};
    const auto window = static_cast<xcb_window_t>(winId());
    const QPoint device = (point * devicePixelRatioF()).toPoint();
    return {shapeContains(c, window, XCB_SHAPE_SK_BOUNDING, device), shapeContains(c, window, XCB_SHAPE_SK_INPUT, device)};
}

namespace {

bool overlaps(xcb_connection_t* c, xcb_window_t a, xcb_window_t b) {
    const auto ga = xcbReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, a));
    const auto gb = xcbReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, b));
    return ga && gb &&
           QRect(ga->x, ga->y, ga->width, ga->height).intersects(QRect(gb->x, gb->y, gb->width, gb->height));
}

} // namespace

NotchPanel::WindowFacts X11NotchPanel::windowFacts() const {
    WindowFacts facts;
    facts.acceptsDrops = acceptDrops();
    xcb_connection_t* c = qtConnection();
    if (!c) return facts;
    const auto id = static_cast<xcb_window_t>(winId());
    const auto attributes = xcbReply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, id));
    if (!attributes) return facts;
    facts.unmanaged = attributes->override_redirect;
    facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

    const auto tree = xcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, id));
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    if (const auto top = xcbReply(c, xcb_query_tree_reply, xcb_query_tree(c, root))) {
        const xcb_window_t* children = xcb_query_tree_children(top.get());
        const int count = xcb_query_tree_children_length(top.get());
        const int at = int(std::find(children, children + count, id) - children);
        facts.uncovered = at < count;
        for (int i = at + 1; i < count; ++i) {
            const auto a = xcbReply(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, children[i]));
            const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            if (mapped && overlaps(c, id, children[i])) facts.uncovered = false;
        }
    }
    const xcb_atom_t aware = internAtom(c, "XdndAware");
    if (const auto p = xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, id, aware, XCB_ATOM_ATOM, 0, 1)))
        facts.announcedForDrops = p->value_len > 0;
    return facts;
}

void X11NotchPanel::applyShapes() {
    xcb_connection_t* c = qtConnection();
    if (!c || !isVisible()) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const double ratio = devicePixelRatioF();
    const QRectF panel(QPointF(0, 0), windowSize);
    auto scaled = [ratio](const QRectF& r) {
        return QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
    };

    const QRectF active = activeRect_.intersected(panel);
    const auto input = deviceRects(active.isEmpty() ? QRegion() : QRegion(scaled(active)), scaled(panel));
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         input.size(), input.data());

    boundingSent_ = false;
    applyBounding();
    xcb_flush(c);
}

void X11NotchPanel::applyBounding() {
    xcb_connection_t* c = qtConnection();
    if (!c || !isVisible()) return;
    const auto window = static_cast<xcb_window_t>(winId());
    // The body as drawn now where the content says, else the target body.
    NotchBody body = drawn_ ? *drawn_ : body_;
    const double ratio = devicePixelRatioF();
    QTransform toDevice;
    toDevice.scale(ratio, ratio);
    // A body far past the panel (from absurd sizes) is cut to a margin
    // around it first: what shows inside stays the same, the numbers sane.
    const QRectF panel(QPointF(0, 0), windowSize);
    QRectF bodyRect = body.rect.intersected(panel.adjusted(-panel.width(), -panel.height(), panel.width(),
                                                           panel.height()));
    // A compositor blends the body's soft edges and its own shadow: their
    // room stays in the shape. Nothing else does, so a compositor's shadow
    // could only follow the notch.
    if (compositor_ && !bodyRect.isEmpty()) bodyRect.adjust(-1, 0, 1, 1);
    const QPolygon outline =
        toDevice.map(NotchShape{body.topRadius, body.bottomRadius}.path(bodyRect)).toFillPolygon().toPolygon();
    QRegion region = bodyRect.isEmpty() ? QRegion() : QRegion(outline);
    const double room = body_.shadowRoom;
    if (compositor_ && room > 0 && !bodyRect.isEmpty())
        region |= QRegion(QRectF(toDevice.mapRect(bodyRect.adjusted(-room, 0, room, room))).toAlignedRect());
    // What takes the pointer beyond the body (the drop strip of a drag, a
    // wider hover area) must reach the window too; the server cuts input
    // to the bounding shape.
    if (compositor_ && !activeRect_.isEmpty()) region |= QRegion(toDevice.mapRect(activeRect_).toAlignedRect());
    const QRect device = QRectF(QPointF(0, 0), windowSize * ratio).toAlignedRect();
    // A Wayland compositor shows the whole of an X window's picture, shaped
    // or not, and draws no shadow of its own around it; the server would
    // only keep the panel from clearing what it drew outside the shape, so
    // a closing notch would stay on screen as it was.
    if (alwaysComposited_) region = QRegion(device);
    auto rects = deviceRects(region, device);
    std::vector<unsigned> key;
    for (const auto& r : rects) key.insert(key.end(), {unsigned(r.x), unsigned(r.y), r.width, r.height});
    if (key == bounding_ && boundingSent_) return;
    bounding_ = std::move(key);
    boundingSent_ = true;
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         rects.size(), rects.data());
    xcb_flush(c);
}

void X11NotchPanel::describeToCompositors() {
    xcb_connection_t* c = qtConnection();
    if (!c || described_ || !dockAtoms_) return;
    described_ = true;
    const auto window = static_cast<xcb_window_t>(winId());
    // A panel of the desktop, not an application's window: compositors
    // (picom's rules, xfwm4) give docks no shadow and no fading.
    const std::vector<unsigned> atoms = dockAtoms_->get();
    dockAtoms_.reset();
    const xcb_atom_t dock = atoms[0];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[1], XCB_ATOM_ATOM, 32, 1, &dock);
    // And in the words picom reads whatever its rules say: no shadow.
    const uint32_t noShadow = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms[2], XCB_ATOM_CARDINAL, 32, 1, &noShadow);
    xcb_flush(c);
}

void X11NotchPanel::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action = dropTarget_.entered(event->mimeData()->formats());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void X11NotchPanel::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = dropTarget_.updated();
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void X11NotchPanel::dragLeaveEvent(QDragLeaveEvent*) { dropTarget_.exited(); }

void X11NotchPanel::dropEvent(QDropEvent* event) {
    const bool taken = dropTarget_.prepare() && dropTarget_.perform(*event->mimeData());
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    dropTarget_.concluded();
}

std::unique_ptr<NotchPanel> X11NotchPanelFactory::makePanel(NotchViewModel& viewModel, NotchDragHandling& dragHandler) {
    QWidget* content =
        makeContent_ ? makeContent_(viewModel) : new NotchContentWidget(viewModel, settings_, queue_);
    auto panel = std::make_unique<X11NotchPanel>(settings_, queue_, dragHandler, content);
    panel->onKeyboardHeld = [&viewModel](bool held) { viewModel.setHoldsKeyboard(held); };
    panel->onCloseRequested = [&viewModel] { viewModel.close(); };
    QObject::connect(&viewModel, &NotchViewModel::changed, panel.get(), [p = panel.get(), &viewModel] {
        if (viewModel.notchState() == NotchState::closed) p->notchClosed();
    });
    return panel;
}

} // namespace tw
