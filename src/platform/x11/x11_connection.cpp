/*
 * Owns X connections, caches their atoms and passes their events to registered handlers. Waiting
 * for a reply can move events from the socket into xcb's queue, where the socket notifier no
 * longer announces them; a drain posted by atoms() and one before the event loop blocks pick those
 * up. A connection can also be opened ahead of time with holdDisplay() and given its first atom
 * requests in keepForShared(). The first shared() call for the default display then takes it over,
 * together with the answers still due.
 */
#include "platform/x11/x11_connection.h"

#include "platform/main_queue.h"
#include "platform/x11/xcb_reply.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace tw {

X11Connection::DisplayHold X11Connection::holdDisplay() {
    DisplayHold none(nullptr, xcb_disconnect);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return none;
    // xcb_connect() reports failure through an error state, not a null pointer, so the state is
    // tested as well. A failed connection is released by its hold.
    DisplayHold held(xcb_connect(nullptr, nullptr), xcb_disconnect);
    return held && xcb_connection_has_error(held.get()) == 0 ? std::move(held) : std::move(none);
}

namespace {
X11Connection::DisplayHold& keptDisplay() {
    static X11Connection::DisplayHold kept(nullptr, xcb_disconnect);
    return kept;
}

// The atoms asked for on the kept connection, by name.
std::map<QByteArray, unsigned>& keptAsked() {
    static std::map<QByteArray, unsigned> asked;
    return asked;
}

unsigned askAtom(xcb_connection_t* c, const QByteArray& name) {
    // The sequence number is all a cookie contains, so the answer can be collected later from this
    // number alone.
    return xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()).sequence;
}

// The screen of $DISPLAY the kept connection serves; -1 when there is none
// or it broke.
int keptScreen() {
    const X11Connection::DisplayHold& kept = keptDisplay();
    if (!kept || xcb_connection_has_error(kept.get())) return -1;
    char* host = nullptr;
    int display = 0, screen = 0;
    // A null name makes xcb parse $DISPLAY, so ":0.1" gives screen 1. The host string is allocated
    // by the call and freed here.
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &screen) != 0;
    std::free(host);
    return parsed ? screen : -1;
}
} // namespace

void X11Connection::keepForShared(DisplayHold held, const std::vector<QByteArray>& askNow) {
    if (!held) return;
    for (const QByteArray& name : askNow) keptAsked()[name] = askAtom(held.get(), name);
    // Sends the questions now, so the answers can travel while the program does other things.
    xcb_flush(held.get());
    keptDisplay() = DisplayHold(held.release(), xcb_disconnect);
}

X11Connection::X11Connection(MainQueue& queue, const QString& displayName, QObject* parent)
    : QObject(parent), queue_(queue) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // The members stay null, and the other methods check for that: such an object works but
        // delivers no events and 0 for atoms.
        if (c) xcb_disconnect(c);
        return;
    }
    adopt(c, screenNumber);
}

X11Connection::X11Connection(MainQueue& queue, xcb_connection_t* connected, int screenNumber)
    : QObject(nullptr), queue_(queue) {
    adopt(connected, screenNumber);
}

void X11Connection::adopt(xcb_connection_t* c, int screenNumber) {
    connection_ = c;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Advances to the requested screen and stops early if the server has fewer.
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
    // Any round trip on this connection, ours or a watcher's, may have read
    // events the socket will not announce again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { drainQueued(); });
}

std::shared_ptr<X11Connection> X11Connection::shared(MainQueue& queue, const QString& displayName) {
    static std::map<std::pair<const MainQueue*, QString>, std::weak_ptr<X11Connection>> open;
    // Keyed by the name as given, so an empty name and ":0" are separate entries even when they
    // lead to the same server. The weak pointer lets the connection close with its last user.
    std::weak_ptr<X11Connection>& entry = open[{&queue, displayName}];
    if (auto existing = entry.lock()) return existing;
    std::shared_ptr<X11Connection> made;
    DisplayHold& kept = keptDisplay();
    if (const int screenNumber = keptScreen(); kept && displayName.isEmpty() && screenNumber >= 0) {
        // release() empties the kept hold, so only one connection can take it over. The numbers in
        // `asked_` mean something on this connection alone and therefore move with it.
        made = std::make_shared<X11Connection>(queue, kept.release(), screenNumber);
        made->asked_ = std::exchange(keptAsked(), {});
    } else
        made = std::make_shared<X11Connection>(queue, displayName);
    entry = made;
    return made;
}

X11Connection::~X11Connection() {
    // Comes first so that a drain still in the queue does not run on a half-destroyed object. The
    // notifier goes before the disconnect, which closes the socket it watches.
    lifetime_.end();
    delete notifier_;
    if (!connection_) return;
    // Tells xcb to drop answers nobody collected.
    for (const auto& [name, sequence] : asked_) xcb_discard_reply(connection_, sequence);
    xcb_disconnect(connection_);
}

unsigned X11Connection::root() const { return screen_ ? screen_->root : 0; }

unsigned internAtom(xcb_connection_t* c, QByteArrayView name) {
    // The 0 asks the server to create the atom if it does not exist, so a result of none means
    // that the request failed. Each call waits for a full round trip.
    const auto answer = xcbReply(c, xcb_intern_atom_reply, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<unsigned> internAtoms(xcb_connection_t* c, std::initializer_list<QByteArrayView> names) {
    return AskedAtoms(c, names).get();
}

AskedAtoms::AskedAtoms(xcb_connection_t* c, const std::vector<QByteArrayView>& names) : c_(c) {
    cookies_.reserve(names.size());
    // Only sends the requests; get() waits for them. Several names thus share about one round
    // trip.
    for (QByteArrayView name : names) cookies_.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()).sequence);
}

