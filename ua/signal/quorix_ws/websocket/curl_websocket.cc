/*
 * Runs a WebSocket client on top of a libcurl HTTP transfer. cws_create() prepares the upgrade
 * request and adds it to a multi handle; HeaderLine() checks the server's accept value and reports
 * the connection or its refusal. Outgoing frames are masked into send_buffer, from which
 * SendData() feeds libcurl, pausing the upload while there is nothing to send. Incoming bytes go
 * from ReceiveData() through cws_receive() to ReadFrame(), which rebuilds frames from pieces of
 * any size before DeliverFrame() calls the callbacks. The shared context is freed once
 * cws_destroy() has asked for it and no callback is running.
 */
#include "ua/signal/quorix_ws/websocket/curl_websocket.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ua/base/curl_transfer.h"
#include "ua/base/http_client.h"
#include "ua/base/sha1.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Fixed by the WebSocket protocol: the server joins it to the client's key to compute its accept
// value, so another text here would make the handshake fail.
constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr long kConnectTimeoutMs = 15000;
constexpr size_t kMaskChunk = 4096;
// Limits how far StartPayload() reserves ahead of the data already held. If 100000 bytes are
// announced, within the message limit, and none are held, it reserves 65537.
constexpr size_t kInitialRoom = 65536;

// Values 0 to 2 carry message data, those from 8 up are control frames, which may arrive between
// the fragments of a message. FrameAllowed() relies on this order when it tests for opcodes above
// kBinary.
enum Opcode : uint8_t {
  kContinuation = 0,
  kText = 1,
  kBinary = 2,
  kClose = 8,
  kPing = 9,
  kPong = 10,
};

// Finds the context that cws_create() stored as the handle's private pointer, so that senders need
// to know just the easy handle.
CWSocketContext* ContextOf(CURL* easy) {
  if (easy == nullptr) return nullptr;
  char* context = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &context);
  return reinterpret_cast<CWSocketContext*>(context);
}

std::string Base64(const void* bytes, size_t length) {
  std::string out;
  rtc::Base64::EncodeFromArray(bytes, length, &out);
  return out;
}

// Frees the context once destruction was requested and no callback is on the stack. A
// cws_destroy() made inside a callback thus only sets the flag, and the outermost caller frees the
// context when its depth is back to 0. The context must not be touched after this call.
void ReleaseDeferred(CWSocketContext* context) {
  if (!context->destroy_requested || context->callback_depth > 0) return;
  curl_slist_free_all(context->headers);
  curl_slist_free_all(context->resolve);
  if (context->easy != nullptr) curl_easy_cleanup(context->easy);
  delete context;
}

// Appends to the send buffer and wakes a paused upload.
bool Write(CWSocketContext* context, const void* bytes, size_t length) {
  // Running out of memory becomes a false result here, so the exception does not travel up through
  // libcurl's C code.
  try {
    context->send_buffer.append(static_cast<const char*>(bytes), length);
  } catch (const std::exception&) {
    return false;
  }
  // SendData() sets this bit when it runs dry. Without the resume, libcurl would not ask for the
  // new bytes.
  if ((context->pause_flags & CURLPAUSE_SEND) != 0) {
    context->pause_flags &= ~CURLPAUSE_SEND;
    if (context->easy != nullptr) curl_easy_pause(context->easy, context->pause_flags);
  }
  return true;
}

// Masks through a stack buffer, so the caller's payload stays as it is. The key index follows the
// offset in the whole payload, not in the chunk: the byte at offset 4097 uses key[1]. A null
// payload is fine with length 0, as the loop then does not run.
bool WriteMasked(CWSocketContext* context, const uint8_t key[4], const uint8_t* payload,
                 size_t length) {
  uint8_t chunk[kMaskChunk];
  size_t done = 0;
  while (done < length) {
    const size_t n = std::min(kMaskChunk, length - done);
    for (size_t i = 0; i < n; ++i) chunk[i] = payload[done + i] ^ key[(done + i) & 3];
    if (!Write(context, chunk, n)) {
      RTC_LOG(LS_ERROR)
          << "[sendMsg][websocket][_cws_write_masked] _cws_write_masked _cws_write error";
      return false;
    }
    done += n;
  }
  return true;
}

