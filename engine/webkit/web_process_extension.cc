// The launcher's web process extension, which WebKit loads into each web process as it starts,
// before the process has loaded its first page. It gives the process back the EGL vendors that
// the launcher hid from its own process (egl_vendor_hiding.h), and keeps the library path that
// found the speech synthesis stand-ins (speech_stand_ins.h) from what it starts. Its initialisation
// data names a library that the web process is going to load (see web_process_preload.h), or is
// empty.

#include <dlfcn.h>
#include <gmodule.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdio>

#include "engine/webkit/egl_vendor_hiding.h"
#include "engine/webkit/speech_stand_ins.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* /*extension*/, const GVariant* userData) {
  // First: this process's EGL starts right after the extensions have run, and needs the vendors
  // that the launcher hid from its own process.
  engine_webkit::RestoreEglVendors();
  // The library path that found the speech synthesis stand-ins has done its work.
  engine_webkit::ForgetSpeechStandInPath();
  GVariant* data = const_cast<GVariant*>(userData);
  if (data == nullptr || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) return;
  const char* library = g_variant_get_string(data, nullptr);
  if (library[0] == '\0') return;
  // Its own libraries first: the library's look-ups of its own symbols then skip the web
  // process's libraries. The library stays loaded, and the later load by its user finds it.
  if (dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND) == nullptr) {
    std::fprintf(stderr, "velk-launcher: web process: cannot load %s ahead: %s\n", library,
                 dlerror());
  }
}