AskedAtoms::~AskedAtoms() {
    // Answers never read would wait in xcb's queue for the connection's life.
    for (unsigned sequence : cookies_) xcb_discard_reply(c_, sequence);
}

const std::vector<unsigned>& AskedAtoms::get() {
    // The results keep the order of the names, with 0 for a failed one. Clearing the cookies
    // afterwards makes a second call return the same list and leaves the destructor nothing to
    // discard.
    for (unsigned sequence : cookies_) {
        const auto answer = xcbReply(c_, xcb_intern_atom_reply, xcb_intern_atom_cookie_t{sequence});
        atoms_.push_back(answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    cookies_.clear();
    return atoms_;
}

namespace {
// Not among xcb's extension libraries: named here so that xcb keeps its
// answer with the others a connection was given.
xcb_extension_t xwaylandExtension{"XWAYLAND", 0};
} // namespace

void prefetchXWaylandCheck(xcb_connection_t* c) {
    // Sends the question without waiting, so that isXWaylandServer() can find the answer already
    // there.
    if (c) xcb_prefetch_extension_data(c, &xwaylandExtension);
}

bool isXWaylandServer(xcb_connection_t* c) {
    if (!c) return false;
    // The reply belongs to xcb's cache for the connection and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xwaylandExtension);
    if (extension && extension->present) return true;
    if (!qGuiApp) return false;
    // Servers without the extension can still be told by their outputs, which carry names such as
    // "XWAYLAND0".
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String(xwaylandExtension.name))) return true;
    return false;
}

unsigned X11Connection::atom(const char* name) { return atoms({name})[0]; }

std::vector<unsigned> X11Connection::atoms(std::initializer_list<const char*> names) {
    return atoms(std::vector<QByteArray>(names.begin(), names.end()));
}

std::vector<unsigned> X11Connection::atoms(const std::vector<QByteArray>& names) {
    // Keeps one value for each name, so callers may index the result without a check.
    if (!connection_) return std::vector<unsigned>(names.size(), 0);
    std::vector<QByteArrayView> unknown;
    for (const QByteArray& key : names) {
        if (atoms_.count(key)) continue;
        if (const auto asked = asked_.find(key); asked != asked_.end()) {
            const auto answer = xcbReply(connection_, xcb_intern_atom_reply, xcb_intern_atom_cookie_t{asked->second});
            // A failed answer is not cached. Its entry in `asked_` goes anyway, so the next call
            // asks the server anew.
            if (answer && answer->atom) atoms_[key] = answer->atom;
            asked_.erase(asked);
            scheduleDrain();
            continue;
        }
        unknown.emplace_back(key);
    }
    if (!unknown.empty()) {
        // The names neither cached nor asked for earlier go out together.
        const std::vector<unsigned> asked = AskedAtoms(connection_, unknown).get();
        for (size_t i = 0; i < unknown.size(); ++i)
            if (asked[i]) atoms_[unknown[i].toByteArray()] = asked[i];
        scheduleDrain();
    }
    std::vector<unsigned> values;
    // Built from the cache in the caller's order, duplicates included; a name that could not be
    // resolved gives 0.
    for (const QByteArray& name : names) {
        const auto found = atoms_.find(name);
        values.push_back(found == atoms_.end() ? 0 : found->second);
    }
    return values;
}

int X11Connection::addEventHandler(EventHandler handler) {
    handlers_[nextHandler_] = std::move(handler);
    return nextHandler_++;
}

void X11Connection::scheduleDrain() {
    // One posted drain is enough however many calls ask for it; drain() clears the flag when it
    // runs.
    if (drainScheduled_ || !connection_) return;
    drainScheduled_ = true;
    queue_.post(lifetime_, [this] { drain(); });
}

void X11Connection::listenTo(unsigned window, uint32_t events) {
    if (!connection_) return;
    if (window == root()) {
        // A new event mask replaces this client's old one on the window, so earlier listeners'
        // events must be kept in it. For the root they are remembered here, which saves the round
        // trip needed below.
        const uint32_t mask = rootEvents_ | events;
        if (mask != rootEvents_) xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        rootEvents_ = mask;
        return;
    }
    const auto attributes =
        xcbReply(connection_, xcb_get_window_attributes_reply, xcb_get_window_attributes(connection_, window));
    // Only the events this client selected count; those of other clients are kept apart by the
    // server. If the window is gone, the mask starts from 0.
    const uint32_t before = attributes ? attributes->your_event_mask : 0;
    const uint32_t mask = before | events;
    if (mask != before) xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
}

void X11Connection::flush() {
    if (connection_) xcb_flush(connection_);
}

void X11Connection::drain() {
    // Cleared before the events are handled, so a handler that calls atoms() can post another
    // drain.
    drainScheduled_ = false;
    if (!connection_) return;
    if (xcb_connection_has_error(connection_)) {
        // The server went away; stop listening rather than spin on a dead socket.
        notifier_->setEnabled(false);
        return;
    }
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) handle(event.get());
}

void X11Connection::drainQueued() {
    // Takes only events already in memory and does not read the socket, which is left to the
    // notifier.
    if (!connection_) return;
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_)}) handle(event.get());
}

void X11Connection::handle(const void* event) {
    // A handler may remove handlers while it runs.
    const auto handlers = handlers_;
    // Runs over a copy, so changes to the map cannot upset the loop. A handler removed by an
    // earlier one is skipped, and one added meanwhile gets its first event next time.
    for (const auto& [id, handler] : handlers)
        if (handlers_.count(id)) handler(event);
}

} // namespace tw