// Status 0 stands for a close without a body. Otherwise the status comes first, high byte before
// low byte, so 1002 becomes 0x03 0xEA, and the reason follows. Once a close has been buffered, a
// second one returns false and is not sent.
bool SendClose(CWSocketContext* context, int32_t status, const char* reason, size_t length) {
  if (status == 0) return cws_send_frame(context, kClose, nullptr, 0);
  std::string payload;
  payload += static_cast<char>((status >> 8) & 0xFF);
  payload += static_cast<char>(status & 0xFF);
  if (reason != nullptr) payload.append(reason, length);
  return cws_send_frame(context, kClose, payload.data(), payload.size());
}

bool SendCloseText(CWSocketContext* context, int32_t status, const char* reason) {
  return SendClose(context, status, reason, reason ? std::strlen(reason) : 0);
}

// Tells whether a peer may put this status in a close frame. 1005 is refused, among others;
// DeliverClose() uses it itself for a close that brought no status.
bool ValidCloseStatus(int32_t status) {
  return (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1011) ||
         (status >= 3000 && status <= 4999);
}

// Reports the peer's close, then echoes it. An empty body is reported as 1005 and echoed empty;
// 0x03 0xE8 followed by "bye" is reported and echoed as 1000 with "bye". A single byte cannot hold
// a status, so it is answered with 1002, while the callback gets 1005.
void DeliverClose(CWSocketContext* context) {
  const std::string& payload = context->current.data;
  int32_t status = 1005;
  std::string reason;
  if (payload.size() == 1) {
    SendCloseText(context, 1002, "invalid close payload length");
  } else if (payload.size() >= 2) {
    status = (static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]);
    reason = payload.substr(2);
    if (!ValidCloseStatus(status)) {
      SendCloseText(context, 1002, "invalid close reason");
      status = 1002;
      reason = "invalid close reason";
    }
  }
  if (context->callbacks.on_close) {
    context->callbacks.on_close(context->callbacks.data, context->easy, status, reason.c_str(),
                                reason.size());
  }
  // One of the error answers above, or the callback itself, may already have sent a close; then no
  // echo follows.
  if (!context->closed) {
    if (status == 1005) {
      SendClose(context, 0, nullptr, 0);
    } else {
      SendClose(context, status, reason.data(), reason.size());
    }
  }
}

// A message whose callback is not set is dropped. The bytes belong to a buffer that is cleared
// after delivery, so a callback must copy what it wants to keep.
void DeliverMessage(CWSocketContext* context, uint8_t opcode, const std::string& data) {
  const CwsCallbacks& cb = context->callbacks;
  if (opcode == kText && cb.on_text) {
    cb.on_text(cb.data, context->easy, data.c_str(), data.size());
  } else if (opcode == kBinary && cb.on_binary) {
    cb.on_binary(cb.data, context->easy, data.data(), data.size());
  }
}

// Decides whether a complete frame may be acted on. After our own close, only the peer's close is
// let through. Control frames must come unfragmented, and a continuation needs an open message,
// which a zero in_progress.opcode shows to be absent.
bool FrameAllowed(CWSocketContext* context) {
  const uint8_t opcode = context->frame_opcode;
  if (context->closed && opcode != kClose) return false;
  if (!context->frame_final && opcode > kBinary) {
    SendClose(context, 1002, nullptr, 0);
    return false;
  }
  if (opcode == kContinuation && context->in_progress.opcode == 0) {
    SendClose(context, 1002, nullptr, 0);
    return false;
  }
  return true;
}

