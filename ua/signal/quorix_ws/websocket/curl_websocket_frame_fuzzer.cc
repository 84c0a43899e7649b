// Feeds arbitrary server bytes, in arbitrary read sizes, through the WebSocket
// client's frame reader; delivered messages must fit in what was received.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ua/signal/quorix_ws/websocket/curl_websocket.h"

namespace {

size_t g_received = 0;

void CheckLength(size_t length) {
  if (length > g_received) std::abort();
}

// A close may also carry one of the client's own reason texts.
void CheckCloseLength(size_t length) {
  if (length > g_received + 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] * 3;
  data += 1;
  size -= 1;
  g_received = size;
  auto* context = new CWSocketContext();
  CwsCallbacks& cb = context->callbacks;
  cb.on_text = [](void*, CURL*, const char*, size_t n) { CheckLength(n); };
  cb.on_binary = [](void*, CURL*, const void*, size_t n) { CheckLength(n); };
  cb.on_pong = [](void*, CURL*, const char*, size_t n) { CheckLength(n); };
  cb.on_close = [](void*, CURL*, int32_t, const char*, size_t n) { CheckCloseLength(n); };
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    if (cws_receive(context, reinterpret_cast<const char*>(data) + at, n) != n) std::abort();
  }
  cws_destroy(context);
  return 0;
}
