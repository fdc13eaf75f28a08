#pragma once

// Ownership helpers for the GObjects and signal connections that the binding keeps in its own
// objects. g_autoptr covers locals; these cover members, whose lifetime a scope cannot express.

#include <glib-object.h>

#include <utility>
#include <vector>

namespace engine_webkit {

// Holds one strong reference to a GObject and drops it on destruction.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;

  // Takes over a reference the caller already owns (a "transfer full" result).
  static GObjectPtr Adopt(T* object) {
    GObjectPtr pointer;
    pointer.object = object;
    return pointer;
  }

  // Takes a new reference, sinking a floating one, so a fresh widget is owned here and not by
  // whichever container it is put into first.
  static GObjectPtr Sink(T* object) {
    GObjectPtr pointer;
    pointer.object = object != nullptr ? static_cast<T*>(g_object_ref_sink(object)) : nullptr;
    return pointer;
  }

  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    GObjectPtr taken(std::move(other));
    std::swap(object, taken.object);
    return *this;
  }

  // Drops the held reference, if any.
  ~GObjectPtr() { reset(); }

  // Drops the held reference now.
  void reset() {
    if (T* old = std::exchange(object, nullptr)) g_object_unref(old);
  }

  // The object, or null; valid while this holder keeps it.
  T* get() const { return object; }
  explicit operator bool() const { return object != nullptr; }

 private:
  T* object = nullptr;
};

// The signal handlers that one owner connected, disconnected together before the owner goes
// away, so no handler can run on a destroyed owner.
class SignalConnections {
 public:
  SignalConnections() = default;
  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;

  // Disconnects whatever is still connected.
  ~SignalConnections() { DisconnectAll(); }

  // Connects `handler` to `signal` of `instance` with `data` and remembers the connection. The
  // instance must outlive the connection or be disconnected first.
  void Connect(gpointer instance, const char* signal, GCallback handler, gpointer data,
               GConnectFlags flags = static_cast<GConnectFlags>(0)) {
    const gulong id = g_signal_connect_data(instance, signal, handler, data, nullptr, flags);
    if (id != 0) connections.push_back({instance, id});
  }

  // Disconnects every remembered connection.
  void DisconnectAll() {
    for (const auto& [instance, id] : connections) {
      if (g_signal_handler_is_connected(instance, id)) g_signal_handler_disconnect(instance, id);
    }
    connections.clear();
  }

 private:
  std::vector<std::pair<gpointer, gulong>> connections;
};

}  // namespace engine_webkit
