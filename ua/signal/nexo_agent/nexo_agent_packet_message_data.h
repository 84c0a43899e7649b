#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_MESSAGE_DATA_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_MESSAGE_DATA_H_

#include <cstdint>
#include <cstring>
#include <memory>

#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "webrtc/rtc_base/messagequeue.h"

// A packet copied off the IPC network thread to be posted to a worker
// thread: the header and the payload, which the receive buffer does not keep.
// The copy ends in one NUL beyond `length`, so the payload can be read as text.
struct PacketMessageData : public rtc::MessageData {
  PacketMessageData(const AGENT_HEADER& packet_header, const uint8_t* bytes, uint32_t size)
      : header(packet_header), length(bytes ? size : 0) {
    if (length == 0) return;
    payload.reset(new char[length + 1]);
    memcpy(payload.get(), bytes, length);
    payload[length] = '\0';
  }
  const char* text() const { return payload ? payload.get() : ""; }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(payload.get()); }

  AGENT_HEADER header;
  std::unique_ptr<char[]> payload;  // null when the packet had none
  uint32_t length;
};

// The code of a connection error, posted to a worker thread.
struct ErrorMessageData : public rtc::MessageData {
  explicit ErrorMessageData(int error_code) : code(error_code) {}
  int code;
};

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_MESSAGE_DATA_H_
