#include "demo/server/pattern_body.h"

#include <algorithm>
#include <cstddef>

#include "demo/server/pattern.h"

namespace demo {
namespace {

// Large enough that a fast reader is not slowed by signal round trips, small enough that a
// slow one holds little memory.
constexpr std::size_t CHUNK_SIZE = 64 * 1024;

struct PatternStream {
  std::uint64_t length;
  std::uint64_t sent;
};

// Appends the next chunk, or completes the body once every byte has been handed over. Written
// chunks are dropped by libsoup because the body does not accumulate.
void AppendNextChunk(SoupServerMessage* message, PatternStream* stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (stream->sent == stream->length) {
    soup_message_body_complete(body);
    return;
  }
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK_SIZE, stream->length - stream->sent));
  auto* chunk = static_cast<std::uint8_t*>(g_malloc(size));
  FillPattern(stream->sent, chunk, size);
  stream->sent += size;
  soup_message_body_append(body, SOUP_MEMORY_TAKE, chunk, size);
}

void OnWroteChunk(SoupServerMessage* message, gpointer data) {
  AppendNextChunk(message, static_cast<PatternStream*>(data));
}

}  // namespace

void StreamPatternBody(SoupServerMessage* message, std::uint64_t length) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CONTENT_LENGTH);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  SoupMessageBody* body = soup_server_message_get_response_body(message);
  if (soup_server_message_get_method(message) == SOUP_METHOD_HEAD) {
    soup_message_body_complete(body);
    return;
  }
  soup_message_body_set_accumulate(body, FALSE);
  auto* stream = new PatternStream{length, 0};
  // The stream lives exactly as long as the message, also when the client goes away early.
  g_object_set_data_full(G_OBJECT(message), "demo-pattern-stream", stream,
                         [](gpointer data) { delete static_cast<PatternStream*>(data); });
  g_signal_connect(message, "wrote-chunk", G_CALLBACK(OnWroteChunk), stream);
  AppendNextChunk(message, stream);
}

}  // namespace demo
