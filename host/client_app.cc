#include "host/client_app.h"

#include "engine/cef_proxy_handler.h"
#include "engine/cef_ref_counted.h"

namespace {

// Both interfaces share the one CefBase, so the engine's references to the application and to
// its proxy handler all count on the same object. The fields are written only by the
// constructor, so the engine's threads read them without a lock.
class ClientApp final : public CefApp, public CefProxyHandler, public CefRefCounted {
 public:
  ClientApp(ProxyType type, const CefString& config) : proxyType(type), proxyConfig(config) {}

  CefRefPtr<CefProxyHandler> GetProxyHandler() override { return this; }

  // Every address gets the same answer. An empty configuration leaves the engine's own list,
  // which is what a direct connection needs.
  void GetProxyForUrl(const CefString&, CefProxyInfo& proxyInfo) override {
    proxyInfo.proxy_type = proxyType;
    if (!proxyConfig.empty()) {
      proxyInfo.proxy_list = proxyConfig;
    }
  }

 private:
  const ProxyType proxyType;
  const CefString proxyConfig;
};

}  // namespace

CefRefPtr<CefApp> MakeClientApp(ProxyType type, const CefString& config) {
  return new ClientApp(type, config);
}
