/*
 * Reads, writes and classifies RTP and RTCP headers in raw buffers, with multi-byte fields in
 * network byte order. The functions keep no state and check pointer and length before touching a
 * byte; a reader that returns false leaves its output unchanged. The field readers do not look at
 * the version, which IsRtpPacket tests.
 */
#include "webrtc/media/base/rtputils.h"

namespace cricket {

namespace {

constexpr int kRtpVersion = 2;

// The bytes 0x12, 0x34 give 0x12 and then 0x1234. Callers check the length first and pass a count
// of at most 4.
uint32_t ReadBigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Fills from the last byte backwards; bits above `count` bytes are dropped.
void WriteBigEndian(uint8_t* bytes, size_t count, uint32_t value) {
  for (size_t i = count; i > 0; --i) {
    bytes[i - 1] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace

bool GetRtpPayloadType(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtpPacketLen) return false;
  *value = static_cast<const uint8_t*>(data)[1] & 0x7F;
  return true;
}

bool GetRtpHeader(const void* data, size_t len, RtpHeader* header) {
  // This call also does the null and length checks for the reads below, which end at byte 11.
  if (!header || !GetRtpPayloadType(data, len, &header->payload_type)) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  header->seq_num = static_cast<int>(ReadBigEndian(bytes + 2, 2));
  header->timestamp = ReadBigEndian(bytes + 4, 4);
  header->ssrc = ReadBigEndian(bytes + 8, 4);
  return true;
}

bool GetRtpHeaderLen(const void* data, size_t len, size_t* value) {
  if (!data || !value || len < kMinRtpPacketLen) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The low four bits count the 4-byte CSRCs: 0x81 gives 12 + 4 = 16.
  size_t header_len = kMinRtpPacketLen + 4 * (bytes[0] & 0x0F);
  if (bytes[0] & 0x10) {
    // The extension's length field must lie inside the packet before it is read.
    if (len < header_len + 4) return false;
    header_len += 4 + 4 * ReadBigEndian(bytes + header_len + 2, 2);
  }
  if (len < header_len) return false;
  *value = header_len;
  return true;
}

bool SetRtpHeader(void* data, size_t len, const RtpHeader& header) {
  // All checks come before the first write, so a refused call leaves the buffer as it was.
  if (!data || len < kMinRtpPacketLen || !IsValidRtpPayloadType(header.payload_type) ||
      header.seq_num < 0 || header.seq_num > 0xFFFF)
    return false;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  bytes[0] = kRtpVersion << 6;
  bytes[1] = static_cast<uint8_t>(header.payload_type);
  WriteBigEndian(bytes + 2, 2, static_cast<uint32_t>(header.seq_num));
  WriteBigEndian(bytes + 4, 4, header.timestamp);
  WriteBigEndian(bytes + 8, 4, header.ssrc);
  return true;
}

bool GetRtpSeqNum(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtpPacketLen) return false;
  *value = static_cast<int>(
      ReadBigEndian(static_cast<const uint8_t*>(data) + 2, 2));
  return true;
}

bool GetRtpSsrc(const void* data, size_t len, uint32_t* value) {
  if (!data || !value || len < kMinRtpPacketLen) return false;
  *value = ReadBigEndian(static_cast<const uint8_t*>(data) + 8, 4);
  return true;
}

bool GetRtcpType(const void* data, size_t len, int* value) {
  if (!data || !value || len < kMinRtcpPacketLen) return false;
  *value = static_cast<const uint8_t*>(data)[1];
  return true;
}

bool IsRtpPacket(const void* data, size_t len) {
  if (!data || len < kMinRtpPacketLen) return false;
  return (static_cast<const uint8_t*>(data)[0] >> 6) == kRtpVersion;
}

bool IsValidRtpPayloadType(int payload_type) {
  return payload_type >= 0 && payload_type <= 127;
}

bool IsValidRtpRtcpPacketSize(bool rtcp, size_t size) {
  return (rtcp ? size >= kMinRtcpPacketLen : size >= kMinRtpPacketLen) &&
         size <= kMaxRtpPacketLen;
}

const char* RtpRtcpName(bool rtcp) { return rtcp ? "RTCP" : "RTP"; }

}  // namespace cricket
