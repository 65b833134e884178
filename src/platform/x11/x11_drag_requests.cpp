/*
 * Watches Qt's native events for requests on the drag selection and answers those made at
 * CurrentTime itself, on Qt's own connection. An answer is the data written to a property of the
 * requesting window, followed by a notice that it is there. A check that fails returns false,
 * which leaves the event to Qt; true keeps Qt from handling it as well.
 */
#include "platform/x11/x11_drag_requests.h"

#include "platform/outgoing_drag.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace tw {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

X11DragRequests::X11DragRequests() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t* c = qtConnection();
    if (!c) return;
    xdndSelection_ = internAtom(c, "XdndSelection");
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Stays false on the early returns above, so the destructor removes only a filter that was
    // installed.
    installed_ = true;
}

X11DragRequests::~X11DragRequests() {
    // The application may already be gone when this is destroyed.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QString X11DragRequests::nameOf(uint32_t atom) {
    if (auto it = names_.find(atom); it != names_.end()) return it->second;
    xcb_connection_t* c = qtConnection();
    const auto reply = xcbReply(c, xcb_get_atom_name_reply, xcb_get_atom_name(c, atom));
    QString name = reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                         : QString();
    // Failures are kept as empty names, which the filter passes on to Qt without asking the server
    // again.
    names_.emplace(atom, name);
    return name;
}

bool X11DragRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    const QMimeData* data = outgoingDragData();
    if (!data || request->selection != xdndSelection_ || request->time != XCB_CURRENT_TIME) return false;
    const QString type = nameOf(request->target);
    // The target's name must equal an offered format literally; no aliases are tried.
    if (type.isEmpty() || !data->formats().contains(type)) return false;
    const QByteArray bytes = data->data(type);
    // The limit is 262144 bytes: data of just that size is answered here, one byte more goes to
    // Qt.
    if (bytes.isEmpty() || bytes.size() > maxBytes) return false;
    xcb_connection_t* c = qtConnection();
    // An old requestor names no property: the target is its name.
    const xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
    // Written before the notice is sent, because the requestor reads the property once notified.
    // Format 8 makes the element count the byte count.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                        uint32_t(bytes.size()), bytes.constData());
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    // Without the flush the answer could sit in xcb's output buffer while the target waits for it.
    xcb_flush(c);
    return true;
}

} // namespace tw
