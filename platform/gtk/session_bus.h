#pragma once

// The desktop session's D-Bus bus, connected to once for the whole process with a bound on the
// wait. GDBus's own connection (g_bus_get_sync) waits for the bus's handshake without a timeout,
// so a bus that accepts the connection and never answers would hold the launcher's start for
// ever; the connection is therefore made asynchronously and waited for at most SESSION_BUS_BOUND.

#include <gio/gio.h>

#include <chrono>
#include <string>

namespace platform::gtk {

// How long the first connection to the session bus may take, handshake included.
constexpr std::chrono::milliseconds SESSION_BUS_BOUND{2000};

// GDBus's shared session bus connection, once the bus answered within SESSION_BUS_BOUND; null
// when there is no session bus, it refused, or it did not answer in time. Only the first call
// waits; later calls give the same answer at once. After a bus that did not answer, the process's
// DBUS_SESSION_BUS_ADDRESS names a place where no bus is, so that nothing later in the process,
// nor the processes it starts, waits on that bus in its turn. Call it before other threads read
// the environment. When it gives null, `failure` (when given) receives why, as a
// short English phrase. The connection is owned by GDBus and lives as long as the process. Main
// thread.
GDBusConnection* SessionBus(std::string* failure = nullptr);

}  // namespace platform::gtk
