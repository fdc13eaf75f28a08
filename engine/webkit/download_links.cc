#include "engine/webkit/download_links.h"

#include <utility>

namespace engine_webkit {
namespace {

// The script world and the message channel; both names are the binding's own.
constexpr const char* WORLD_NAME = "velk-download-links";
constexpr const char* CHANNEL_NAME = "velkDownloadLink";

// Listens where a click ends its way up, so the page's own listeners have had their say: a click
// they cancelled is left alone. Only plain left clicks (or a script's click()) count, as those
// are the ones WebKit would download.
constexpr const char* LINK_SCRIPT = R"js(
(function () {
  const channel = window.webkit.messageHandlers.velkDownloadLink;
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.shiftKey ||
        event.altKey || event.metaKey) return;
    let link = event.target;
    while (link && !(link instanceof HTMLAnchorElement || link instanceof HTMLAreaElement)) {
      link = link.parentElement;
    }
    if (!link || !link.hasAttribute('download')) return;
    let address;
    try { address = new URL(link.href, document.baseURI); } catch (error) { return; }
    if ((address.protocol !== 'http:' && address.protocol !== 'https:') ||
        address.origin !== window.location.origin) return;
    event.preventDefault();
    channel.postMessage(address.href);
  }, false);
})();
)js";

}  // namespace

DownloadLinkWatcher::DownloadLinkWatcher(WebKitUserContentManager* userContent,
                                         std::function<void(const std::string&)> download)
    : userContent(userContent), download(std::move(download)) {
  // The handler is connected before the channel exists, so no message can arrive unheard.
  const std::string signal = std::string("script-message-received::") + CHANNEL_NAME;
  handlerId = g_signal_connect(userContent, signal.c_str(), G_CALLBACK(OnMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                       WORLD_NAME);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      LINK_SCRIPT, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD_NAME, nullptr, nullptr);
  webkit_user_content_manager_add_script(userContent, script);
  webkit_user_script_unref(script);
}

DownloadLinkWatcher::~DownloadLinkWatcher() {
  g_signal_handler_disconnect(userContent, handlerId);
  webkit_user_content_manager_unregister_script_message_handler_in_world(userContent, CHANNEL_NAME,
                                                                         WORLD_NAME);
}

void DownloadLinkWatcher::OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                    gpointer data) {
  auto* self = static_cast<DownloadLinkWatcher*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  g_autofree char* url = jsc_value_to_string(value);
  if (url != nullptr && url[0] != '\0') self->download(url);
}

}  // namespace engine_webkit
