#include "platform/gio/glib_session_bus.h"
#include "support/child_services.h"

// GLib's headers use "signals" as a name; Qt defines it as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <gtest/gtest.h>
#include <unistd.h>

namespace tw::test {
namespace {

// GLib's shared connection would raise SIGTERM at the process once the bus
// went away; held through GlibSessionBus it says the bus closed and leaves
// the ending to the app.
TEST(GlibSessionBus, TheBusGoingAwayLeavesTheProcessRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child ends with _exit: its bus and the bus's folder go
            // before that, at the end of this scope.
            const int status = [] {
                PrivateBus bus(QString(), {});
                if (!bus.isRunning()) return 2;
                qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
                const GlibSessionBus held;
                // What a library asks for afterwards: the same connection.
                GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
                if (!shared) return 3;
                bool closed = false;
                // After GLib's own handler, which is where it would raise the signal.
                g_signal_connect_after(shared, "closed",
                                       G_CALLBACK(+[](GDBusConnection*, gboolean vanished, GError*, gpointer flag) {
                                           if (vanished) *static_cast<bool*>(flag) = true;
                                       }),
                                       &closed);
                if (!bus.crash()) return 4;
                const gint64 deadline = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
                while (!closed && g_get_monotonic_time() < deadline) {
                    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
                }
                g_object_unref(shared);
                return closed ? 0 : 5;
            }();
            ::_exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tw::test
