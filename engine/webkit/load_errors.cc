#include "engine/webkit/load_errors.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace engine_webkit {
namespace {

struct ErrorRow {
  GQuark (*domain)();
  int code;
  int number;
};

GQuark NetworkDomain() {
  return WEBKIT_NETWORK_ERROR;
}
GQuark PolicyDomain() {
  return WEBKIT_POLICY_ERROR;
}
GQuark PluginDomain() {
  return WEBKIT_PLUGIN_ERROR;
}
GQuark IoDomain() {
  return G_IO_ERROR;
}
GQuark ResolverDomain() {
  return G_RESOLVER_ERROR;
}
GQuark TlsDomain() {
  return G_TLS_ERROR;
}

// Each row says which engine error a WebKitGTK error is. The numbers are the engine's own
// series: -2 failed, -3 aborted, -6 file not found, -100 connection closed, -101 connection
// reset, -102 connection refused, -105 name not resolved, -107 TLS protocol error, -109 address
// unreachable, -118 connection timed out, -202 certificate not trusted, -301 disallowed scheme,
// -302 unknown scheme, -311 unsafe port.
constexpr ErrorRow ERROR_ROWS[] = {
    {NetworkDomain, WEBKIT_NETWORK_ERROR_CANCELLED, -3},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_FAILED, -2},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_TRANSPORT, -2},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -302},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, -6},
    {PolicyDomain, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, -3},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, -301},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, -311},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, -2},
    {PluginDomain, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, -3},
    {IoDomain, G_IO_ERROR_CANCELLED, -3},
    {IoDomain, G_IO_ERROR_CONNECTION_REFUSED, -102},
    {IoDomain, G_IO_ERROR_HOST_NOT_FOUND, -105},
    {IoDomain, G_IO_ERROR_TIMED_OUT, -118},
    {IoDomain, G_IO_ERROR_CONNECTION_CLOSED, -100},
    {IoDomain, G_IO_ERROR_BROKEN_PIPE, -101},
    {IoDomain, G_IO_ERROR_NETWORK_UNREACHABLE, -109},
    {IoDomain, G_IO_ERROR_HOST_UNREACHABLE, -109},
    {IoDomain, G_IO_ERROR_NOT_FOUND, -6},
    {ResolverDomain, G_RESOLVER_ERROR_NOT_FOUND, -105},
    {ResolverDomain, G_RESOLVER_ERROR_TEMPORARY_FAILURE, -105},
    {TlsDomain, G_TLS_ERROR_BAD_CERTIFICATE, -202},
    {TlsDomain, G_TLS_ERROR_CERTIFICATE_REQUIRED, -107},
    {TlsDomain, G_TLS_ERROR_HANDSHAKE, -107},
    {TlsDomain, G_TLS_ERROR_MISC, -107},
    {TlsDomain, G_TLS_ERROR_NOT_TLS, -107},
    {TlsDomain, G_TLS_ERROR_EOF, -107},
};

}  // namespace

int LoadErrorNumber(const GError* error) {
  if (error == nullptr) return ERROR_FAILED;
  for (const ErrorRow& row : ERROR_ROWS) {
    if (error->domain == row.domain() && error->code == row.code) return row.number;
  }
  return ERROR_FAILED;
}

bool IsAbortedLoad(int errorNumber) {
  return errorNumber == ERROR_ABORTED;
}

}  // namespace engine_webkit