// Fragments are parked in in_progress, which leaves current free for a control frame arriving
// between them. For a non-final text frame "Hel" and a final continuation "lo", the first is moved
// to in_progress, StartPayload() moves it back into current, the second is appended, and on_text
// gets "Hello".
void DeliverFrame(CWSocketContext* context) {
  if (!FrameAllowed(context)) return;
  CWSocketContext::Message& current = context->current;
  CWSocketContext::Message& in_progress = context->in_progress;
  const CwsCallbacks& cb = context->callbacks;
  switch (context->frame_opcode) {
    case kContinuation:
      if (context->frame_final) {
        // The continuation's own opcode is 0, so the message type must come from the first
        // fragment, and must be read before in_progress is reset.
        const uint8_t opcode = in_progress.opcode;
        in_progress = CWSocketContext::Message();
        DeliverMessage(context, opcode, current.data);
      } else {
        // in_progress.opcode is left as the first fragment set it, so the message still counts as
        // open.
        in_progress.data = std::move(current.data);
        in_progress.expected = current.expected;
        current.data.clear();
      }
      break;
    case kText:
    case kBinary:
      if (context->frame_final) {
        DeliverMessage(context, context->frame_opcode, current.data);
      } else {
        in_progress.data = std::move(current.data);
        in_progress.expected = current.expected;
        in_progress.opcode = context->frame_opcode;
        current.data.clear();
      }
      break;
    case kClose:
      DeliverClose(context);
      break;
    case kPing:
      // A ping callback takes over the answer: no automatic pong is sent then, and the callback's
      // owner has to use cws_send_pong().
      if (cb.on_ping) {
        cb.on_ping(cb.data, context->easy, current.data.c_str(), current.data.size());
      } else {
        cws_send_frame(context, kPong, current.data.data(), current.data.size());
      }
      break;
    case kPong:
      if (cb.on_pong) cb.on_pong(cb.data, context->easy, current.data.c_str(), current.data.size());
      break;
    default:
      SendCloseText(context, 1002, "unexpected opcode");
      if (cb.on_close) cb.on_close(cb.data, context->easy, -1, "unexpected opcode", 17);
      break;
  }
}

// The payload length is known: checks the frame's place in a message and
// makes room for its payload. False when reading must stop.
bool StartPayload(CWSocketContext* context, uint64_t length) {
  CWSocketContext::Message& current = context->current;
  CWSocketContext::Message& in_progress = context->in_progress;
  const uint8_t opcode = context->frame_opcode;
  if ((opcode == kText || opcode == kBinary) && in_progress.opcode != 0) {
    SendCloseText(context, 1002, "expected continuation or control frames");
  } else if (opcode == kContinuation && in_progress.opcode == 0) {
    SendCloseText(context, 1002, "nothing to continue");
  }
  // A continuation takes the message gathered so far back into current, so that its payload is
  // appended there and the size limit applies to the whole message.
  if (opcode == kContinuation) {
    current.data = std::move(in_progress.data);
    current.expected = in_progress.expected;
    in_progress.data.clear();
    in_progress.expected = 0;
  }
  if (length > 0) {
    // The length is tested alone before the sum, because a huge 64-bit length could wrap the sum
    // to a small number. Both the size limit and a failed reservation end in the same handler.
    try {
      // A peer announcing more than any signalling message can be must not
      // make us hold (or try to hold) that much: the message is refused.
      if (length > kMaxMessageBytes || current.expected + length > kMaxMessageBytes) {
        throw std::length_error("message too big");
      }
      // Room grows with the data that really arrives, not with the announcement.
      current.data.reserve(static_cast<size_t>(
          std::min<uint64_t>(current.expected + length, current.data.size() + kInitialRoom) + 1));
    } catch (const std::exception&) {
      SendClose(context, 1009, nullptr, 0);
      context->reading_stopped = true;
      return false;
    }
    current.expected += length;
  }
  return true;
}

// Delivers the complete frame and prepares the parser for the next header. The raised depth keeps
// the context alive for the resets below, even if a callback calls cws_destroy().
void FinishFrame(CWSocketContext* context) {
  ++context->callback_depth;
  DeliverFrame(context);
  context->header_done = 0;
  context->header_needed = 2;
  context->current.data.clear();
  context->current.expected = 0;
  --context->callback_depth;
}

