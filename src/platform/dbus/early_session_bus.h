#pragma once

#include <thread>

namespace tw {

// Connects to the session bus on a thread of its own while Qt connects to the
// display, so the start does not wait for the bus after that:
// QDBusConnection::sessionBus() hands out this connection. Made once the
// environment is set for the run, and finished before anything changes it
// again: the thread reads the bus's address from it. It also keeps a bus
// that goes away from ending the process (dbus::keepRunningWhenABusGoes).
class EarlySessionBus {
public:
    // Nothing is started where the environment names no address; the bus is
    // then found on first use, as Qt finds it.
    EarlySessionBus();
    ~EarlySessionBus();
    EarlySessionBus(const EarlySessionBus&) = delete;
    EarlySessionBus& operator=(const EarlySessionBus&) = delete;

    // Waits until the connection is made or has failed.
    void finish();

private:
    std::thread thread_;
};

} // namespace tw
