#include "platform/gio/glib_session_bus.h"

#include <gio/gio.h>

namespace tw {

// GLib keeps the shared connection only while someone holds it; a later one
// would end the process again.
GlibSessionBus::GlibSessionBus() : connection_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (connection_) g_dbus_connection_set_exit_on_close(connection_, FALSE);
}

GlibSessionBus::~GlibSessionBus() {
    if (connection_) g_object_unref(connection_);
}

} // namespace tw