// Reads one piece of the stream; returns the bytes consumed (at least one
// unless reading has stopped).
size_t ReadFrame(CWSocketContext* context, const uint8_t* bytes, size_t n) {
  size_t used = 0;
  if (context->header_done < context->header_needed) {
    // A header can be split over several calls, so its bytes are gathered in context->header and
    // header_done remembers how many are there.
    const size_t take = std::min<size_t>(context->header_needed - context->header_done, n);
    std::memcpy(context->header + context->header_done, bytes, take);
    context->header_done = static_cast<uint8_t>(context->header_done + take);
    used = take;
    if (context->header_done < context->header_needed) return used;

    uint64_t length = 0;
    const uint8_t* h = context->header;
    if (context->header_needed == 2) {
      context->frame_opcode = h[0] & 0x0F;
      context->frame_final = (h[0] & 0x80) != 0;
      if ((h[0] & 0x70) != 0 || (h[1] & 0x80) != 0) {
        SendClose(context, 1002, nullptr, 0);
        if (context->callbacks.on_close) {
          context->callbacks.on_close(context->callbacks.data, context->easy, -2, nullptr, 0);
        }
      }
      const uint8_t field = h[1] & 0x7F;
      // 126 announces two more length bytes and 127 eight more, so the header grows to 4 or 10
      // bytes and the next call collects the rest. The opcode and final flag read in this pass are
      // kept for then.
      if (field >= 126) {
        if (context->frame_opcode >= 3) SendClose(context, 1002, nullptr, 0);
        context->header_needed = field == 126 ? 4 : 10;
        return used;
      }
      length = field;
    } else if (context->header_needed == 4) {
      // Length bytes 0x01 0x2C give 300.
      length = (static_cast<uint64_t>(h[2]) << 8) | h[3];
    } else {
      for (int i = 2; i < 10; ++i) length = (length << 8) | h[i];
    }
    if (!StartPayload(context, length)) return used;
    // An empty payload brings no further byte that could complete the frame, so it is finished
    // here. This also holds for an empty continuation, whose expected size equals the data taken
    // back from in_progress.
    if (context->current.expected == context->current.data.size()) {
      FinishFrame(context);
      return used;
    }
    if (used == n) return used;
  }

  CWSocketContext::Message& current = context->current;
  // Both sizes cover the whole message: after a fragment of 3 bytes, a continuation of 2 has 5
  // expected and 3 held, so 2 are missing. Taking no more than that leaves the next frame's bytes
  // to the next call.
  const uint64_t missing = current.expected - current.data.size();
  const size_t take = static_cast<size_t>(std::min<uint64_t>(missing, n - used));
  current.data.append(reinterpret_cast<const char*>(bytes + used), take);
  used += take;
  if (current.data.size() == current.expected) FinishFrame(context);
  return used;
}

