#pragma once

#include "platform/lifetime.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct xcb_connection_t;
struct xcb_screen_t;

#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace tw {

class MainQueue;

// The atom named `name` on `c`, made there if the server has none yet; 0
// when the server does not answer.
unsigned internAtom(xcb_connection_t* c, QByteArrayView name);
// The atoms of `names`, in their order, asked in one round trip.
std::vector<unsigned> internAtoms(xcb_connection_t* c, std::initializer_list<QByteArrayView> names);

// Atoms asked for when made and read when first needed, so that the round
// trip overlaps whatever is sent in between.
class AskedAtoms {
public:
    AskedAtoms(xcb_connection_t* c, std::initializer_list<QByteArrayView> names)
        : AskedAtoms(c, std::vector<QByteArrayView>(names)) {}
    AskedAtoms(xcb_connection_t* c, const std::vector<QByteArrayView>& names);
    AskedAtoms(AskedAtoms&&) = default;
    ~AskedAtoms();
    // In the order asked; 0 for a name the server did not answer.
    const std::vector<unsigned>& get();

private:
    xcb_connection_t* c_;
    std::vector<unsigned> cookies_;
    std::vector<unsigned> atoms_;
};

// Asks the server now what `isXWaylandServer` will read, without waiting.
void prefetchXWaylandCheck(xcb_connection_t* c);

// Whether `c` is served by XWayland, whose windows a Wayland compositor
// always composites (blending their alpha) whether or not any X client owns
// the compositing manager's selection. Known by its XWAYLAND extension, or,
// where it has none yet, by its outputs' names (XWAYLAND0, …) as Qt's
// screens carry them.
bool isXWaylandServer(xcb_connection_t* c);

// A connection of our own to the X server, read on the main thread through a
// socket notifier, so that watching the desktop never waits on Qt's queue.
// Watchers that share one see the server's events in the server's order, and
// post what they do after a burst of them through its queue.
class X11Connection : public QObject {
    Q_OBJECT
public:
    // The event is an xcb_generic_event_t.
    using EventHandler = std::function<void(const void* event)>;

    // A connection to $DISPLAY, or null when DISPLAY is unset or cannot be
    // reached; no application object needed. Held until Qt has connected: a
    // server that resets when its last client leaves (Xvfb without -noreset)
    // drops a connection that reaches it in the turn it resets in.
    using DisplayHold = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>;
    static DisplayHold holdDisplay();
    // Hands a held connection to $DISPLAY on to the shared connection made
    // next, so that the start connects to the server once less. The atoms
    // of `askNow` are asked for at once: their answers wait for the
    // watchers that read them as they start.
    static void keepForShared(DisplayHold held, const std::vector<QByteArray>& askNow = {});

    // An empty name means $DISPLAY.
    explicit X11Connection(MainQueue& queue, const QString& displayName = {}, QObject* parent = nullptr);
    // Takes over `connected`, which it disconnects when it ends.
    X11Connection(MainQueue& queue, xcb_connection_t* connected, int screenNumber);
    // The connection that our watchers of this display share while any of
    // them lives; main thread only.
    static std::shared_ptr<X11Connection> shared(MainQueue& queue, const QString& displayName = {});
    ~X11Connection() override;

    MainQueue& queue() const { return queue_; }

    bool isOpen() const { return connection_ != nullptr; }
    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    unsigned root() const;
    // Interned once per name; 0 when the server does not answer.
    unsigned atom(const char* name);
    // The same for several names, in their order: those not known yet are
    // asked in one round trip.
    std::vector<unsigned> atoms(std::initializer_list<const char*> names);
    std::vector<unsigned> atoms(const std::vector<QByteArray>& names);
    // Adds `events` (an xcb event mask) to what this connection already
    // selects on `window`, leaving the rest as it was.
    void listenTo(unsigned window, uint32_t events);
    // Every event read from the connection goes to every handler, in the
    // order they were added. The number removes the handler again.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int id) { handlers_.erase(id); }
    // Events read while waiting for a reply sit in xcb's queue where the
    // socket notifier cannot see them: they are handled before the loop
    // sleeps, or sooner after a round trip that calls this.
    void scheduleDrain();
    void flush();

private:
    void adopt(xcb_connection_t* c, int screenNumber);
    void drain();
    // Only what xcb has already read: no read from the socket.
    void drainQueued();
    void handle(const void* event);

    MainQueue& queue_;
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::map<int, EventHandler> handlers_;
    int nextHandler_ = 0;
    std::map<QByteArray, unsigned> atoms_;
    // Asked for and not read yet: the request's sequence number by name.
    std::map<QByteArray, unsigned> asked_;
    // What this connection selects on the root: only `listenTo` changes
    // it, so it is known without asking the server.
    uint32_t rootEvents_ = 0;
    bool drainScheduled_ = false;
    Lifetime lifetime_;
};

} // namespace tw
