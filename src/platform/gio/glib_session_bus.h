#pragma once

typedef struct _GDBusConnection GDBusConnection;

namespace tw {

// GLib's connection to the session bus, the one its libraries share, held
// so that it does not end the process when the bus goes away: GLib would
// raise SIGTERM at the process itself, and the app, which sees the bus go on
// its own connection and says so, would log a signal nobody sent. Made
// before a library first reaches the bus through GLib, and kept while it may.
class GlibSessionBus {
public:
    GlibSessionBus();
    ~GlibSessionBus();
    GlibSessionBus(const GlibSessionBus&) = delete;
    GlibSessionBus& operator=(const GlibSessionBus&) = delete;

private:
    GDBusConnection* connection_;
};

} // namespace tw
