// A stand-in for the engine module in the launcher's GUI tests under Wine, where no browser can
// run: the engine starts, and the browser the launcher asks for reports at once that it has
// reached the address in the environment variable VELK_FAKE_ENGINE_ADDRESS, from a thread of
// its own as the engine reports addresses from its user-interface thread. Everything else it
// refuses. Loaded by the real velk-launcher.exe, whose engine interface layer it links through
// the executable's import library, as the real module does.

#include <string>
#include <thread>

#include "engine/cef_client.h"
#include "engine/cef_display_handler.h"
#include "engine/engine_module.h"
// After the engine's headers, which see platform.h's names that windows.h makes macros.
#include "platform/win32/windows_api.h"

namespace {

std::wstring AddressToReach() {
  std::wstring address(32768, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(L"VELK_FAKE_ENGINE_ADDRESS", address.data(),
                                                 static_cast<DWORD>(address.size()));
  address.resize(length < address.size() ? length : 0);
  return address;
}

bool Initialize(const CefSettings&, CefRefPtr<CefApp>) {
  return true;
}

bool CreateBrowser(const CefWindowInfo&, CefRefPtr<CefClient> client, const CefString&,
                   const CefBrowserSettings&) {
  const std::wstring address = AddressToReach();
  if (address.empty() || client == nullptr) return true;
  std::thread([client, address] {
    if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler()) {
      display->OnAddressChange(nullptr, nullptr, CefString(address));
    }
  }).detach();
  return true;
}

bool PostTask(CefThreadId, CefRefPtr<CefTask>) {
  return false;
}
bool PostDelayedTask(CefThreadId, CefRefPtr<CefTask>, std::int64_t) {
  return false;
}
bool CurrentlyOn(CefThreadId) {
  return false;
}

}  // namespace

extern "C" __declspec(dllexport) const engine_module::EngineEntryPoints velk_engine_entry_points = {
    &Initialize, &CreateBrowser, &PostTask, &PostDelayedTask, &CurrentlyOn};
