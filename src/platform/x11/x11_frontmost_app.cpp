/*
 * Asks the X server for the active window on each call and derives a readable application name
 * from it. The window's class is tried first, then its instance name, then the command of its
 * process; a step that yields nothing falls through to the next, and the last gives no value. No
 * answer is cached here, so a call waits on several round trips.
 */
#include "platform/x11/x11_frontmost_app.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

#include <QFile>
#include <cstring>
#include <xcb/xcb.h>

namespace tw {
namespace {

// Missing properties, failed requests and unknown atoms all give an empty array. The server sends
// no value when the property has another type than `type`, so that reads as empty too. At most
// 1024 four-byte units, 4096 bytes, are read.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_ATOM_NONE) return {};
    const auto reply = xcbReply(c, xcb_get_property_reply, xcb_get_property(c, 0, window, name, type, 0, 1024));
    if (!reply || reply->type == XCB_ATOM_NONE) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::optional<quint32> cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    const QByteArray bytes = property(c, window, name, type);
    if (bytes.size() < 4) return std::nullopt;
    quint32 value;
    // Copied rather than cast, since the byte array promises no alignment for a 32-bit read.
    std::memcpy(&value, bytes.constData(), 4);
    return value;
}

} // namespace

// The watchers' shared connection, open before the clipboard starts: a
// connection of its own would be one more to wait for before the first panel.
X11FrontmostApp::X11FrontmostApp(MainQueue& queue, const QString& displayName)
    : x11_(X11Connection::shared(queue, displayName)) {}

X11FrontmostApp::~X11FrontmostApp() = default;

std::optional<QString> X11FrontmostApp::name() const {
    if (!x11_->isOpen()) return std::nullopt;
    xcb_connection_t* c = x11_->get();
    const auto window = cardinal(c, x11_->root(), x11_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;

    // WM_CLASS holds the instance and then the class name, each NUL-ended.
    const QList<QByteArray> wmClass = property(c, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "term\0Terminal\0" splits into "term", "Terminal" and "", and gives "Terminal". A lone
    // "term\0" has an empty second part and falls to the next line.
    if (wmClass.size() >= 2 && !wmClass[1].isEmpty()) return QString::fromLocal8Bit(wmClass[1]);
    if (!wmClass.isEmpty() && !wmClass[0].isEmpty()) return QString::fromLocal8Bit(wmClass[0]);

    const auto pid = cardinal(c, *window, x11_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0) return std::nullopt;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(*pid));
    if (!comm.open(QIODevice::ReadOnly)) return std::nullopt;
    // The kernel ends the command with a newline, which trimming removes.
    const QString command = QString::fromLocal8Bit(comm.readAll()).trimmed();
    if (command.isEmpty()) return std::nullopt;
    return command;
}

} // namespace tw
