#ifndef UA_SIGNAL_QUORIX_WS_WEBSOCKET_CURL_WEBSOCKET_H_
#define UA_SIGNAL_QUORIX_WS_WEBSOCKET_CURL_WEBSOCKET_H_

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The client side of RFC 6455 over one libcurl easy handle: the opening
// handshake is an HTTP/1.1 GET with an upload stream, frames sent are masked
// and written into that stream, frames received are read from the response
// body. It has no thread: its owner drives the multi handle, and every
// callback runs inside that drive. Sent frames are single final frames;
// fragmented messages are only received. No extension is ever used, so a
// frame with an RSV bit set is a protocol error. A received message larger
// than kMaxMessageBytes is refused with close 1009.
//
// Close statuses handed to on_close besides the peer's own: 1011 when the
// handshake was refused, -2 for a frame with an RSV or MASK bit, -1 for an
// unexpected opcode.
constexpr uint64_t kMaxMessageBytes = 16 * 1024 * 1024;

struct CwsCallbacks {
  void (*on_connect)(void* data, CURL* easy, const char* protocols) = nullptr;
  void (*on_text)(void* data, CURL* easy, const char* text, size_t length) = nullptr;
  void (*on_binary)(void* data, CURL* easy, const void* bytes, size_t length) = nullptr;
  void (*on_ping)(void* data, CURL* easy, const char* payload, size_t length) = nullptr;
  void (*on_pong)(void* data, CURL* easy, const char* payload, size_t length) = nullptr;
  void (*on_close)(void* data, CURL* easy, int32_t status, const char* reason,
                   size_t length) = nullptr;
  void* data = nullptr;
};

// One connection. The owner allocates it (value-initialised), fills the
// callbacks, and releases it only through cws_destroy.
struct CWSocketContext {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  CwsCallbacks callbacks;
  bool has_protocols = false;
  std::string protocols;  // Sec-WebSocket-Protocol of the answer
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  char expected_accept[29] = {};

  // Receive state.
  struct Message {
    std::string data;
    uint64_t expected = 0;
    uint8_t opcode = 0;  // in-progress message: 1 text, 2 binary, 0 none
  };
  Message current;      // the frame being read (a whole message for continuations)
  Message in_progress;  // a fragmented message waiting for its continuation
  uint8_t frame_opcode = 0;
  bool frame_final = false;
  uint8_t header[14] = {};
  uint8_t header_done = 0;
  uint8_t header_needed = 2;
  bool reading_stopped = false;  // a buffer could not grow: nothing more is read

  std::string send_buffer;  // complete frames not yet handed to libcurl
  uint8_t callback_depth = 0;
  int pause_flags = 0;
  bool accepted = false;
  bool closed = false;  // a close frame has been sent
  bool destroy_requested = false;
};

// Sets the connection up: a new easy handle for `url` ("ws://" becomes
// "http://", "wss://" "https://"), the handshake headers, and a new multi
// handle holding it. A non-empty `address` pins the URL's host (port 80 unless
// the URL names one) to it. False for a null context or URL, or when libcurl
// cannot make the handles.
bool cws_create(const char* url, const char* address, CWSocketContext* context);
// Removes and cleans the handles up and frees the context, at once or, when
// one of its callbacks is running, once it returns.
void cws_destroy(CWSocketContext* context);

// Each queues one final frame on the connection of `easy`: true when queued;
// false without a context, after a close frame was sent, or without memory.
// A length of -1 stands for the payload's text length.
bool cws_send(CURL* easy, bool text, const void* bytes, size_t length);
bool cws_send_ping(CURL* easy, const char* payload, int64_t length);
bool cws_send_pong(CURL* easy, const char* payload, int64_t length);
// Status 0 sends a close frame without payload.
bool cws_send_close(CURL* easy, int32_t status, const char* reason, int64_t length);

// The same frames for a context without libcurl handles, and the receive
// path: the bytes of the response body. Exposed for the frame tests and the
// fuzzer; the handle-based calls above end here.
bool cws_send_frame(CWSocketContext* context, uint8_t opcode, const void* payload,
                    size_t length);
size_t cws_receive(CWSocketContext* context, const char* bytes, size_t length);
// The Sec-WebSocket-Accept value (28 characters) for a Sec-WebSocket-Key.
std::string cws_accept_value(const std::string& key);

#endif  // UA_SIGNAL_QUORIX_WS_WEBSOCKET_CURL_WEBSOCKET_H_
