/*
 * Translates between DataChannelInit settings and the bytes of the OPEN and OPEN_ACK messages. The
 * writer folds ordering and the retransmission limit into one channel type byte plus one 32-bit
 * parameter, and the parser unfolds them again. Parsing walks the fields strictly in wire order
 * and stops at the first that cannot be read, so the order of the reads must match the order of
 * the writes. No state is kept between calls.
 */
#include "webrtc/pc/sctputils.h"

#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

const uint8_t kOpenMessageType = 0x03;
const uint8_t kOpenAckMessageType = 0x02;

// The low bits choose the kind of reliability and the top bit is a flag added to it: 0x01 | 0x80 =
// 0x81 is a limited number of retransmissions, unordered.
enum ChannelType : uint8_t {
  kReliable = 0x00,
  kPartialReliableRexmit = 0x01,
  kPartialReliableTimed = 0x02,
  kUnorderedBit = 0x80,
};

// A view for ByteBufferReader, which takes chars; the payload must outlive its use.
const char* Bytes(const rtc::CopyOnWriteBuffer& payload) {
  return reinterpret_cast<const char*>(payload.cdata());
}

}  // namespace

// Looks at the first byte alone, so a truncated OPEN still gives true here and fails later in
// ParseDataChannelOpenMessage.
bool IsOpenMessage(const rtc::CopyOnWriteBuffer& payload) {
  if (payload.size() < 1) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message type.";
    return false;
  }
  return payload.cdata()[0] == kOpenMessageType;
}

bool ParseDataChannelOpenMessage(const rtc::CopyOnWriteBuffer& payload,
                                 std::string* label, DataChannelInit* config) {
  rtc::ByteBufferReader buffer(Bytes(payload), payload.size());
  uint8_t message_type;
  if (!buffer.ReadUInt8(&message_type)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message type.";
    return false;
  }
  if (message_type != kOpenMessageType) {
    // The byte goes into the log as a raw character, not as digits, and the unit test matches that
    // exact text.
    RTC_LOG(LS_WARNING) << "Data Channel OPEN message of unexpected type: "
                        << static_cast<char>(message_type);
    return false;
  }
  uint8_t channel_type;
  if (!buffer.ReadUInt8(&channel_type)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message channel type.";
    return false;
  }
  // Read only to move past the field; the value is not passed on to config.
  uint16_t priority;
  if (!buffer.ReadUInt16(&priority)) {
    RTC_LOG(LS_WARNING)
        << "Could not read OPEN message reliabilility prioirty.";
    return false;
  }
  uint32_t reliability_param;
  if (!buffer.ReadUInt32(&reliability_param)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message reliabilility param.";
    return false;
  }
  uint16_t label_length;
  if (!buffer.ReadUInt16(&label_length)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message label length.";
    return false;
  }
  uint16_t protocol_length;
  if (!buffer.ReadUInt16(&protocol_length)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message protocol length.";
    return false;
  }
  // Fails when label_length exceeds the bytes left. The label is appended before the protocol is
  // read, so a failure on the protocol leaves the caller's label already extended.
  if (!buffer.ReadString(label, label_length)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message label";
    return false;
  }
  if (!buffer.ReadString(&config->protocol, protocol_length)) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN message protocol.";
    return false;
  }

  // Unknown channel types are taken as ordered.
  config->ordered = channel_type != (kReliable | kUnorderedBit) &&
                    channel_type != (kPartialReliableRexmit | kUnorderedBit) &&
                    channel_type != (kPartialReliableTimed | kUnorderedBit);
  // -1 means no limit. Both are reset first so that values already in config cannot survive for a
  // reliable or unknown type.
  config->maxRetransmits = -1;
  config->maxRetransmitTime = -1;
  // The parameter counts only for the partially reliable types: 0x81 with 5 gives maxRetransmits
  // 5, while 0x00 with 5 leaves both limits at -1.
  switch (channel_type) {
    case kPartialReliableRexmit:
    case kPartialReliableRexmit | kUnorderedBit:
      config->maxRetransmits = static_cast<int>(reliability_param);
      break;
    case kPartialReliableTimed:
    case kPartialReliableTimed | kUnorderedBit:
      config->maxRetransmitTime = static_cast<int>(reliability_param);
      break;
  }
  return true;
}

bool ParseDataChannelOpenAckMessage(const rtc::CopyOnWriteBuffer& payload) {
  if (payload.size() < 1) {
    RTC_LOG(LS_WARNING) << "Could not read OPEN_ACK message type.";
    return false;
  }
  uint8_t message_type = payload.cdata()[0];
  if (message_type != kOpenAckMessageType) {
    RTC_LOG(LS_WARNING) << "Data Channel OPEN_ACK message of unexpected type: "
                        << static_cast<char>(message_type);
    return false;
  }
  return true;
}

bool WriteDataChannelOpenMessage(const std::string& label,
                                 const DataChannelInit& config,
                                 rtc::CopyOnWriteBuffer* payload) {
  // The 16-bit length fields would cut longer texts.
  if (label.size() > kMaxOpenMessageStringLength ||
      config.protocol.size() > kMaxOpenMessageStringLength) {
    return false;
  }
  uint8_t channel_type = kReliable;
  uint32_t reliability_param = 0;
  // The channel type has room for one limit, so maxRetransmits wins when both are set. Zero is a
  // real limit, which is why the test is >= 0.
  if (config.maxRetransmits >= 0) {
    channel_type = kPartialReliableRexmit;
    reliability_param = static_cast<uint32_t>(config.maxRetransmits);
  } else if (config.maxRetransmitTime >= 0) {
    channel_type = kPartialReliableTimed;
    reliability_param = static_cast<uint32_t>(config.maxRetransmitTime);
  }
  if (!config.ordered)
    channel_type |= kUnorderedBit;

  rtc::ByteBufferWriter buffer;
  buffer.WriteUInt8(kOpenMessageType);
  buffer.WriteUInt8(channel_type);
  buffer.WriteUInt16(0);  // priority
  buffer.WriteUInt32(reliability_param);
  // The casts lose nothing, because the size check above has bounded both lengths.
  buffer.WriteUInt16(static_cast<uint16_t>(label.length()));
  buffer.WriteUInt16(static_cast<uint16_t>(config.protocol.length()));
  buffer.WriteString(label);
  buffer.WriteString(config.protocol);
  // Replaces whatever payload held: 12 header bytes, then the two texts, so label "chat" without a
  // protocol makes 16 bytes.
  payload->SetData(reinterpret_cast<const uint8_t*>(buffer.Data()),
                   buffer.Length());
  return true;
}

void WriteDataChannelOpenAckMessage(rtc::CopyOnWriteBuffer* payload) {
  uint8_t data = kOpenAckMessageType;
  payload->SetData(&data, sizeof(data));
}

}  // namespace webrtc
