#include "engine/webkit/download_links.h"

#include <string>
#include <utility>

namespace engine_webkit {
namespace {

// The script world and the message channel; both names are the binding's own.
constexpr const char* WORLD_NAME = "velk-download-links";
constexpr const char* CHANNEL_NAME = "velkDownloadLink";

// Listens where a click ends its way up, so the page's own listeners have had their say: a click
// they cancelled is left alone. Only plain left clicks (or a script's click()) count, as those
// are the ones WebKit would download. Links to the frame's own origin (http, https, or a blob:
// the frame made) and data: links, whose bytes are their own, are taken; the name the link asks
// for goes with them. Whether the player clicked is the event's isTrusted, which no page script
// can set: a script's click() is never trusted.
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
    const own = address.origin === window.location.origin &&
        (address.protocol === 'http:' || address.protocol === 'https:' ||
         address.protocol === 'blob:');
    if (!own && address.protocol !== 'data:') return;
    event.preventDefault();
    channel.postMessage({address: address.href, name: String(link.getAttribute('download')),
                         player: event.isTrusted === true});
  }, false);
})();
)js";

// The text of a string property of a posted object; empty when it is missing or not a string.
std::string StringProperty(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value == nullptr || !jsc_value_is_string(value)) return std::string();
  g_autofree char* text = jsc_value_to_string(value);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

DownloadLinkWatcher::DownloadLinkWatcher(WebKitUserContentManager* userContent,
                                         std::function<void(const LinkDownload&)> download)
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
  if (!jsc_value_is_object(value)) return;
  LinkDownload link;
  link.url = StringProperty(value, "address");
  link.name = StringProperty(value, "name");
  g_autoptr(JSCValue) player = jsc_value_object_get_property(value, "player");
  link.byPlayer = player != nullptr && jsc_value_is_boolean(player) && jsc_value_to_boolean(player);
  if (!link.url.empty()) self->download(link);
}

}  // namespace engine_webkit
