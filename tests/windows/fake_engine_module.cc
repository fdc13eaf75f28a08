// A stand-in for the WebView2 module, for the tests of its loading: a table whose thread check
// answers true for one thread identifier only, VELK_FAKE_MODULE_MARK, so a test can tell which
// of several modules of the same name was loaded. With VELK_FAKE_MODULE_HELPER it also needs a
// library of its own, as the real module needs WebView2Loader.dll beside it.

#include "engine/engine_module.h"

#ifdef VELK_FAKE_MODULE_HELPER
extern "C" __declspec(dllimport) int velk_fake_module_helper();
#endif

namespace {

bool Initialize(const CefSettings&, CefRefPtr<CefApp>) {
  return false;
}
bool CreateBrowser(const CefWindowInfo&, CefRefPtr<CefClient>, const CefString&,
                   const CefBrowserSettings&) {
  return false;
}
bool PostTask(CefThreadId, CefRefPtr<CefTask>) {
  return false;
}
bool PostDelayedTask(CefThreadId, CefRefPtr<CefTask>, std::int64_t) {
  return false;
}
bool CurrentlyOn(CefThreadId threadId) {
#ifdef VELK_FAKE_MODULE_HELPER
  if (velk_fake_module_helper() != 1) return false;
#endif
  return threadId == static_cast<CefThreadId>(VELK_FAKE_MODULE_MARK);
}

}  // namespace

extern "C" __declspec(dllexport) const engine_module::EngineEntryPoints velk_engine_entry_points = {
    &Initialize, &CreateBrowser, &PostTask, &PostDelayedTask, &CurrentlyOn};