// libcurl passes one header line per call and aborts the transfer when the result differs from the
// line's length.
size_t HeaderLine(char* buffer, size_t size, size_t count, void* data) {
  auto* context = static_cast<CWSocketContext*>(data);
  const size_t length = size * count;
  // The bare line end closes the response headers, so accepted now holds the verdict. A refused
  // upgrade returns 0 to make libcurl give up the transfer.
  if (length == 2 && buffer[0] == '\r' && buffer[1] == '\n') {
    ++context->callback_depth;
    size_t result = 2;
    if (context->accepted) {
      if (context->callbacks.on_connect) {
        context->callbacks.on_connect(context->callbacks.data, context->easy,
                                      context->has_protocols ? context->protocols.c_str() : "");
      }
    } else {
      static const char kReason[] = "server didn't accept the websocket upgrade";
      if (context->callbacks.on_close) {
        context->callbacks.on_close(context->callbacks.data, context->easy, 1011, kReason,
                                    sizeof(kReason) - 1);
      }
      result = 0;
    }
    --context->callback_depth;
    // This may free the context, which is why the result is held in a local variable.
    ReleaseDeferred(context);
    return result;
  }
  // A status line starts a new response, for instance after a redirect, so what an earlier one
  // said about acceptance and protocol is forgotten.
  if (length >= 5 && std::strncmp(buffer, "HTTP/", 5) == 0) {
    context->accepted = false;
    context->has_protocols = false;
    context->protocols.clear();
    return length;
  }
  // Names are matched without regard to case and the value is trimmed. The "\x01" result means
  // that this is another header, which keeps it apart from a header with an empty value.
  auto value_after = [&](const char* prefix) -> std::string {
    const size_t prefix_length = std::strlen(prefix);
    if (length < prefix_length || strncasecmp(buffer, prefix, prefix_length) != 0) return "\x01";
    size_t begin = prefix_length, end = length;
    while (begin < end && std::isspace(static_cast<unsigned char>(buffer[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(buffer[end - 1]))) --end;
    return std::string(buffer + begin, end - begin);
  };
  const std::string accept = value_after("Sec-WebSocket-Accept:");
  if (accept != "\x01") {
    // A 20-byte SHA-1 digest is 28 characters long in Base64.
    context->accepted = accept.size() == 28 && accept == context->expected_accept;
    return length;
  }
  const std::string protocols = value_after("Sec-WebSocket-Protocol:");
  if (protocols != "\x01") {
    context->has_protocols = true;
    context->protocols = protocols;
  }
  return length;
}

// The full length is returned even when reading has stopped, as a smaller count would make libcurl
// abort the transfer. It comes from a local, since cws_receive() may free the context.
size_t ReceiveData(char* buffer, size_t size, size_t count, void* data) {
  auto* context = static_cast<CWSocketContext*>(data);
  const size_t length = size * count;
  RTC_LOG(LS_VERBOSE) << "[websocket][libcurl]_cws_receive_data::" << length << " bytes";
  cws_receive(context, buffer, length);
  return length;
}

size_t SendData(char* buffer, size_t size, size_t count, void* data) {
  auto* context = static_cast<CWSocketContext*>(data);
  const size_t room = size * count;
  RTC_LOG(LS_VERBOSE) << "[websocket][libcurl]_cws_send_data " << "count:" << size
                      << "nitems:" << count << "wait for send len:" << context->send_buffer.size();
  // Returning 0 would tell libcurl that the upload is complete, so an empty buffer pauses it
  // instead. The recorded bit tells Write() to resume it.
  if (context->send_buffer.empty()) {
    context->pause_flags |= CURLPAUSE_SEND;
    RTC_LOG(LS_VERBOSE) << "[websocket][libcurl]_cws_send_data:: pause flag:"
                        << context->pause_flags;
    return CURL_READFUNC_PAUSE;
  }
  const size_t n = std::min(room, context->send_buffer.size());
  std::memcpy(buffer, context->send_buffer.data(), n);
  context->send_buffer.erase(0, n);
  // The swap gives back the memory left from a large burst, which erase() does not promise to do.
  if (context->send_buffer.empty()) std::string().swap(context->send_buffer);
  return n;
}

// libcurl's trace, only when the debug setting asks for it, into our log and
// without any transferred data (request lines may carry ids, bodies secrets).
int Trace(CURL*, curl_infotype type, char* text, size_t size, void*) {
  if (type == CURLINFO_TEXT) {
    RTC_LOG(LS_VERBOSE) << "[websocket][libcurl] " << std::string(text, size);
  }
  return 0;
}

// Makes the key for one handshake and stores the accept value that HeaderLine() will compare. 16
// random characters become a 24-character key. The terminator goes to index 28, so expected_accept
// needs room for 29 characters.
std::string MakeKey(CWSocketContext* context) {
  const std::string nonce = rtc::CreateRandomString(16);
  const std::string key = Base64(nonce.data(), nonce.size());
  const std::string accept = cws_accept_value(key);
  std::memcpy(context->expected_accept, accept.data(), std::min<size_t>(accept.size(), 28));
  context->expected_accept[28] = '\0';
  return key;
}

}  // namespace

// sha1_bits() takes its length in bits: a 24-character key and the 36-character constant make 60
// bytes, hence 480. The raw digest is encoded, not its hex form.
std::string cws_accept_value(const std::string& key) {
  const std::string joined = key + kGuid;
  uint8_t digest[kSha1DigestSize];
  sha1_bits(digest, reinterpret_cast<const uint8_t*>(joined.data()),
            static_cast<uint32_t>(joined.size() * 8));
  return Base64(digest, sizeof(digest));
}

// Puts one complete, masked frame into send_buffer; true means buffered, not yet transmitted.
// Messages are not fragmented on the way out, whatever their length.
bool cws_send_frame(CWSocketContext* context, uint8_t opcode, const void* payload,
                    size_t length) {
  if (context->closed) {
    RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] p has closed";
    return false;
  }
  const std::string mask = rtc::CreateRandomString(4);
  uint8_t key[4];
  std::memcpy(key, mask.data(), 4);
  // 0x80 is the final flag in the first byte and the mask flag in the second, so a text frame
  // begins with 0x81.
  uint8_t head[2] = {static_cast<uint8_t>(0x80 | (opcode & 0x0F)), 0x80};
  // The length takes the shortest of three forms. 125 fits in the second byte; 300 puts 126 there
  // and adds 0x01 0x2C; 70000 puts 127 there and adds eight bytes ending in 0x01 0x11 0x70.
  if (length < 126) {
    head[1] |= static_cast<uint8_t>(length);
  } else if (length <= 0xFFFF) {
    head[1] |= 126;
  } else {
    head[1] |= 127;
  }
  if (!Write(context, head, 2)) {
    RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] _cws_write first write error";
    return false;
  }
  if (length >= 126 && length <= 0xFFFF) {
    const uint8_t extended[2] = {static_cast<uint8_t>(length >> 8),
                                 static_cast<uint8_t>(length)};
    if (!Write(context, extended, 2)) {
      RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] _cws_write third write error";
      return false;
    }
  } else if (length > 0xFFFF) {
    uint8_t extended[8];
    // Widening to 64 bits keeps the shifts of up to 56 defined where size_t has 32 bits.
    for (int i = 0; i < 8; ++i) extended[i] = static_cast<uint8_t>(uint64_t{length} >> (56 - 8 * i));
    if (!Write(context, extended, 8)) {
      RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] _cws_write second write error";
      return false;
    }
  }
  if (!Write(context, key, 4)) {
    RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] _cws_write last write error";
    return false;
  }
  if (!WriteMasked(context, key, static_cast<const uint8_t*>(payload), length)) return false;
  // From now on this function refuses further frames, a second close included, and FrameAllowed()
  // drops incoming frames other than a close.
  if (opcode == kClose) context->closed = true;
  return true;
}

