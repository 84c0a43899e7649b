#include "webrtc/media/base/rtputils.h"

namespace cricket {

namespace {

constexpr int kRtpVersion = 2;

uint32_t ReadBigEndian(const uint8_t* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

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
