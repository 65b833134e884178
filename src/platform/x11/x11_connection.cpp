#include "platform/x11/x11_connection.h"

#include "platform/main_queue.h"
#include "platform/x11/xcb_reply.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstring>
#include <xcb/xcb.h>

namespace tw {

X11Connection::DisplayHold X11Connection::holdDisplay() {
    DisplayHold none(nullptr, xcb_disconnect);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return none;
    DisplayHold held(xcb_connect(nullptr, nullptr), xcb_disconnect);
    return held && xcb_connection_has_error(held.get()) == 0 ? std::move(held) : std::move(none);
}

X11Connection::X11Connection(MainQueue& queue, const QString& displayName, QObject* parent)
    : QObject(parent), queue_(queue) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    connection_ = c;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

std::shared_ptr<X11Connection> X11Connection::shared(MainQueue& queue, const QString& displayName) {
    static std::map<std::pair<const MainQueue*, QString>, std::weak_ptr<X11Connection>> open;
    std::weak_ptr<X11Connection>& entry = open[{&queue, displayName}];
    if (auto existing = entry.lock()) return existing;
    auto made = std::make_shared<X11Connection>(queue, displayName);
    entry = made;
    return made;
}

X11Connection::~X11Connection() {
    lifetime_.end();
    delete notifier_;
    if (connection_) xcb_disconnect(connection_);
}

unsigned X11Connection::root() const { return screen_ ? screen_->root : 0; }

unsigned internAtom(xcb_connection_t* c, QByteArrayView name) {
    const auto answer = xcbReply(c, xcb_intern_atom_reply, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<unsigned> internAtoms(xcb_connection_t* c, std::initializer_list<QByteArrayView> names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (QByteArrayView name : names) cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()));
    std::vector<unsigned> atoms;
    atoms.reserve(names.size());
    for (xcb_intern_atom_cookie_t cookie : cookies) {
        const auto answer = xcbReply(c, xcb_intern_atom_reply, cookie);
        atoms.push_back(answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

bool isXWaylandServer(xcb_connection_t* c) {
    if (!c) return false;
    constexpr const char* name = "XWAYLAND";
    const auto extension =
        xcbReply(c, xcb_query_extension_reply, xcb_query_extension(c, uint16_t(std::strlen(name)), name));
    if (extension && extension->present) return true;
    if (!qGuiApp) return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String(name))) return true;
    return false;
}

unsigned X11Connection::atom(const char* name) {
    if (!connection_) return 0;
    const QByteArray key(name);
    if (auto found = atoms_.find(key); found != atoms_.end()) return found->second;
    const unsigned value = internAtom(connection_, key);
    if (value) atoms_[key] = value;
    scheduleDrain();
    return value;
}

int X11Connection::addEventHandler(EventHandler handler) {
    handlers_[nextHandler_] = std::move(handler);
    return nextHandler_++;
}

void X11Connection::scheduleDrain() {
    if (drainScheduled_ || !connection_) return;
    drainScheduled_ = true;
    queue_.post(lifetime_, [this] { drain(); });
}

void X11Connection::listenTo(unsigned window, uint32_t events) {
    if (!connection_) return;
    const auto attributes =
        xcbReply(connection_, xcb_get_window_attributes_reply, xcb_get_window_attributes(connection_, window));
    const uint32_t before = attributes ? attributes->your_event_mask : 0;
    const uint32_t mask = before | events;
    if (mask != before) xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
}

void X11Connection::flush() {
    if (connection_) xcb_flush(connection_);
}

void X11Connection::drain() {
    drainScheduled_ = false;
    if (!connection_) return;
    if (xcb_connection_has_error(connection_)) {
        // The server went away; stop listening rather than spin on a dead socket.
        notifier_->setEnabled(false);
        return;
    }
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        // A handler may remove handlers while it runs.
        const auto handlers = handlers_;
        for (const auto& [id, handler] : handlers)
            if (handlers_.count(id)) handler(event.get());
    }
}

} // namespace tw