// One call may bring several frames or just part of one, so ReadFrame() is repeated until the
// bytes are used up. The stop conditions are tested between pieces because a callback may have
// asked for destruction.
size_t cws_receive(CWSocketContext* context, const char* bytes, size_t length) {
  size_t used = 0;
  ++context->callback_depth;
  // Once a buffer could not grow, the rest of the stream is not read: it has
  // lost its frame boundaries.
  while (used < length && !context->reading_stopped && !context->destroy_requested) {
    used += ReadFrame(context, reinterpret_cast<const uint8_t*>(bytes) + used, length - used);
  }
  --context->callback_depth;
  ReleaseDeferred(context);
  return length;
}

// Only prepares the transfer: the caller still has to drive context->multi. What was created
// before a failure stays in the context, where cws_destroy() can release it.
bool cws_create(const char* url, const char* address, CWSocketContext* context) {
  if (context == nullptr) return false;
  const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
  // 0x073201 is 7.50.1. An older libcurl only causes the message; creation goes on.
  if (version != nullptr && version->version_num <= 0x073201) {
    std::printf("CURL version '%s'. At least '7.50.2' is required for WebSocket to work reliably\n",
                version->version);
  }
  if (url == nullptr) return false;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  context->easy = easy;

  std::string request_url = url;
  if (request_url.compare(0, 5, "ws://") == 0) {
    request_url = "http://" + request_url.substr(5);
  } else if (request_url.compare(0, 6, "wss://") == 0) {
    request_url = "https://" + request_url.substr(6);
  }
  curl_easy_setopt(easy, CURLOPT_PRIVATE, context);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, context);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ReceiveData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, context);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SendData);
  curl_easy_setopt(easy, CURLOPT_READDATA, context);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_transfer::CreateSocketsCloseOnExec(easy);
  // The trace is a debugging aid: off unless the debug setting asks, and then
  // into our log, never onto stderr.
  if (GetHttpClientSettings().verbose_trace) {
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Trace);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);

  curl_slist* resolve = nullptr;
  if (address != nullptr && address[0] != '\0') {
    const std::string text = url;
    const size_t scheme = text.find("://");
    const size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = text.find('/', begin);
    std::string host = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // The agent URLs name no port; one given in the host is kept.
    if (host.find(':') == std::string::npos) host += ":80";
    resolve = curl_slist_append(nullptr, (host + ":" + address).c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  }
  curl_easy_setopt(easy, CURLOPT_URL, request_url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // Upload mode makes libcurl fetch outgoing bytes through SendData(). It would also change the
  // method to PUT, so GET, which the upgrade needs, is set explicitly.
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");

  const std::string key = MakeKey(context);
  // A name with nothing after its colon removes a header that libcurl would add by itself for an
  // upload. The null entry holds the place of the key line.
  const char* lines[] = {"Transfer-Encoding:",
                         "Connection: Upgrade",
                         "Upgrade: websocket",
                         "Sec-WebSocket-Version: 13",
                         nullptr,
                         "Sec-WebSocket-Protocol: dumb-increment-protocol",
                         "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits",
                         "Expect:"};
  const std::string key_line = "Sec-WebSocket-Key: " + key;
  for (const char* line : lines) {
    // The text is copied into the list, so key_line may be a local. The list itself is not copied
    // by libcurl and stays in the context until ReleaseDeferred().
    context->headers = curl_slist_append(context->headers, line ? line : key_line.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, context->headers);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);

  // This list must also outlive the transfer, so the context takes it over.
  context->resolve = resolve;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return false;
  context->multi = multi;
  curl_multi_add_handle(multi, easy);
  return true;
}

// The easy handle is taken out before the multi handle is cleaned up. Outside a callback the
// context is freed at once, so the caller must not use it afterwards.
void cws_destroy(CWSocketContext* context) {
  if (context == nullptr) return;
  if (context->multi != nullptr) {
    if (context->easy != nullptr) curl_multi_remove_handle(context->multi, context->easy);
    curl_multi_cleanup(context->multi);
    context->multi = nullptr;
  }
  context->destroy_requested = true;
  ReleaseDeferred(context);
}

bool cws_send(CURL* easy, bool text, const void* bytes, size_t length) {
  CWSocketContext* context = ContextOf(easy);
  if (context == nullptr) {
    RTC_LOG(LS_ERROR) << "[sendMsg][websocket][cws_send] p is null";
    return false;
  }
  return cws_send_frame(context, text ? kText : kBinary, bytes, length);
}

// A negative length means that the payload is null-terminated and is measured here; a null payload
// then counts as empty.
bool cws_send_ping(CURL* easy, const char* payload, int64_t length) {
  CWSocketContext* context = ContextOf(easy);
  if (context == nullptr) return false;
  const size_t n = length < 0 ? (payload ? std::strlen(payload) : 0) : static_cast<size_t>(length);
  return cws_send_frame(context, kPing, payload, n);
}

bool cws_send_pong(CURL* easy, const char* payload, int64_t length) {
  CWSocketContext* context = ContextOf(easy);
  if (context == nullptr) return false;
  const size_t n = length < 0 ? (payload ? std::strlen(payload) : 0) : static_cast<size_t>(length);
  return cws_send_frame(context, kPong, payload, n);
}

// The length follows the same rule as for a ping. With status 0 the reason is not sent, because
// the close then has no body.
bool cws_send_close(CURL* easy, int32_t status, const char* reason, int64_t length) {
  CWSocketContext* context = ContextOf(easy);
  if (context == nullptr) return false;
  const size_t n = length < 0 ? (reason ? std::strlen(reason) : 0) : static_cast<size_t>(length);
  return SendClose(context, status, reason, n);
}
