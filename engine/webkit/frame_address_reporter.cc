#include "engine/webkit/frame_address_reporter.h"

namespace engine_webkit {
namespace {

// The script world and the message channel; both names are the binding's own.
constexpr const char* WORLD_NAME = "velk-frame-address";
constexpr const char* CHANNEL_NAME = "velkFrameAddress";

// Runs in every frame but reports only from sub-frames: the main frame's address comes from the
// view itself.
constexpr const char* FRAME_SCRIPT = R"js(
(function () {
  if (window === window.top) return;
  const channel = window.webkit.messageHandlers.velkFrameAddress;
  const report = function () { channel.postMessage(String(window.location.href)); };
  report();
  window.addEventListener('hashchange', report);
  window.addEventListener('popstate', report);
})();
)js";

}  // namespace

FrameAddressReporter::FrameAddressReporter(WebKitUserContentManager* userContent,
                                           std::function<void(const std::string&)> report)
    : userContent(userContent), report(std::move(report)) {
  // The handler is connected before the channel exists, so no message can arrive unheard.
  const std::string signal = std::string("script-message-received::") + CHANNEL_NAME;
  handlerId = g_signal_connect(userContent, signal.c_str(), G_CALLBACK(OnMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                       WORLD_NAME);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      FRAME_SCRIPT, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD_NAME, nullptr, nullptr);
  webkit_user_content_manager_add_script(userContent, script);
  webkit_user_script_unref(script);
}

FrameAddressReporter::~FrameAddressReporter() {
  g_signal_handler_disconnect(userContent, handlerId);
  webkit_user_content_manager_unregister_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                         WORLD_NAME);
}

void FrameAddressReporter::OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer data) {
  auto* self = static_cast<FrameAddressReporter*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  g_autofree char* url = jsc_value_to_string(value);
  if (url != nullptr && url[0] != '\0') self->report(url);
}

}  // namespace engine_webkit
